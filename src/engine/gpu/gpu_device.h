// The steps of opening a WebGPU device that the demo and the headless test harness share:
// instance, adapter, and device with our error, device-lost and logging callbacks. Every failure is fatal with a message that names the step and carries Dawn's
// own text.
//
// Callbacks installed on the device:
// - uncaptured errors abort through fatal(): without a handler Dawn drops validation errors
//   silently, and a demo that renders garbage after a broken set-up helps nobody;
// - device loss is logged (an expected "destroyed" at shutdown only at debug level);
// - Dawn's own log lines go to spdlog at the matching level.
// None of them keeps a pointer to our objects, so they stay safe however late Dawn calls them.
//
// Main thread only (the futures are waited on in the calling thread).
#pragma once

#include <string_view>

#include "engine/gpu/gpu_handle.h"

// An instance with the default flags and timed waits enabled, so set-up can block on a future.
GpuInstance create_gpu_instance();

// An adapter at the Core feature level with no power preference and no fallback adapter; when
// `compatible_surface` is given, only adapters that can present to it qualify.
GpuAdapter request_gpu_adapter(WGPUInstance instance, WGPUSurface compatible_surface);

// A device with no label, no optional features and the WebGPU default limits (requiredLimits
// NULL; the adapter's larger limits are deliberately not requested), with the callbacks above.
GpuDevice request_gpu_device(WGPUInstance instance, WGPUAdapter adapter);

// "validation", "out-of-memory", ...: for messages.
std::string_view error_type_name(WGPUErrorType type);
