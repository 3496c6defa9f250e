/*
 * Opens the WebGPU instance, adapter and device, and keeps what their callbacks report.
 * DeviceErrors is a mutex-guarded record of the first failure plus a loss flag; device callbacks
 * write it and the device's owner reads it. InstanceLog gathers the instance's error lines so that
 * a failing step can quote them. The adapter and device requests block in wait_for_callback. A bad
 * status or a null handle becomes an Error whose text is built by with_reason.
 */
#include "engine/gpu/gpu_device.h"

#include <string>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "engine/gpu/gpu_future.h"
#include "engine/gpu/webgpu_string.h"
#include "main/base/error.h"

namespace {

// Set-up waits on one future at a time.
constexpr size_t kMaxTimedWaits = 1;

// userdata1: the DeviceErrors, alive while the device can report errors (see on_device_lost).
void on_uncaptured_error(const WGPUDevice* /*device*/, WGPUErrorType type, WGPUStringView message,
                         void* userdata1, void* /*userdata2*/) {
    // Only the first recorded message survives; record drops later ones.
    static_cast<DeviceErrors*>(userdata1)->record(
        fmt::format("WebGPU {} error: {}", error_type_name(type), to_string_view(message)));
}

// Names the loss reason for the text that is logged and recorded.
std::string_view device_lost_reason_name(WGPUDeviceLostReason reason) {
    switch (reason) {
        case WGPUDeviceLostReason_Unknown: return "unknown";
        case WGPUDeviceLostReason_Destroyed: return "destroyed";
        case WGPUDeviceLostReason_CallbackCancelled: return "callback cancelled";
        case WGPUDeviceLostReason_FailedCreation: return "failed creation";
        default: return "unrecognised reason";
    }
}

// userdata1: a heap copy of the device's shared DeviceErrors, made for this callback alone. Dawn
// calls it exactly once (lost, destroyed, or cancelled with the instance), and a lost device
// reports no more errors, so the record outlives every callback that can use it.
void on_device_lost(const WGPUDevice* /*device*/, WGPUDeviceLostReason reason,
                    WGPUStringView message, void* userdata1, void* /*userdata2*/) {
    // Takes ownership of the heap shared_ptr made in request_gpu_device. It is deleted when this
    // call returns, which drops the callback's reference to the record.
    const std::unique_ptr<std::shared_ptr<DeviceErrors>> errors(
        static_cast<std::shared_ptr<DeviceErrors>*>(userdata1));
    // Releasing the device at shutdown reports "destroyed"; that is the normal end, not news.
    const bool expected = reason == WGPUDeviceLostReason_Destroyed ||
                          reason == WGPUDeviceLostReason_CallbackCancelled;
    // For example, "GPU device lost (destroyed): " followed by Dawn's text.
    const std::string text = fmt::format("GPU device lost ({}): {}",
                                         device_lost_reason_name(reason), to_string_view(message));
    // A destroyed or cancelled ending is logged at debug only; any other reason is logged at
    // error.
    spdlog::log(expected ? spdlog::level::debug : spdlog::level::err, "{}", text);
    // Whoever still checks (an export between frames) learns the device is gone.
    if (reason != WGPUDeviceLostReason_CallbackCancelled) (*errors)->record_loss(text);
}

// Maps Dawn's logging type onto a spdlog level. Error, and any type not listed, logs at err.
void log_dawn_line(WGPULoggingType type, std::string_view message) {
    spdlog::level::level_enum level = spdlog::level::err;
    switch (type) {
        case WGPULoggingType_Verbose: level = spdlog::level::debug; break;
        case WGPULoggingType_Info: level = spdlog::level::info; break;
        case WGPULoggingType_Warning: level = spdlog::level::warn; break;
        default: level = spdlog::level::err; break;
    }
    spdlog::log(level, "Dawn: {}", message);
}

// Installed on the device in request_gpu_device; it carries no user data.
void on_dawn_log(WGPULoggingType type, WGPUStringView message, void* /*userdata1*/,
                 void* /*userdata2*/) {
    log_dawn_line(type, to_string_view(message));
}

// Unused where Dawn's instance options cannot be passed (see create_gpu_instance).
[[maybe_unused]] void on_instance_log(WGPULoggingType type, WGPUStringView message,
                                      void* userdata1, void* /*userdata2*/) {
    // userdata1 is the InstanceLog passed to create_gpu_instance, so that log must still exist
    // when Dawn calls this.
    static_cast<InstanceLog*>(userdata1)->add(type, to_string_view(message));
}

}  // namespace

// For example, ("Cannot create the GPU device", "") gives just that text. With the message "out of
// memory" it gives "Cannot create the GPU device: out of memory".
std::string with_reason(std::string_view what, const std::string& message) {
    if (message.empty()) return std::string(what);
    return fmt::format("{}: {}", what, message);
}

// NoError maps to "no", and any type not listed maps to "unknown".
std::string_view error_type_name(WGPUErrorType type) {
    switch (type) {
        case WGPUErrorType_NoError: return "no";
        case WGPUErrorType_Validation: return "validation";
        case WGPUErrorType_OutOfMemory: return "out-of-memory";
        case WGPUErrorType_Internal: return "internal";
        default: return "unknown";
    }
}

void DeviceErrors::record(std::string message) {
    // Locked because callbacks may record from any thread.
    std::lock_guard lock(mutex_);
    // The first message wins; a duplicate or later one is dropped.
    if (!first_) first_ = std::move(message);
}

void DeviceErrors::record_loss(std::string message) {
    std::lock_guard lock(mutex_);
    // The flag is set even when an earlier error already holds first_. So lost() can be true while
    // first() names that earlier error.
    lost_ = true;
    if (!first_) first_ = std::move(message);
}

bool DeviceErrors::lost() const {
    std::lock_guard lock(mutex_);
    return lost_;
}

std::optional<std::string> DeviceErrors::first() const {
    std::lock_guard lock(mutex_);
    return first_;
}

void DeviceErrors::check() const {
    // first() copies the message under the lock, so the throw happens unlocked. Nothing is
    // cleared, so every later check throws the same message again.
    if (std::optional<std::string> message = first()) throw Error(std::move(*message));
}

std::string InstanceLog::take_errors() {
    std::lock_guard lock(mutex_);
    std::string errors = std::move(errors_);
    // A moved-from string is valid but unspecified, so it is cleared to start the next batch
    // empty.
    errors_.clear();
    return errors;
}

void InstanceLog::add(WGPULoggingType type, std::string_view message) {
    // Every line goes to spdlog; only error lines are kept, joined by line breaks.
    log_dawn_line(type, message);
    if (type != WGPULoggingType_Error) return;
    std::lock_guard lock(mutex_);
    if (!errors_.empty()) errors_ += '\n';
    // Dawn's messages end in a line break of their own.
    while (!message.empty() && message.back() == '\n') message.remove_suffix(1);
    errors_ += message;
}

GpuInstance create_gpu_instance([[maybe_unused]] InstanceLog* log) {
    WGPUInstanceDescriptor descriptor{};
    // Timed waits let wgpuInstanceWaitAny block with a timeout. wait_for_future relies on this and
    // waits on one future at a time.
    descriptor.capabilities.timedWaitAnyEnable = WGPU_TRUE;
    descriptor.capabilities.timedWaitAnyMaxCount = kMaxTimedWaits;
#if !defined(_WIN32)
    WGPUDawnInstanceDescriptor dawn_options{};
    if (log != nullptr) {
        dawn_options.loggingCallbackInfo.callback = on_instance_log;
        dawn_options.loggingCallbackInfo.userdata1 = log;
        descriptor.nextInChain = dawn_options.chain();
    }
#endif
    GpuInstance instance{wgpuCreateInstance(&descriptor)};
    // A null instance throws here, before any later step can use it.
    if (!instance) throw Error("Cannot create the WebGPU instance");
    return instance;
}

namespace {

#if defined(_WIN32)
constexpr std::string_view kNoGpuDriver =
    "No GPU adapter found: no GPU driver answered (Direct3D 12, Direct3D 11 or Vulkan). Install "
    "or update the graphics driver.";
#else
constexpr std::string_view kNoGpuDriver =
    "No GPU adapter found: no GPU driver answered (Vulkan). Install the GPU's Vulkan driver; on a "
    "machine without a GPU, Mesa's lavapipe (Debian: mesa-vulkan-drivers from "
    "bookworm-backports, version 25 or later).";
#endif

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

GpuAdapter request_gpu_adapter(WGPUInstance instance, WGPUSurface compatible_surface) {
    WGPURequestAdapterOptions options{};
    options.featureLevel = WGPUFeatureLevel_Core;
    options.powerPreference = WGPUPowerPreference_Undefined;
    options.forceFallbackAdapter = WGPU_FALSE;
    // Null for the headless device, in which case any adapter qualifies.
    options.compatibleSurface = compatible_surface;

    auto [status, raw_adapter, message] = wait_for_callback<WGPURequestAdapterCallbackInfo>(
        instance, "the GPU adapter", [&](const WGPURequestAdapterCallbackInfo& callback) {
            return wgpuInstanceRequestAdapter(instance, &options, callback);
        });
    // Wrapped before the status check, so a failure path still releases an adapter that Dawn did
    // hand back.
    GpuAdapter adapter{raw_adapter};
    if (status != WGPURequestAdapterStatus_Success || !adapter) {
        // The message says whether presenting to a window was asked for.
        throw Error(with_reason(compatible_surface != nullptr
                                    ? "No GPU adapter can present to the window"
                                    : "No GPU adapter found",
                                message));
    }
    WGPUAdapterInfo info{};
    // If the info query fails, the adapter is returned without the Null-backend check.
    if (wgpuAdapterGetInfo(adapter.get(), &info) == WGPUStatus_Success) {
        spdlog::info("GPU adapter: {} ({}), {} backend", to_string_view(info.device),
                     to_string_view(info.description), backend_name(info.backendType));
        const bool draws_nothing = info.backendType == WGPUBackendType_Null;
        // Freed before the possible throw, so the info strings are released on both paths.
        wgpuAdapterInfoFreeMembers(info);
        // Dawn offers its Null backend when no real driver answers: it accepts every call and
        // draws nothing, so a run on it would "succeed" with empty frames.
        if (draws_nothing) throw Error(std::string(kNoGpuDriver));
    }
    return adapter;
}

GpuDevice request_gpu_device(WGPUInstance instance, WGPUAdapter adapter,
                             std::shared_ptr<DeviceErrors> errors) {
    WGPUDeviceDescriptor descriptor{};
    descriptor.requiredFeatureCount = 0;
    descriptor.requiredLimits = nullptr;  // the WebGPU defaults, not the adapter's maxima
    // AllowProcessEvents lets wgpuInstanceProcessEvents deliver the loss;
    // GpuContext::process_events pumps it.
    descriptor.deviceLostCallbackInfo.mode = WGPUCallbackMode_AllowProcessEvents;
    descriptor.deviceLostCallbackInfo.callback = on_device_lost;
    descriptor.uncapturedErrorCallbackInfo.callback = on_uncaptured_error;
    // Must be read before the move below, which leaves errors empty. The pointer stays valid
    // because the lost callback's own copy keeps the record alive until the loss is reported.
    descriptor.uncapturedErrorCallbackInfo.userdata1 = errors.get();
    // Dawn calls the device-lost callback even when the device is never made ("failed creation").
    descriptor.deviceLostCallbackInfo.userdata1 =
        new std::shared_ptr<DeviceErrors>(std::move(errors));

    // Blocks until the request's callback has run.
    auto [status, raw_device, message] = wait_for_callback<WGPURequestDeviceCallbackInfo>(
        instance, "the GPU device", [&](const WGPURequestDeviceCallbackInfo& callback) {
            return wgpuAdapterRequestDevice(adapter, &descriptor, callback);
        });
    // Wrapped before the status check for the same reason as the adapter.
    GpuDevice device{raw_device};
    if (status != WGPURequestDeviceStatus_Success || !device) {
        throw Error(with_reason("Cannot create the GPU device", message));
    }

    WGPULoggingCallbackInfo logging{};
    logging.callback = on_dawn_log;
    // Dawn's device log lines go to spdlog through on_dawn_log.
    wgpuDeviceSetLoggingCallback(device.get(), logging);
    return device;
}
