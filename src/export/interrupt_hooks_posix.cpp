// SIGINT, SIGTERM and SIGHUP, and a non-blocking pipe that wakes the watchdog: write() is one of
// the few calls a signal handler may make.
#include "export/interrupt_hooks.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

namespace {

// A signal handler reaches nothing but static storage. The pipe is made by the first guard and
// never closed: a handler that began before the handlers were restored may still be about to
// write, and a descriptor that is never released cannot have been handed to another file.
std::atomic<int> wake_read{-1};
std::atomic<int> wake_write{-1};
struct sigaction previous_interrupt {};
struct sigaction previous_terminate {};
struct sigaction previous_hang_up {};

InterruptCause cause_of(int number) {
    switch (number) {
    case SIGTERM: return InterruptCause::terminate;
    case SIGHUP: return InterruptCause::hang_up;
    default: return InterruptCause::ctrl_c;
    }
}

extern "C" void on_signal(int number) {
    const int saved_errno = errno;
    report_interrupt(cause_of(number));
    errno = saved_errno;
}

void drain_wake_pipe(int fd) {
    char bytes[64];
    while (read(fd, bytes, sizeof bytes) > 0) {
    }
}

}  // namespace

void install_interrupt_handlers() {
    if (wake_read.load() < 0) {
        int ends[2] = {-1, -1};
        // Non-blocking, so the handler can never stall on a full pipe. Without it (pipe2
        // failed) the watchdog looks every 50 ms instead of waiting to be woken.
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
            wake_write.store(ends[1]);
            wake_read.store(ends[0]);
        }
    } else {
        drain_wake_pipe(wake_read.load());  // what an earlier guard's requests left
    }
    struct sigaction action {};
    action.sa_handler = &on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    const auto catch_signal = [&](int number, struct sigaction& previous) {
        sigaction(number, nullptr, &previous);
        // What the process was started to ignore stays ignored: `nohup` for SIGHUP, a
        // script's background job for SIGINT.
        if (previous.sa_handler != SIG_IGN) sigaction(number, &action, nullptr);
    };
    catch_signal(SIGINT, previous_interrupt);
    catch_signal(SIGTERM, previous_terminate);
    catch_signal(SIGHUP, previous_hang_up);
}

void remove_interrupt_handlers() {
    sigaction(SIGHUP, &previous_hang_up, nullptr);
    sigaction(SIGTERM, &previous_terminate, nullptr);
    sigaction(SIGINT, &previous_interrupt, nullptr);
}

void wake_watchdog() noexcept {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(wake_write.load(), &byte, 1);
}

void wait_for_wake(int timeout_ms) {
    const int fd = wake_read.load();
    if (fd < 0 && (timeout_ms < 0 || timeout_ms > 50)) timeout_ms = 50;
    pollfd wake{fd, POLLIN, 0};
    if (poll(&wake, 1, timeout_ms) > 0) drain_wake_pipe(fd);
}

std::int64_t monotonic_ns() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void write_error_text(std::string_view text) noexcept {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0 && errno != EINTR) return;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
}

void end_by_signal_of(int status) noexcept {
    const int number = status - 128;
    if (number != SIGINT && number != SIGTERM && number != SIGHUP) return;
    // The default action ends the process by the signal; our handler, or one inherited as
    // "ignore", would not.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(number, &default_action, nullptr);
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
}

void end_process_now(int status) noexcept {
    end_by_signal_of(status);
    _exit(status);
}
