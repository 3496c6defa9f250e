// The platform's side of InterruptGuard (interrupt_hooks_posix.cpp, interrupt_hooks_windows.cpp):
// catching the requests to stop, waking the guard's watchdog, and the few calls the watchdog
// makes while the export's threads may hold locks. Not for use outside the guard.
#pragma once

#include <cstdint>
#include <string_view>

// What asked the export to stop. Ctrl+Break is Windows' second console key; closing the
// console (or logging off, or shutting down) is Windows' SIGTERM, with a time limit of its own.
// SIGHUP (a closed terminal, a dropped ssh session) is POSIX's, handled like SIGTERM.
enum class InterruptCause : int {
    none = 0,
    ctrl_c,
    ctrl_break,
    terminate,
    console_closed,
    hang_up
};

// The guard's side, called from the platform's handler: only lock-free atomics and the
// wake-up, so it is safe in a POSIX signal handler.
void report_interrupt(InterruptCause cause) noexcept;

// Installed and removed by one guard at a time; removal restores what was there before.
void install_interrupt_handlers();
void remove_interrupt_handlers();

void wake_watchdog() noexcept;           // safe in a signal handler
void wait_for_wake(int timeout_ms);      // until woken or timeout_ms passes; -1: no limit
std::int64_t monotonic_ns() noexcept;    // safe in a signal handler
// Straight to the system: the export's threads may hold the C library's lock of stderr.
void write_error_text(std::string_view text) noexcept;
// On POSIX a status that stands for SIGINT, SIGTERM or SIGHUP (128 + its number) ends the
// process by that signal, with its default action, so that the caller sees a death by signal;
// any other status, and every status on Windows, returns.
void end_by_signal_of(int status) noexcept;
// Ends the process at once with `status` (by its signal, as above, where it stands for one).
[[noreturn]] void end_process_now(int status) noexcept;
