// Requests to stop an export cleanly: Ctrl+C, SIGTERM and SIGHUP on POSIX; Ctrl+C, Ctrl+Break and
// closing the console on Windows. While a guard lives, a request raises its flag instead of
// ending the process, so the export can finish its output and leave a playable file. What cannot
// wait is left to the guard's watchdog thread, which removes the unfinished output (through the
// remover the export registered), says what is left on disk and ends the process: on POSIX by
// the first request's signal, so that a shell sees a death by signal and stops a script; on
// Windows with 128 + the signal's number (130 for Ctrl+C and Ctrl+Break, 143 for the console
// closing). It does so
//   - at once on another Ctrl+C (or Ctrl+Break), for someone who does not want to wait;
//   - when the grace of SIGTERM, SIGHUP or the console closing runs out: whoever sends SIGTERM
//     (`timeout`, a CI runner, a shutdown) usually sends SIGKILL a few seconds later, a hung-up
//     terminal's session is going away, and Windows ends a closed console's programs 5 s after
//     telling them; nothing can clean up after that.
// Ctrl+C alone has no time limit: the person who pressed it can press it again. A request that
// comes again within a quarter of a second is the same request (`timeout` and a kill of the
// process group deliver it twice), and a second SIGTERM changes nothing: its grace runs already.
//
// The previous handlers are back when the guard goes. One guard at a time, made and released on
// one thread; the flag may be read from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class InterruptGuard {
public:
    // About 5 s from SIGTERM to the end of the process, with time left to remove the output;
    // Windows' 5 s after the console closes are counted from before the program hears of it.
#ifdef _WIN32
    static constexpr std::chrono::milliseconds kTerminateGrace{4000};
#else
    static constexpr std::chrono::milliseconds kTerminateGrace{4500};
#endif

    explicit InterruptGuard(std::chrono::milliseconds terminate_grace = kTerminateGrace);
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    const std::atomic<bool>& requested() const;
    // 128 + the first request's signal number (130, 143, 129), the usual status of a program
    // stopped by it; 128 while there was none.
    int exit_status() const;
    // The first request, for messages: "Ctrl+C", "Ctrl+Break", "SIGTERM", "SIGHUP", "the console
    // closing"; empty while there was none.
    std::string cause() const;

    // Removes the unfinished output and says what stays on disk, for the last line ("nothing
    // unfinished was kept", or what was finished before the end came).
    using Remover = std::function<std::string()>;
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
    std::mutex mutex_;     // holds off the watchdog; guards the two below
    Remover remove_output_;
    bool ending_ = false;  // the destructor runs: the watchdog must not act any more
    std::thread watchdog_;
};

// For the end of main(), once everything is released: a status that stands for a stop by
// SIGINT, SIGTERM or SIGHUP (130, 143, 129) ends the process by that signal on POSIX, since a
// shell running a script goes on after a child that merely exits 130 but stops when it dies of
// SIGINT. Every other status, and every status on Windows, is returned for main() to return.
// Flush what the C library holds first: the process ends without it.
int end_by_signal_or_return(int status);
