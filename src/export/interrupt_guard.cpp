#include "export/interrupt_guard.h"

#include <cassert>

namespace {

// A signal handler can reach nothing but static storage, so the flag lives here rather than in
// the guard; lock-free atomics are safe to store from a handler.
std::atomic<bool> interrupt_requested{false};
std::atomic<bool> guard_alive{false};

static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_interrupt(int) { interrupt_requested.store(true); }

}  // namespace

InterruptGuard::InterruptGuard() {
    [[maybe_unused]] const bool was_alive = guard_alive.exchange(true);
    assert(!was_alive);
    interrupt_requested.store(false);
    struct sigaction action {};
    action.sa_handler = &on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, &previous_);
}

InterruptGuard::~InterruptGuard() {
    sigaction(SIGINT, &previous_, nullptr);
    guard_alive.store(false);
}

const std::atomic<bool>& InterruptGuard::requested() const { return interrupt_requested; }
