// The three WGSL programs compiled into the renderer. Each stands in for a shader asset when the
// store has no text under that name, and together they fix the interface any replacement must
// meet (entry points vs_main / fs_main, the bind groups of the pass and copy layouts):
//   FULLSCREEN_TRIANGLE_WGSL  for "assets/offscreen.wgsl": one triangle covering the target;
//   COPY_SHADER_WGSL          for "assets/blitter.wgsl": the letterboxed copy to the window;
//   FRACTAL_SHADER_WGSL       for a missing pass shader when effect.frag.wgsl is missing too.
// Plain constant text, handed unchanged to shader-module creation; nothing is patched at run time.
#pragma once

#include <string_view>

extern const std::string_view FULLSCREEN_TRIANGLE_WGSL;
extern const std::string_view COPY_SHADER_WGSL;
extern const std::string_view FRACTAL_SHADER_WGSL;
