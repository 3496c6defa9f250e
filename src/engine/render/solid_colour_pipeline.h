// What authoring mode draws over the finished frame in the window (the error marker, the error
// panel, the HUD) fills rectangles with one colour: a pipeline whose full-screen triangle the
// viewport or the scissor cuts down to the rectangle. Main thread.
#pragma once

#include <array>
#include <string_view>

#include "engine/gpu/gpu_handle.h"
#include "engine/render/pass_contract.h"

// A full-screen triangle of `rgba` (straight alpha) with `blend`, labelled "<name> Pipeline";
// its shader "<name> Shader".
GpuRenderPipeline create_solid_colour_pipeline(WGPUDevice device, WGPUTextureFormat format,
                                               const std::array<float, 4>& rgba,
                                               TargetBlend blend, std::string_view name);
