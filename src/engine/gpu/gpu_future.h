// Waiting on Dawn's asynchronous operations from the calling thread: set-up (adapter, device) and
// the headless device's readback, error scopes and queue waits all start an operation with a
// callback, block until its future completes, and then read what the callback was given.
//
// wait_for_callback does all of that for any WebGPU callback: it stores the callback's arguments
// (strings copied, since Dawn's views die with the call) and returns them as a tuple once the
// future has completed. Needs an instance made with timed waits (create_gpu_instance).
// Main thread only: the callback runs inside the wait, on the waiting thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/gpu/webgpu_api.h"
#include "engine/gpu/webgpu_string.h"

// Blocks until `future` has completed and its callback has run. `what` names the operation for
// the message should the wait itself fail.
void wait_for_future(WGPUInstance instance, WGPUFuture future, std::string_view what);

// Blocks until the queue has finished everything submitted to it so far. Throws Error if the
// wait fails.
void wait_for_queue_idle(WGPUInstance instance, WGPUQueue queue);

// Throws Error: the future completed but its callback never ran.
[[noreturn]] void throw_callback_missing(std::string_view what);

namespace gpu_future_detail {

// A callback argument as kept after the call: strings become owned text.
template <class T>
using Kept = std::conditional_t<std::is_same_v<T, WGPUStringView>, std::string, T>;

inline std::string keep(WGPUStringView text) { return std::string(to_string_view(text)); }
template <class T>
T keep(T value) {
    return value;
}

template <class Callback>
struct CallbackRecorder;

// Every WebGPU callback ends with two user pointers; what comes before them is kept.
template <class... Args>
struct CallbackRecorder<void (*)(Args...)> {
    static constexpr std::size_t kKept = sizeof...(Args) - 2;

    template <std::size_t... I>
    static auto kept_tuple(std::index_sequence<I...>)
        -> std::tuple<Kept<std::tuple_element_t<I, std::tuple<Args...>>>...>;
    using Values = decltype(kept_tuple(std::make_index_sequence<kKept>{}));

    static void record(Args... args) {
        const auto all = std::forward_as_tuple(args...);
        auto& slot = *static_cast<std::optional<Values>*>(std::get<kKept>(all));
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            slot.emplace(keep(std::get<I>(all))...);
        }(std::make_index_sequence<kKept>{});
    }
};

}  // namespace gpu_future_detail

// Starts an operation with `start(callback_info)` (which returns its future), waits for it and
// returns the callback's arguments before its user pointers, e.g. for wgpuBufferMapAsync a
// std::tuple<WGPUMapAsyncStatus, std::string>. `CallbackInfo` is the operation's
// WGPU...CallbackInfo struct. Throws Error when the wait fails.
template <class CallbackInfo, class Start>
auto wait_for_callback(WGPUInstance instance, std::string_view what, Start&& start) {
    using Recorder = gpu_future_detail::CallbackRecorder<decltype(CallbackInfo::callback)>;
    std::optional<typename Recorder::Values> values;
    CallbackInfo callback{};
    callback.mode = WGPUCallbackMode_WaitAnyOnly;
    callback.callback = &Recorder::record;
    callback.userdata1 = &values;
    wait_for_future(instance, std::forward<Start>(start)(callback), what);
    if (!values) throw_callback_missing(what);
    return std::move(*values);
}
