// How every pass of the demo starts: a render pass whose one colour attachment is cleared to
// opaque black and stored, or, for drawing over a picture (text), loaded and stored. Passes
// differ only in what they record between begin and end.
//
// Borrows the encoder and the target view; the returned owner releases the pass encoder, which
// the caller must end first. Main thread only.
#pragma once

#include <string_view>

#include "engine/gpu/gpu_handle.h"

// Begins a render pass labelled `label` whose one attachment, `target`, is cleared to `clear`
// (the demo's passes all use opaque black) and stored. The caller records into it and ends it.
GpuRenderPassEncoder begin_cleared_pass(WGPUCommandEncoder encoder, WGPUTextureView target,
                                        std::string_view label,
                                        WGPUColor clear = WGPUColor{0.0, 0.0, 0.0, 1.0});

// The same with the target's contents kept (load op "load"), for drawing over a finished picture.
GpuRenderPassEncoder begin_loaded_pass(WGPUCommandEncoder encoder, WGPUTextureView target,
                                       std::string_view label);
