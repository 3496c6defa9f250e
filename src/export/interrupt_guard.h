// Ctrl+C (SIGINT) and SIGTERM as requests to stop an export cleanly: while a guard lives, either
// signal raises its flag instead of ending the process, so the export can finish its output and
// leave a playable file. What cannot wait is left to the guard's watchdog thread, which removes
// the unfinished output (through the remover the export registered) and ends the process with
// 128 + the first signal's number:
//   - at once on another Ctrl+C, for someone who does not want to wait;
//   - when SIGTERM's grace runs out: whoever sends it (`timeout`, a CI runner, a shutdown)
//     usually sends SIGKILL a few seconds later, and nothing can clean up after that.
// Ctrl+C alone has no time limit: the person who pressed it can press it again. A signal that
// comes again within a quarter of a second is the same request (`timeout` and a kill of the
// process group deliver it twice), and a second SIGTERM changes nothing: its grace runs already.
//
// The previous handlers are back when the guard goes. One guard at a time, made and released on
// one thread; the flag may be read from any thread. POSIX only.
#pragma once

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class InterruptGuard {
public:
    // About 5 s from SIGTERM to the end of the process, with time left to remove the output.
    static constexpr std::chrono::milliseconds kTerminateGrace{4500};

    explicit InterruptGuard(std::chrono::milliseconds terminate_grace = kTerminateGrace);
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    const std::atomic<bool>& requested() const;
    // The first signal caught (SIGINT or SIGTERM), 0 while none.
    int signal() const;
    // 128 + signal(): how a program stopped by that signal conventionally ends (130, 143).
    int exit_status() const;

    using Remover = std::function<void()>;
    // Runs `open`, which makes the output and returns what removes it unfinished, with the
    // watchdog held off, so there is no moment when a file exists that the watchdog could not
    // remove. The remover runs on the watchdog thread while the export's threads go on, so it
    // must be safe alongside them; the guard keeps it (and what it holds) until the watchdog has
    // stopped, in the destructor.
    void open_output(const std::function<Remover()>& open);

private:
    void watch();
    [[noreturn]] void abandon(const std::string& reason);

    std::chrono::milliseconds terminate_grace_;
    int wake_read_ = -1;   // the handler writes a byte to the other end, the watchdog waits here
    int wake_write_ = -1;
    std::mutex mutex_;     // holds off the watchdog; guards the two below
    Remover remove_output_;
    bool ending_ = false;  // the destructor runs: the watchdog must not act any more
    std::thread watchdog_;
    struct sigaction previous_interrupt_{};
    struct sigaction previous_terminate_{};
};
