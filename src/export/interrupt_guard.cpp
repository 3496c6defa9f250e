#include "export/interrupt_guard.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "export/interrupt_hooks.h"

namespace {

using Clock = std::chrono::steady_clock;

// The handler's state is static, since a POSIX signal handler can reach nothing else; lock-free
// atomics are safe to use there.
std::atomic<bool> interrupt_requested{false};
std::atomic<int> first_cause{0};
std::atomic<std::int64_t> first_request_ns{0};
std::atomic<bool> hurry{false};            // another Ctrl+C: end at once
std::atomic<int> terminate_cause{0};       // SIGTERM or the console closing: its grace runs
std::atomic<bool> guard_alive{false};

static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

// `timeout` and a kill of the process group send a signal both to the process and to its group,
// so it arrives twice within microseconds; a person pressing Ctrl+C again takes far longer.
constexpr std::int64_t kRepeatNs = 250'000'000;

// The requests that come with a time limit: whoever sent them may not wait.
bool is_terminate(InterruptCause cause) {
    return cause == InterruptCause::terminate || cause == InterruptCause::console_closed ||
           cause == InterruptCause::hang_up;
}

std::string cause_name(InterruptCause cause) {
    switch (cause) {
    case InterruptCause::ctrl_c: return "Ctrl+C";
    case InterruptCause::ctrl_break: return "Ctrl+Break";
    case InterruptCause::terminate: return "SIGTERM";
    case InterruptCause::console_closed: return "the console closing";
    case InterruptCause::hang_up: return "SIGHUP";
    case InterruptCause::none: break;
    }
    return "";
}

}  // namespace

void report_interrupt(InterruptCause cause) noexcept {
    const std::int64_t now = monotonic_ns();
    int none = 0;
    if (first_cause.compare_exchange_strong(none, static_cast<int>(cause))) {
        first_request_ns.store(now);
    } else if (!is_terminate(cause)) {
        const std::int64_t first = first_request_ns.load();
        if (first != 0 && now - first >= kRepeatNs) hurry.store(true);
    }
    if (is_terminate(cause)) {
        int no_terminate = 0;
        terminate_cause.compare_exchange_strong(no_terminate, static_cast<int>(cause));
    }
    interrupt_requested.store(true);
    wake_watchdog();
}

InterruptGuard::InterruptGuard(std::chrono::milliseconds terminate_grace)
    : terminate_grace_(terminate_grace) {
    [[maybe_unused]] const bool was_alive = guard_alive.exchange(true);
    assert(!was_alive);
    interrupt_requested.store(false);
    first_cause.store(0);
    first_request_ns.store(0);
    hurry.store(false);
    terminate_cause.store(0);
    install_interrupt_handlers();
    watchdog_ = std::thread([this] { watch(); });
}

InterruptGuard::~InterruptGuard() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_watchdog();
    watchdog_.join();
    // The output goes while the handlers still catch the requests: one now must not end the
    // process between the last moment the watchdog could remove a file and this one.
    remove_output_ = nullptr;
    remove_interrupt_handlers();
    guard_alive.store(false);
}

const std::atomic<bool>& InterruptGuard::requested() const { return interrupt_requested; }

int InterruptGuard::exit_status() const {
    const auto cause = static_cast<InterruptCause>(first_cause.load());
    switch (cause) {
    case InterruptCause::none: return 128;
    case InterruptCause::hang_up: return 128 + 1;  // SIGHUP
    case InterruptCause::terminate:
    case InterruptCause::console_closed: return 128 + 15;  // SIGTERM
    case InterruptCause::ctrl_c:
    case InterruptCause::ctrl_break: break;
    }
    return 128 + 2;  // SIGINT
}

std::string InterruptGuard::cause() const {
    return cause_name(static_cast<InterruptCause>(first_cause.load()));
}

void InterruptGuard::open_output(const std::function<Remover()>& open) {
    const std::lock_guard lock(mutex_);
    remove_output_ = open();
}

void InterruptGuard::watch() {
    std::optional<Clock::time_point> deadline;
    for (;;) {
        int timeout_ms = -1;
        if (deadline) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            timeout_ms = static_cast<int>(std::clamp<std::int64_t>(left, 0, INT_MAX));
        }
        wait_for_wake(timeout_ms);

        std::optional<std::string> reason;
        const auto terminate = static_cast<InterruptCause>(terminate_cause.load());
        if (hurry.load()) {
#ifdef _WIN32
            reason = "Stopped at once by another Ctrl+C or Ctrl+Break";
#else
            reason = "Stopped at once by another Ctrl+C (SIGINT)";
#endif
        } else if (terminate != InterruptCause::none) {
            if (!deadline) deadline = Clock::now() + terminate_grace_;
            if (Clock::now() >= *deadline) {
                reason = fmt::format("Could not finish within {:.1f} s of {}",
                                     std::chrono::duration<double>(terminate_grace_).count(),
                                     cause_name(terminate));
            }
        }
        const std::lock_guard lock(mutex_);
        if (ending_) return;
        if (reason) abandon(*reason);
    }
}

void InterruptGuard::abandon(const std::string& reason) {
    // Called with the mutex held, which stays held: the export cannot make another file now.
    const std::string left = remove_output_ ? remove_output_() : "nothing unfinished was kept";
    write_error_text(fmt::format("\n{}: {}.\n", reason, left));
    end_process_now(exit_status());
}

int end_by_signal_or_return(int status) {
    end_by_signal_of(status);
    return status;
}
