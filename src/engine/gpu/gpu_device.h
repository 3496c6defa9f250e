// The steps of opening a WebGPU device that the demo and the headless test harness share:
// instance, adapter, and device with our error, device-lost and logging callbacks. Every failure
// throws Error with a message that names the step and carries Dawn's own text.
//
// Callbacks installed on the device (they never throw: Dawn's C code is on the stack):
// - an uncaptured error is recorded in the device's DeviceErrors: without a handler Dawn drops
//   validation errors silently, and a demo that renders garbage after a broken set-up helps
//   nobody. The code that made the calls throws it when they return (DeviceErrors::check);
// - device loss is logged (an expected "destroyed" at shutdown only at debug level) and recorded
//   the same way, so the next check reports it;
// - Dawn's own log lines go to spdlog at the matching level.
// The record is shared with the callbacks, so they stay safe however late Dawn calls them.
//
// Main thread only (the futures are waited on in the calling thread).
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/gpu/gpu_handle.h"

// The instance's own log. Errors that no callback of their own reports (a refused surface
// descriptor, a failed capability query) are only logged by the instance; kept here, the
// message of the step that failed can quote them. Every line also goes to spdlog, as the
// device's do. Must outlive the instance it is given to; Dawn may call it from any thread.
// Where Dawn's instance options cannot be passed (kHaveDawnInstanceDescriptor, see
// webgpu_api.h) it stays empty and Dawn prints its lines to stderr itself.
class InstanceLog {
public:
    // The errors logged since the last call, one per line; empty when there were none.
    std::string take_errors();
    void add(WGPULoggingType type, std::string_view message);

private:
    std::mutex mutex_;
    std::string errors_;
};

// The first failure the device's callbacks reported, kept until the caller checks. Any thread may
// record; the owner of the device checks on its own thread after the calls that may fail.
class DeviceErrors {
public:
    // Keeps `message` when it is the first.
    void record(std::string message);
    // The device is gone (lost or destroyed): recorded as above, and remembered apart, so that a
    // host that can make a new device (the browser's page) tells a loss from a broken call.
    void record_loss(std::string message);
    bool lost() const;
    std::optional<std::string> first() const;
    // Throws Error with the first message, if there is one.
    void check() const;

private:
    mutable std::mutex mutex_;
    std::optional<std::string> first_;
    bool lost_ = false;
};

// An instance with the default flags and timed waits enabled, so set-up can block on a future.
// With a log, the instance's log lines go to it (else Dawn prints them to stderr itself).
GpuInstance create_gpu_instance(InstanceLog* log = nullptr);

// An adapter at the Core feature level with no power preference and no fallback adapter; when
// `compatible_surface` is given, only adapters that can present to it qualify.
GpuAdapter request_gpu_adapter(WGPUInstance instance, WGPUSurface compatible_surface);

// A device with no label, no optional features and the WebGPU default limits (requiredLimits
// NULL; the adapter's larger limits are deliberately not requested), with the callbacks above
// recording into `errors`.
GpuDevice request_gpu_device(WGPUInstance instance, WGPUAdapter adapter,
                             std::shared_ptr<DeviceErrors> errors);

// A failure's message: `what` failed, then Dawn's text after a colon when it gave any.
std::string with_reason(std::string_view what, const std::string& message);

// "validation", "out-of-memory", ...: for messages.
std::string_view error_type_name(WGPUErrorType type);
