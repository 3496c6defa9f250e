// Ctrl+C as a request to stop an export cleanly: while a guard lives, SIGINT raises its flag
// instead of ending the process, so the export can finish the container and leave a playable
// file. The handler resets itself on delivery, so a second Ctrl+C ends the process as usual for
// a user who does not want to wait. The previous handler is back when the guard goes.
//
// One guard at a time, made and released on one thread; the flag may be read from any thread.
#pragma once

#include <atomic>
#include <csignal>

class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    const std::atomic<bool>& requested() const;

private:
    struct sigaction previous_{};
};
