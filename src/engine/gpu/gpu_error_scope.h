// Catching the GPU errors of one stretch of work instead of letting them reach the device's
// uncaptured-error handler (which ends the program): authoring mode rebuilds its pipelines inside
// one, so a shader that does not compile becomes a message.
//
// Pushes a validation and an internal-error scope on construction; finish() pops both and
// returns the first error's text. Must be finished on the thread that made it, before any other
// scope is pushed on the device. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/gpu/webgpu_api.h"

class GpuErrorScope {
public:
    GpuErrorScope(WGPUInstance instance, WGPUDevice device);
    GpuErrorScope(const GpuErrorScope&) = delete;
    GpuErrorScope& operator=(const GpuErrorScope&) = delete;
    // Pops the scopes if finish() was not called (its result is then lost).
    ~GpuErrorScope();

    // "WebGPU validation error: <Dawn's message>", or nullopt when nothing went wrong.
    std::optional<std::string> finish();

private:
    WGPUInstance instance_;
    WGPUDevice device_;
    bool open_ = true;
};
