// Renderer: one scene made drawable on a RenderKit, and the code that encodes one frame for a
// demo time into a target the caller chooses. A Show (show.h) makes it and owns it with its
// scene. It knows nothing of windows or clocks: the Engine
// reads the music and hands over its surface texture; tests, benchmarks and video export pass an
// offscreen texture and any time they like.
//
// It is the light, per-scene part of the renderer: the named-target table, the phase uniform
// buffer, the phases with their input bind groups, the main target, the copy uniforms and bind
// group, and its copy of the overlays. Everything made from the assets (images, "VS", the pass
// and copy pipelines, the text renderer, the buffer targets) comes from the kit's content cache,
// which makes what it does not hold yet; the renderer holds the entries it uses, so an authoring
// reload that builds a new Renderer on the same kit makes again only what changed, and the
// buffers keep their pictures. Construction runs the scene's share of the set-up in order: the
// images, buffer targets, the phase uniform buffer, "VS", the phases, the main target, the copy
// path, the fonts and the text renderer, the overlays, then a warm-up draw of every pipeline the
// cache made for it. A scene whose passes list the reserved inputs "music" or "tracks" also gets
// their textures (music_inputs.h), rewritten for the demo time before every frame with a phase.
// At start-up the images' reading and decoding may already be under way (PreparedTextures, set
// going before the device existed); the renderer then only waits for their chains and uploads
// them, and without one it does all of it in place.
//
// The kit is borrowed and must outlive the renderer; the scene, whose post-processing curve every
// frame reads, is the show's. Every GPU failure goes to the device's error record (thrown by the
// caller's next check). A problem with the content (fonts, texture names) is thrown as ContentError. Main thread
// only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gpu/frame_target.h"
#include "engine/gpu/gpu_handle.h"
#include "engine/gpu/named_targets.h"
#include "engine/render/phases.h"
#include "engine/render/render_kit.h"
#include "engine/timeline/phase_selection.h"
#include "engine/timeline/post_effects.h"
#include "main/scene/scene.h"

class AssetStore;
class MusicAnalysis;
class MusicInputs;
class PreparedTextures;

// Wall time of the renderer's set-up stages, for the start-up log.
struct RendererSetupTimings {
    // The images: with prepared images, waiting for what their workers have not finished yet
    // and the uploads.
    double textures_ms = 0.0;
    double pipelines_ms = 0.0;  // buffer targets to copy path
    double text_ms = 0.0;       // the fonts and the text renderer
    double warm_up_ms = 0.0;    // recording and submitting; the GPU finishes it later
};

// The optional parts of a renderer's construction; all null builds from the assets alone.
struct RendererBuildOptions {
    RendererSetupTimings* timings = nullptr;  // receives the stage times
    // Made from the same assets beforehand; serves every image.
    PreparedTextures* prepared_images = nullptr;
    // An authoring reload's rule for an image file that changed and no longer decodes.
    UndecodableImage undecodable_images = UndecodableImage::Skip;
    // The soundtrack's analysis, for a scene whose passes list the "music" input (without one
    // that name stays an ordinary input); borrowed, it must outlive the renderer.
    MusicAnalysis* music_analysis = nullptr;
    // Told the name of each set-up stage as it ends: "images", "pipelines", "fonts" (the page's
    // progress bar follows them); may be empty.
    std::function<void(std::string_view stage)> stage_done = {};
};

// What the offscreen part of a frame decided, for its copy step.
struct FramePlan {
    float demo_time = 0.0f;
    std::optional<ActivePhase> active;  // nothing: the black frame
    PostEffects effects;
};

class Renderer {
public:
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The whole frame for `demo_time` into `target` (a view in the kit's colour format,
    // `target_width` x `target_height`): the black "Clear Pass" when no phase is active,
    // otherwise the passes, the visible overlays, the copy uniforms and the "Copy Pass".
    void encode_frame(WGPUCommandEncoder encoder, float demo_time, const FrameTarget& target);

    // The same frame in three steps, so a window can acquire its texture only after the offscreen
    // work is recorded. Step 1: select the phase; if one is active, write the phase uniforms and
    // record its passes (and the text). Nothing is written or recorded on the black path.
    FramePlan encode_offscreen(WGPUCommandEncoder encoder, float demo_time);
    // Step 2 (active phase only): the copy uniforms for a target of this size.
    void write_copy_uniforms(const FramePlan& plan, const FrameTarget& target);
    // Step 3: the "Copy Pass" into `target`, or the "Clear Pass" when no phase is active.
    void encode_final_pass(WGPUCommandEncoder encoder, const FramePlan& plan,
                           WGPUTextureView target) const;

    // The view a pass with this target name renders into: "main" and unknown names mean the main
    // target.
    WGPUTextureView target_view(std::string_view name) const;
    // Images by file name and buffer targets by pass id, as the passes' inputs were bound.
    const NamedTargets& named_targets() const { return named_targets_; }

    RenderSize size() const { return kit_.size(); }
    WGPUTextureFormat format() const { return kit_.format(); }
    std::span<const Phase> phases() const { return phases_; }
    // Never null; shared through the kit's cache with later renderers made with the same fonts.
    TextRenderer& text_renderer() const { return *text_entry_->renderer; }
    std::span<const TextOverlayDef> overlays() const { return overlays_; }
    // Authoring mode, after an overlay could not be drawn: the frames go on without overlays.
    void drop_overlays() { overlays_.clear(); }
    // For tests: the phase and copy uniform buffers as they stand.
    WGPUBuffer uniform_buffer() const { return uniform_buffer_.get(); }
    WGPUBuffer copy_uniform_buffer() const { return copy_uniform_buffer_.get(); }

private:
    // Made by Show::make alone, on the show's own scene.
    friend class Show;
    Renderer(RenderKit& kit, const AssetStore& assets, const SceneConfig& scene,
             const RendererBuildOptions& options);

    void enter_music_inputs(const SceneConfig& scene, MusicAnalysis* analysis);
    void warm_up();

    RenderKit& kit_;
    const SceneConfig& scene_;
    CacheHolds holds_;  // the cache entries this scene uses: first, so they outlive the rest
    NamedTargets named_targets_;
    GpuBuffer uniform_buffer_;
    std::vector<Phase> phases_;
    GpuTextureView main_target_view_;
    GpuBuffer copy_uniform_buffer_;
    GpuBindGroup copy_bind_group_;
    CachedPipeline* copy_pipeline_ = nullptr;     // held in holds_
    CachedTextRenderer* text_entry_ = nullptr;    // held in holds_
    std::vector<TextOverlayDef> overlays_;
    // The "music" and "tracks" inputs, for a scene that lists either.
    std::unique_ptr<MusicInputs> music_inputs_;
};
