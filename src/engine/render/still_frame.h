// One moment of the demo as a fresh start shows it, for pictures that must not depend on what was
// drawn before: the golden frames, the page's still mode (`?still=T`). Feedback phases read
// their buffers' earlier frames, so every buffer target is first cleared to transparent black (as
// a new texture is) and then a fixed run-up of kStillRunUpFrames frames at 60 fps, ending at the
// asked time, is drawn into `target`; the last one stays there.
//
// Each frame is a submission of its own: the renderer writes its uniforms through the queue, and
// writes land before the next submission, not between passes of one. Borrows everything; main
// thread only. GPU failures go to the device's error record, as for any frame.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/gpu/frame_target.h"
#include "engine/gpu/webgpu_api.h"

class Renderer;
struct SceneConfig;

inline constexpr int kStillRunUpFrames = 6;
inline constexpr double kStillFrameSeconds = 1.0 / 60.0;

// Every buffer pass's target of `scene` back to what a new texture holds, in one submission to
// `queue`: a still's first step, and a new start of the playing demo (Engine::clear_buffers).
void clear_buffer_targets(WGPUDevice device, WGPUQueue queue, const Renderer& renderer,
                          const SceneConfig& scene);

// Clears the buffers and draws the run-up ending at `seconds` into `target` (a view in the
// renderer's format at its render size), submitting each frame to `queue`.
void render_still(WGPUDevice device, WGPUQueue queue, Renderer& renderer, const SceneConfig& scene,
                  double seconds, const FrameTarget& target);

// A still's texels as read back from its BGRA target (rows without padding), in RGBA order: what
// pictures on disk and the page's canvas hold.
std::vector<std::uint8_t> rgba_from_bgra(std::vector<std::uint8_t> bgra);
