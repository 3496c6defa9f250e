// A thread that joins in its destructor, as std::jthread does, without the stop token (nothing
// here asks a thread to stop; each returns when its work runs out). The browser build's standard
// library has no std::jthread. Move-only; the owner's thread destroys it.
#pragma once

#include <thread>
#include <type_traits>
#include <utility>

class JoiningThread {
public:
    JoiningThread() = default;
    template <typename Function, typename... Args>
        requires(!std::is_same_v<std::remove_cvref_t<Function>, JoiningThread>)
    explicit JoiningThread(Function&& function, Args&&... args)
        : thread_(std::forward<Function>(function), std::forward<Args>(args)...) {}
    JoiningThread(JoiningThread&&) noexcept = default;
    JoiningThread& operator=(JoiningThread&& other) noexcept {
        join_if_running();
        thread_ = std::move(other.thread_);
        return *this;
    }
    ~JoiningThread() { join_if_running(); }

private:
    void join_if_running() {
        if (thread_.joinable()) thread_.join();
    }
    std::thread thread_;
};
