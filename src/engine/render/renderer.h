// Renderer: every GPU object the demo draws with, built once from a device, its queue, the colour
// format, the render size, the asset store and the scene, and the code that encodes one frame for
// a demo time into a target the caller chooses. It knows nothing of windows or clocks: the Engine
// reads the music and hands over its surface texture; tests, benchmarks and video export pass an
// offscreen texture and any time they like.
//
// Construction runs the renderer's share of the Engine's set-up in order: samplers, dummy texture,
// named targets with the images, buffer targets, the two pass layouts, the phase uniform buffer,
// the "VS" module, the phases, the main target, the copy path, the fonts and the text renderer
// with the renderer's copy of the overlays, then a warm-up draw of every pipeline. Objects that
// are not kept (samplers, dummy texture, texture layout, modules, pipeline layouts, textures
// behind views) are released when it returns; what refers to them keeps them.
// At start-up the images' reading and decoding may already be under way (PreparedTextures, set
// going before the device existed); the renderer then only waits for their chains and uploads
// them, and without one it does all of it in place.
// Built for an authoring reload (RendererReuse), each step takes over what the previous renderer
// made from unchanged files and builds only the rest, through the same functions; only what it
// built itself gets a warm-up draw.
// The device and queue are borrowed and must outlive the renderer; so must the scene, whose
// post-processing curve every frame reads.
//
// Every GPU failure goes to the device's error handling (fatal in the demo). A problem with the
// content (fonts, texture names) is thrown as ContentError. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <optional>
#include <vector>

#include "engine/gpu/gpu_handle.h"
#include "engine/render/named_targets.h"
#include "engine/render/phases.h"
#include "engine/text/text_renderer.h"
#include "engine/timeline/phase_selection.h"
#include "engine/timeline/post_effects.h"
#include "main/scene/scene.h"

class AssetStore;
class PreparedTextures;

// Wall time of the renderer's set-up stages, for the start-up log.
struct RendererSetupTimings {
    // Shared objects (samplers, dummy) and the images: with prepared images, waiting for what
    // their workers have not finished yet and the uploads.
    double textures_ms = 0.0;
    double pipelines_ms = 0.0;  // buffer targets to copy path
    double text_ms = 0.0;       // the fonts and the text renderer
    double warm_up_ms = 0.0;    // recording and submitting; the GPU finishes it later
};

class Renderer;

// What a renderer built for an authoring reload may take over from the one it replaces (same
// device, colour format and render size): the image textures whose files are not in `changed`,
// the text renderer when neither font file is, and every pipeline whose shader texts did not
// change (compared as text, so a scene edit keeps its passes' pipelines too).
struct RendererReuse {
    const Renderer* previous = nullptr;
    // Asset names ("assets/textures/a.png", "assets/square.otf") whose files changed since
    // `previous` was built.
    std::span<const std::string> changed;
};

// The optional parts of a renderer's construction; all null builds everything from the assets.
struct RendererBuildOptions {
    RendererSetupTimings* timings = nullptr;    // receives the stage times
    const NamedTargets* kept_buffers = nullptr;  // see create_buffer_targets
    const RendererReuse* reuse = nullptr;        // an authoring reload's take-overs
    // Made from the same assets beforehand; serves every image (nothing of `reuse` is taken for
    // them).
    PreparedTextures* prepared_images = nullptr;
};

// What the offscreen part of a frame decided, for its copy step.
struct FramePlan {
    float demo_time = 0.0f;
    std::optional<ActivePhase> active;  // nothing: the black frame
    PostEffects effects;
};

class Renderer {
public:
    Renderer(WGPUDevice device, WGPUQueue queue, WGPUTextureFormat format,
             std::uint32_t render_width, std::uint32_t render_height, const AssetStore& assets,
             const SceneConfig& scene, const RendererBuildOptions& options = {});

    // This renderer's buffer targets for `scene`'s buffer passes (a reference each), to hand
    // to the next renderer built at the same size: see create_buffer_targets.
    NamedTargets buffer_targets(const SceneConfig& scene) const;

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The whole frame for `demo_time` into `target` (a view in the renderer's colour format,
    // `target_width` x `target_height`): the black "Clear Pass" when no phase is active,
    // otherwise the passes, the visible overlays, the copy uniforms and the "Copy Pass".
    void encode_frame(WGPUCommandEncoder encoder, float demo_time, WGPUTextureView target,
                      std::uint32_t target_width, std::uint32_t target_height);

    // The same frame in three steps, so a window can acquire its texture only after the offscreen
    // work is recorded. Step 1: select the phase; if one is active, write the phase uniforms and
    // record its passes (and the text). Nothing is written or recorded on the black path.
    FramePlan encode_offscreen(WGPUCommandEncoder encoder, float demo_time);
    // Step 2 (active phase only): the copy uniforms for a target of this size.
    void write_copy_uniforms(const FramePlan& plan, std::uint32_t target_width,
                             std::uint32_t target_height);
    // Step 3: the "Copy Pass" into `target`, or the "Clear Pass" when no phase is active.
    void encode_final_pass(WGPUCommandEncoder encoder, const FramePlan& plan,
                           WGPUTextureView target) const;

    // The view a pass with this target name renders into: "main" and unknown names mean the main
    // target.
    WGPUTextureView target_view(std::string_view name) const;

    WGPUTextureFormat format() const { return format_; }

    const std::uint32_t render_width;
    const std::uint32_t render_height;
    NamedTargets named_targets;
    GpuBindGroupLayout uniform_layout;
    GpuBuffer uniform_buffer;
    std::vector<Phase> phases;
    GpuTextureView main_target_view;
    GpuBuffer copy_uniform_buffer;
    GpuBindGroup copy_bind_group;
    GpuRenderPipeline copy_pipeline;
    // Never null once the constructor returns. It owns the two fonts; shared with the renderer
    // of the next authoring reload when the fonts did not change (its glyph cache stays warm).
    std::shared_ptr<TextRenderer> text_renderer;
    // The renderer's own copy of the scene's overlays, in file order.
    std::vector<TextOverlayDef> overlays;

private:
    // For the next reload's RendererReuse: the image views by asset name, the pass pipelines by
    // key, and the texts the "VS" module and the copy pipeline were made from.
    NamedTargets images_;
    PassPipelines pass_pipelines_;
    std::string vertex_text_;
    std::string copy_text_;

    WGPUDevice device_;
    WGPUQueue queue_;
    WGPUTextureFormat format_;
    const SceneConfig& scene_;
};
