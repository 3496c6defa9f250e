/*
 * Draws the red marker as one loaded pass: the solid-colour full-screen triangle squeezed into a
 * square viewport at the top-left corner.
 */
#include "engine/render/error_marker.h"

#include <algorithm>

#include "engine/gpu/render_pass.h"
#include "engine/render/solid_colour_pipeline.h"

ErrorMarker::ErrorMarker(WGPUDevice device, WGPUTextureFormat format)
    : pipeline_(create_solid_colour_pipeline(device, format, {1.0f, 0.0f, 0.0f, 1.0f},
                                             TargetBlend::Replace, "Error Marker")) {}

void ErrorMarker::encode(WGPUCommandEncoder encoder, const FrameTarget& target) const {
    const GpuRenderPassEncoder pass = begin_loaded_pass(encoder, target.view, "Error Marker Pass");
    // kSide, but never larger than the target: 16 px on a large target, 10 px on a target 10 px
    // tall.
    const auto side = static_cast<float>(std::min({kSide, target.width, target.height}));
    wgpuRenderPassEncoderSetViewport(pass.get(), 0.0f, 0.0f, side, side, 0.0f, 1.0f);
    wgpuRenderPassEncoderSetPipeline(pass.get(), pipeline_.get());
    wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
    wgpuRenderPassEncoderEnd(pass.get());
}
