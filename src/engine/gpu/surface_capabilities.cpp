/*
 * Wraps the two instance-level surface calls so that their failures throw Error carrying the
 * instance log's text. Each call first drains the log, then makes the call, then takes only what
 * that call added. SurfaceCapabilities holds the filled struct and frees its arrays in its
 * destructor.
 */
#include "engine/gpu/surface_capabilities.h"

#include "engine/gpu/gpu_device.h"
#include "main/base/error.h"

GpuSurface create_surface(WGPUInstance instance, const WGPUSurfaceDescriptor& descriptor,
                          InstanceLog& log) {
    log.take_errors();  // only what this call reports
    GpuSurface surface{wgpuInstanceCreateSurface(instance, &descriptor)};
    const std::string errors = log.take_errors();
    // A surface that is not null can still be an error surface, so logged text alone also counts
    // as failure.
    if (!surface || !errors.empty()) {
        throw Error(with_reason("Cannot create the GPU surface on the window", errors));
    }
    return surface;
}

SurfaceCapabilities::SurfaceCapabilities(WGPUSurface surface, WGPUAdapter adapter,
                                         InstanceLog& log) {
    log.take_errors();
    if (wgpuSurfaceGetCapabilities(surface, adapter, &capabilities_) != WGPUStatus_Success) {
        throw Error(with_reason("Cannot read the window surface's capabilities for the GPU adapter",
                          log.take_errors()));
    }
}

SurfaceCapabilities::~SurfaceCapabilities() { wgpuSurfaceCapabilitiesFreeMembers(capabilities_); }
