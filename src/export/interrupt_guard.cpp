#include "export/interrupt_guard.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A signal handler can reach nothing but static storage, so its state lives here rather than in
// the guard; lock-free atomics are safe to use from a handler, and so are clock_gettime() and
// write().
std::atomic<bool> interrupt_requested{false};
std::atomic<int> first_signal{0};
std::atomic<std::int64_t> first_signal_ns{0};
std::atomic<bool> hurry{false};            // another Ctrl+C: end at once
std::atomic<bool> terminate_seen{false};   // SIGTERM's grace runs
std::atomic<int> wake_fd{-1};
std::atomic<bool> guard_alive{false};

static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

// `timeout` and a kill of the process group send a signal both to the process and to its group,
// so it arrives twice within microseconds; a person pressing Ctrl+C again takes far longer.
constexpr std::int64_t kRepeatNs = 250'000'000;

std::int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

extern "C" void on_signal(int number) {
    const int saved_errno = errno;
    const std::int64_t now = monotonic_ns();
    int none = 0;
    if (first_signal.compare_exchange_strong(none, number)) {
        first_signal_ns.store(now);
    } else if (number == SIGINT) {
        const std::int64_t first = first_signal_ns.load();
        if (first != 0 && now - first >= kRepeatNs) hurry.store(true);
    }
    if (number == SIGTERM) terminate_seen.store(true);
    interrupt_requested.store(true);
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(wake_fd.load(), &byte, 1);
    errno = saved_errno;
}

void write_stderr(const std::string& text) {
    // Straight to the descriptor: the export's threads may hold the stdio lock of stderr.
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0 && errno != EINTR) return;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
}

}  // namespace

InterruptGuard::InterruptGuard(std::chrono::milliseconds terminate_grace)
    : terminate_grace_(terminate_grace) {
    [[maybe_unused]] const bool was_alive = guard_alive.exchange(true);
    assert(!was_alive);
    interrupt_requested.store(false);
    first_signal.store(0);
    first_signal_ns.store(0);
    hurry.store(false);
    terminate_seen.store(false);

    int ends[2] = {-1, -1};
    // Non-blocking, so the handler can never stall on a full pipe.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        wake_read_ = ends[0];
        wake_write_ = ends[1];
    }
    wake_fd.store(wake_write_);
    watchdog_ = std::thread([this] { watch(); });

    struct sigaction action {};
    action.sa_handler = &on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previous_interrupt_);
    sigaction(SIGTERM, &action, &previous_terminate_);
}

InterruptGuard::~InterruptGuard() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = write(wake_write_, &byte, 1);
    watchdog_.join();
    // The output goes while the handlers still catch the signals: a SIGTERM now must not end
    // the process between the last moment the watchdog could remove a file and this one.
    remove_output_ = nullptr;
    sigaction(SIGTERM, &previous_terminate_, nullptr);
    sigaction(SIGINT, &previous_interrupt_, nullptr);
    wake_fd.store(-1);
    if (wake_read_ >= 0) close(wake_read_);
    if (wake_write_ >= 0) close(wake_write_);
    guard_alive.store(false);
}

const std::atomic<bool>& InterruptGuard::requested() const { return interrupt_requested; }

int InterruptGuard::signal() const { return first_signal.load(); }

int InterruptGuard::exit_status() const { return 128 + signal(); }

void InterruptGuard::open_output(const std::function<Remover()>& open) {
    const std::lock_guard lock(mutex_);
    remove_output_ = open();
}

void InterruptGuard::watch() {
    std::optional<Clock::time_point> deadline;
    for (;;) {
        // Without the pipe (pipe2 failed), look every 50 ms instead of waiting to be woken.
        int timeout_ms = wake_read_ >= 0 ? -1 : 50;
        if (deadline) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            timeout_ms = std::min(timeout_ms < 0 ? INT_MAX : timeout_ms,
                                  static_cast<int>(std::max<std::int64_t>(left, 0)));
        }
        pollfd wake{wake_read_, POLLIN, 0};
        if (poll(&wake, 1, timeout_ms) > 0) {
            char bytes[64];
            while (read(wake_read_, bytes, sizeof bytes) > 0) {
            }
        }

        std::optional<std::string> reason;
        if (hurry.load()) {
            reason = "Stopped at once by another Ctrl+C (SIGINT)";
        } else if (terminate_seen.load()) {
            if (!deadline) deadline = Clock::now() + terminate_grace_;
            if (Clock::now() >= *deadline) {
                reason = fmt::format("Could not finish within {:.1f} s of SIGTERM",
                                     std::chrono::duration<double>(terminate_grace_).count());
            }
        }
        const std::lock_guard lock(mutex_);
        if (ending_) return;
        if (reason) abandon(*reason);
    }
}

void InterruptGuard::abandon(const std::string& reason) {
    // Called with the mutex held, which stays held: the export cannot make another file now.
    if (remove_output_) remove_output_();
    write_stderr(fmt::format("\n{}: nothing unfinished was kept.\n", reason));
    _exit(exit_status());
}
