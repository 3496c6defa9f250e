/*
 * Blocking waits on Dawn futures. Each wait covers one future through wgpuInstanceWaitAny, and the
 * future's callback runs inside that wait. The queue-idle wait is built on wait_for_callback.
 */
#include "engine/gpu/gpu_future.h"

#include <limits>

#include <fmt/format.h>

#include "main/base/error.h"

void wait_for_future(WGPUInstance instance, WGPUFuture future, std::string_view what) {
    WGPUFutureWaitInfo wait{future, WGPU_FALSE};
    const WGPUWaitStatus status =
        wgpuInstanceWaitAny(instance, 1, &wait, std::numeric_limits<uint64_t>::max());
    // A successful status alone is not enough; the future itself must also be marked completed.
    if (status != WGPUWaitStatus_Success || wait.completed != WGPU_TRUE) {
        throw Error(fmt::format("Waiting for {} failed (wait status {})", what,
                          static_cast<uint32_t>(status)));
    }
}

void throw_callback_missing(std::string_view what) {
    throw Error(fmt::format("Waiting for {} ended without its callback", what));
}

void wait_for_queue_idle(WGPUInstance instance, WGPUQueue queue) {
    const auto [status, message] = wait_for_callback<WGPUQueueWorkDoneCallbackInfo>(
        instance, "the queue", [&](const WGPUQueueWorkDoneCallbackInfo& callback) {
            return wgpuQueueOnSubmittedWorkDone(queue, callback);
        });
    if (status != WGPUQueueWorkDoneStatus_Success) {
        throw Error(fmt::format("Waiting for the queue failed: {}", message));
    }
}
