// The console's events (Ctrl+C, Ctrl+Break, closing the console, logging off, shutting down)
// through a console control handler, and an event object that wakes the watchdog. Windows runs
// the handler on a thread of its own, so it may block; a GUI-subsystem program without a
// console never receives these events.
#include "export/interrupt_hooks.h"

#include <atomic>
#include <chrono>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

// Made by the first guard and never closed: a handler that began before it was removed may
// still be about to set it, and a handle that is never released cannot name another object.
std::atomic<HANDLE> wake_event{nullptr};

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
        report_interrupt(InterruptCause::ctrl_c);
        return TRUE;
    case CTRL_BREAK_EVENT:
        report_interrupt(InterruptCause::ctrl_break);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        report_interrupt(InterruptCause::console_closed);
        // Windows ends the process the moment this returns, so it never does: the export
        // finishes and the program exits, or the watchdog ends it when the grace runs out.
        Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

void install_interrupt_handlers() {
    if (wake_event.load() == nullptr) {
        wake_event.store(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    } else {
        ResetEvent(wake_event.load());  // what an earlier guard's requests left
    }
    SetConsoleCtrlHandler(&on_console_event, TRUE);
}

void remove_interrupt_handlers() { SetConsoleCtrlHandler(&on_console_event, FALSE); }

void wake_watchdog() noexcept {
    const HANDLE event = wake_event.load();
    if (event != nullptr) SetEvent(event);
}

void wait_for_wake(int timeout_ms) {
    const HANDLE event = wake_event.load();
    const DWORD wait = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
    if (event != nullptr) {
        WaitForSingleObject(event, wait);
    } else {
        Sleep(timeout_ms < 0 || timeout_ms > 50 ? 50 : wait);
    }
}

std::int64_t monotonic_ns() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void write_error_text(std::string_view text) noexcept {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Windows has no death by signal: a stopped export ends with its status.
void end_by_signal_of(int /*status*/) noexcept {}

void end_process_now(int status) noexcept {
    // Not ExitProcess: its DLL detach routines could wait on locks the export's threads hold.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    for (;;) Sleep(INFINITE);
}
