/*
 * Wraps a stretch of GPU calls in a validation scope and an internal-error scope. Both are pushed
 * on construction and popped by finish() or by the destructor. Each pop blocks on its callback
 * through wait_for_callback.
 */
#include "engine/gpu/gpu_error_scope.h"

#include <fmt/format.h>

#include "engine/gpu/gpu_future.h"

namespace {

const char* error_kind(WGPUErrorType type) {
    switch (type) {
        case WGPUErrorType_Validation: return "validation";
        case WGPUErrorType_OutOfMemory: return "out-of-memory";
        case WGPUErrorType_Internal: return "internal";
        default: return "unknown";
    }
}

// A pop whose callback reports failure yields a message instead of throwing; only a failed wait
// throws.
std::optional<std::string> pop(WGPUInstance instance, WGPUDevice device) {
    auto [status, type, message] = wait_for_callback<WGPUPopErrorScopeCallbackInfo>(
        instance, "popping an error scope",
        [&](WGPUPopErrorScopeCallbackInfo info) { return wgpuDevicePopErrorScope(device, info); });
    if (status != WGPUPopErrorScopeStatus_Success) {
        return fmt::format("WebGPU error scope lost: {}", message);
    }
    if (type == WGPUErrorType_NoError) return std::nullopt;
    return fmt::format("WebGPU {} error: {}", error_kind(type), message);
}

}  // namespace

GpuErrorScope::GpuErrorScope(WGPUInstance instance, WGPUDevice device)
    : instance_(instance), device_(device) {
    wgpuDevicePushErrorScope(device_, WGPUErrorFilter_Validation);
    // Pushed last, so it is popped first.
    wgpuDevicePushErrorScope(device_, WGPUErrorFilter_Internal);
}

GpuErrorScope::~GpuErrorScope() {
    if (open_) finish();
}

std::optional<std::string> GpuErrorScope::finish() {
    // Cleared first, so the destructor never pops again, even if a pop throws.
    open_ = false;
    // Innermost first; the validation error is the one an author can fix, so it comes first.
    std::optional<std::string> internal = pop(instance_, device_);
    std::optional<std::string> validation = pop(instance_, device_);
    // For example, if both scopes caught something, the validation text wins and the internal one
    // is dropped.
    return validation ? validation : internal;
}
