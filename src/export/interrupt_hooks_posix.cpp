// SIGINT and SIGTERM, and a non-blocking pipe that wakes the watchdog: write() is one of the
// few calls a signal handler may make.
#include "export/interrupt_hooks.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace {

// A signal handler reaches nothing but static storage.
std::atomic<int> wake_read{-1};
std::atomic<int> wake_write{-1};
struct sigaction previous_interrupt {};
struct sigaction previous_terminate {};

extern "C" void on_signal(int number) {
    const int saved_errno = errno;
    report_interrupt(number == SIGTERM ? InterruptCause::terminate : InterruptCause::ctrl_c);
    errno = saved_errno;
}

}  // namespace

void install_interrupt_handlers() {
    int ends[2] = {-1, -1};
    // Non-blocking, so the handler can never stall on a full pipe. Without it (pipe2 failed)
    // the watchdog looks every 50 ms instead of waiting to be woken.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        wake_read.store(ends[0]);
        wake_write.store(ends[1]);
    }
    struct sigaction action {};
    action.sa_handler = &on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previous_interrupt);
    sigaction(SIGTERM, &action, &previous_terminate);
}

void remove_interrupt_handlers() {
    sigaction(SIGTERM, &previous_terminate, nullptr);
    sigaction(SIGINT, &previous_interrupt, nullptr);
    const int read_end = wake_read.exchange(-1);
    const int write_end = wake_write.exchange(-1);
    if (read_end >= 0) close(read_end);
    if (write_end >= 0) close(write_end);
}

void wake_watchdog() noexcept {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(wake_write.load(), &byte, 1);
}

void wait_for_wake(int timeout_ms) {
    const int fd = wake_read.load();
    if (fd < 0 && (timeout_ms < 0 || timeout_ms > 50)) timeout_ms = 50;
    pollfd wake{fd, POLLIN, 0};
    if (poll(&wake, 1, timeout_ms) > 0) {
        char bytes[64];
        while (read(fd, bytes, sizeof bytes) > 0) {
        }
    }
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

void end_process_now(int status) noexcept { _exit(status); }
