/*
 * Sets up WebGPU in a fixed order: the instance with timed waits enabled, then an adapter
 * (optionally one that can present to a surface), then a device from that adapter. Each request is
 * asynchronous. Its callback fills a RequestResult on the caller's stack, and wait_for_future
 * blocks until that callback has run. The callbacks use WaitAnyOnly mode, so they fire only inside
 * wgpuInstanceWaitAny and never after the stack result is gone. Any failure goes to fatal. The
 * device gets a fatal handler for uncaptured errors, a logging handler for device loss and a
 * callback that forwards Dawn's messages to spdlog. wait_for_queue_idle uses the same future wait
 * to drain submitted work.
 */
#include "engine/gpu_device.h"

#include <limits>
#include <string>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "engine/webgpu_string.h"
#include "main/fatal.h"

namespace {

// Set-up waits on one future at a time.
constexpr size_t kMaxTimedWaits = 1;

// Written by on_adapter or on_device and read once the wait returns. If the callback never ran,
// done stays false, and the callers treat that the same as a failed request.
template <class Object>
struct RequestResult {
    bool done = false;
    bool ok = false;
    Object object = nullptr;
    std::string message;
};

// Any GPU error not taken by an error scope ends the program, for example "WebGPU validation
// error: <message>".
void on_uncaptured_error(const WGPUDevice* /*device*/, WGPUErrorType type, WGPUStringView message,
                         void* /*userdata1*/, void* /*userdata2*/) {
    fatal(fmt::format("WebGPU {} error: {}", error_type_name(type), to_string_view(message)));
}

std::string_view device_lost_reason_name(WGPUDeviceLostReason reason) {
    switch (reason) {
        case WGPUDeviceLostReason_Unknown: return "unknown";
        case WGPUDeviceLostReason_Destroyed: return "destroyed";
        case WGPUDeviceLostReason_CallbackCancelled: return "callback cancelled";
        case WGPUDeviceLostReason_FailedCreation: return "failed creation";
        default: return "unrecognised reason";
    }
}

void on_device_lost(const WGPUDevice* /*device*/, WGPUDeviceLostReason reason,
                    WGPUStringView message, void* /*userdata1*/, void* /*userdata2*/) {
    // Releasing the device at shutdown reports "destroyed"; that is the normal end, not news.
    const bool expected = reason == WGPUDeviceLostReason_Destroyed ||
                          reason == WGPUDeviceLostReason_CallbackCancelled;
    // Other reasons, such as unknown or failed creation, are logged at error level, but the
    // program is not stopped here.
    spdlog::log(expected ? spdlog::level::debug : spdlog::level::err, "GPU device lost ({}): {}",
                device_lost_reason_name(reason), to_string_view(message));
}

// Verbose, info and warning map to debug, info and warn. Every other logging type is logged as an
// error.
void on_dawn_log(WGPULoggingType type, WGPUStringView message, void* /*userdata1*/,
                 void* /*userdata2*/) {
    spdlog::level::level_enum level = spdlog::level::err;
    switch (type) {
        case WGPULoggingType_Verbose: level = spdlog::level::debug; break;
        case WGPULoggingType_Info: level = spdlog::level::info; break;
        case WGPULoggingType_Warning: level = spdlog::level::warn; break;
        default: level = spdlog::level::err; break;
    }
    spdlog::log(level, "Dawn: {}", to_string_view(message));
}

void on_adapter(WGPURequestAdapterStatus status, WGPUAdapter adapter, WGPUStringView message,
                void* userdata1, void* /*userdata2*/) {
    auto& result = *static_cast<RequestResult<WGPUAdapter>*>(userdata1);
    result.done = true;
    // Success needs both a success status and a non-null adapter. The object is stored even on
    // failure, so the caller's handle takes ownership of whatever came back.
    result.ok = status == WGPURequestAdapterStatus_Success && adapter != nullptr;
    result.object = adapter;
    result.message = std::string(to_string_view(message));
}

void on_device(WGPURequestDeviceStatus status, WGPUDevice device, WGPUStringView message,
               void* userdata1, void* /*userdata2*/) {
    auto& result = *static_cast<RequestResult<WGPUDevice>*>(userdata1);
    result.done = true;
    // Same rule as for the adapter: a success status and a non-null device, with the object kept
    // either way.
    result.ok = status == WGPURequestDeviceStatus_Success && device != nullptr;
    result.object = device;
    result.message = std::string(to_string_view(message));
}

// Leaves out the colon when the binding gave no reason, e.g. "No GPU adapter found" rather than
// "No GPU adapter found: ".
std::string with_reason(std::string_view what, const std::string& message) {
    if (message.empty()) return std::string(what);
    return fmt::format("{}: {}", what, message);
}

}  // namespace

std::string_view error_type_name(WGPUErrorType type) {
    switch (type) {
        // Returns "no" so that the fatal message still reads as a sentence: "WebGPU no error:
        // ...".
        case WGPUErrorType_NoError: return "no";
        case WGPUErrorType_Validation: return "validation";
        case WGPUErrorType_OutOfMemory: return "out-of-memory";
        case WGPUErrorType_Internal: return "internal";
        default: return "unknown";
    }
}

GpuInstance create_gpu_instance() {
    WGPUInstanceDescriptor descriptor{};
    // wgpuInstanceWaitAny needs timed waits enabled to be given a non-zero timeout. The count of 1
    // matches the single future that wait_for_future passes.
    descriptor.capabilities.timedWaitAnyEnable = WGPU_TRUE;
    descriptor.capabilities.timedWaitAnyMaxCount = kMaxTimedWaits;
    GpuInstance instance{wgpuCreateInstance(&descriptor)};
    if (!instance) fatal("Cannot create the WebGPU instance");
    return instance;
}

// Waits with the largest uint64 timeout, so there is in effect no deadline. A wait status other
// than success, or a future left incomplete, is fatal, with `what` naming the request, e.g.
// "Waiting for the GPU adapter failed (wait status N)".
void wait_for_future(WGPUInstance instance, WGPUFuture future, std::string_view what) {
    WGPUFutureWaitInfo wait{future, WGPU_FALSE};
    const WGPUWaitStatus status =
        wgpuInstanceWaitAny(instance, 1, &wait, std::numeric_limits<uint64_t>::max());
    if (status != WGPUWaitStatus_Success || wait.completed != WGPU_TRUE) {
        fatal(fmt::format("Waiting for {} failed (wait status {})", what,
                          static_cast<uint32_t>(status)));
    }
}

namespace {

void on_queue_idle(WGPUQueueWorkDoneStatus status, WGPUStringView message, void* userdata1,
                   void* /*userdata2*/) {
    // A failed queue wait ends the program inside the callback, so `done` is only set on success.
    if (status != WGPUQueueWorkDoneStatus_Success) {
        fatal(fmt::format("Waiting for the GPU queue failed: {}", to_string_view(message)));
    }
    *static_cast<bool*>(userdata1) = true;
}

}  // namespace

void wait_for_queue_idle(WGPUInstance instance, WGPUQueue queue) {
    bool done = false;
    WGPUQueueWorkDoneCallbackInfo callback{};
    callback.mode = WGPUCallbackMode_WaitAnyOnly;
    callback.callback = on_queue_idle;
    callback.userdata1 = &done;
    wait_for_future(instance, wgpuQueueOnSubmittedWorkDone(queue, callback), "the GPU queue");
    // Catches a wait that reported success without this callback having run.
    if (!done) fatal("The GPU queue reported no completion");
}

namespace {

std::string_view backend_name(WGPUBackendType type) {
    switch (type) {
        case WGPUBackendType_Null: return "null";
        case WGPUBackendType_WebGPU: return "WebGPU";
        case WGPUBackendType_D3D11: return "D3D11";
        case WGPUBackendType_D3D12: return "D3D12";
        case WGPUBackendType_Metal: return "Metal";
        case WGPUBackendType_Vulkan: return "Vulkan";
        case WGPUBackendType_OpenGL: return "OpenGL";
        case WGPUBackendType_OpenGLES: return "OpenGL ES";
        default: return "unknown";
    }
}

}  // namespace

// compatible_surface may be null. It then asks for any adapter, and only the failure message
// changes.
GpuAdapter request_gpu_adapter(WGPUInstance instance, WGPUSurface compatible_surface) {
    WGPURequestAdapterOptions options{};
    options.featureLevel = WGPUFeatureLevel_Core;
    options.powerPreference = WGPUPowerPreference_Undefined;
    options.forceFallbackAdapter = WGPU_FALSE;
    options.compatibleSurface = compatible_surface;

    RequestResult<WGPUAdapter> result;
    WGPURequestAdapterCallbackInfo callback{};
    callback.mode = WGPUCallbackMode_WaitAnyOnly;
    callback.callback = on_adapter;
    callback.userdata1 = &result;
    wait_for_future(instance, wgpuInstanceRequestAdapter(instance, &options, callback),
                    "the GPU adapter");

    // Wrapped before the check, so a non-null adapter from a failed request is still released.
    GpuAdapter adapter{result.object};
    if (!result.done || !result.ok) {
        fatal(with_reason(compatible_surface != nullptr
                              ? "No GPU adapter can present to the window"
                              : "No GPU adapter found",
                          result.message));
    }
    WGPUAdapterInfo info{};
    // The adapter info is only logged: a failed query is ignored, and its strings are freed right
    // after logging.
    if (wgpuAdapterGetInfo(adapter.get(), &info) == WGPUStatus_Success) {
        spdlog::info("GPU adapter: {} ({}), {} backend", to_string_view(info.device),
                     to_string_view(info.description), backend_name(info.backendType));
        wgpuAdapterInfoFreeMembers(info);
    }
    return adapter;
}

GpuDevice request_gpu_device(WGPUInstance instance, WGPUAdapter adapter) {
    WGPUDeviceDescriptor descriptor{};
    descriptor.requiredFeatureCount = 0;
    // The mode lets the lost callback run during ordinary event processing, not only inside a
    // wait, so a loss is logged whenever events are processed.
    descriptor.requiredLimits = nullptr;  // the WebGPU defaults, not the adapter's maxima
    descriptor.deviceLostCallbackInfo.mode = WGPUCallbackMode_AllowProcessEvents;
    descriptor.deviceLostCallbackInfo.callback = on_device_lost;
    descriptor.uncapturedErrorCallbackInfo.callback = on_uncaptured_error;

    RequestResult<WGPUDevice> result;
    WGPURequestDeviceCallbackInfo callback{};
    callback.mode = WGPUCallbackMode_WaitAnyOnly;
    callback.callback = on_device;
    callback.userdata1 = &result;
    wait_for_future(instance, wgpuAdapterRequestDevice(adapter, &descriptor, callback),
                    "the GPU device");

    // Wrapped before the check for the same reason as the adapter: the handle releases whatever
    // came back.
    GpuDevice device{result.object};
    if (!result.done || !result.ok) {
        fatal(with_reason("Cannot create the GPU device", result.message));
    }

    // The logging callback attaches to a device, so it can only be set once the device exists.
    WGPULoggingCallbackInfo logging{};
    logging.callback = on_dawn_log;
    wgpuDeviceSetLoggingCallback(device.get(), logging);
    return device;
}
