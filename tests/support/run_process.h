// Runs a program to completion for tests: captures standard output and standard error apart and
// reports how it ended. POSIX only (the tests run on Linux).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct ProcessResult {
    std::string out;
    std::string err;
    std::optional<int> exit_code;  // absent when a signal ended the process
    int signal = 0;
};

struct ProcessOptions {
    // Variables to set (a value) or remove (absent) on top of the test's own environment.
    std::map<std::string, std::optional<std::string>> env;
    double timeout_seconds = 60.0;  // the process is killed after this long
    // `signal` is sent once, as soon as `send_signal_when` returns true; it is asked every 20 ms
    // while the process runs.
    int signal = 0;
    std::function<bool()> send_signal_when;
};

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const ProcessOptions& options = {});
