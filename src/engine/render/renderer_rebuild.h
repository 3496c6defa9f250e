// Shows built inside the device's error scopes (Show::make within them), so a shader that does
// not compile or a pipeline that does not validate becomes a message, with every WGSL place in it
// named by the file and line that hold it, instead of reaching the uncaptured-error record (which
// names no file). The start-up and the export build theirs so (build_show) and end the program
// with that message; authoring mode's reloads (rebuild_show) keep going. A problem
// with the content (ContentError: a damaged font, a texture name without a file name) becomes a
// message too, and so does an overlay the text renderer cannot draw: every overlay is prepared
// once before a reload's show is handed over, so such a scene is refused here rather than at a
// frame.
//
// It builds on the kit like any show, so only what the cache does not hold is made; a reload
// refuses an image file that changed and no longer decodes. The previous show stays untouched and
// usable whatever happens; after a failure, what the failed build made and nothing else uses is
// dropped from the cache again, so a broken shader is never taken from it later.
// Main thread only; the same borrowing rules as Show.
#pragma once

#include <memory>
#include <string>

#include "engine/render/show.h"

struct RebuiltShow {
    std::unique_ptr<Show> show;  // null when the build reported an error
    std::string error;           // the first error's text otherwise
};

// The show of `scene`, or ContentError with the first GPU error's message, its WGSL places named
// (name_shader_files), or with the show's own content error.
std::unique_ptr<Show> build_show(WGPUInstance instance, RenderKit& kit, const AssetStore& assets,
                                 SceneConfig scene, const RendererBuildOptions& options);

// `music_analysis` as in RendererBuildOptions.
RebuiltShow rebuild_show(WGPUInstance instance, RenderKit& kit, const AssetStore& assets,
                         SceneConfig scene, MusicAnalysis* music_analysis = nullptr);

// A phase shader's message names its file through its module's label ("[ShaderModuleDescriptor
// "broken.wgsl"]") beside the place the compiler gives without a file name (":3:38 error: ...").
// The built-in passes' modules keep their fixed labels ("VS", "Copy Shader"), so a message about
// one of them gets the file its text came from in its places ("assets/offscreen.wgsl:3:38 error"),
// or in front when it has none. Any other message is returned as it is.
std::string name_builtin_shader_files(std::string message);

// The same for a pass shader: the label is the scene's shader name, and each place is mapped
// through the shader's includes to the file that holds the line, with its own line and column
// ("assets/shaders/colour.wgsl:3:31 error: ..."). The shader is expanded again from `assets`,
// which only an error pays for; a compiled-in one, expanded by the packer, through the line runs
// the store keeps for it. Any other message is returned as it is.
std::string name_pass_shader_files(std::string message, const AssetStore& assets,
                                   const SceneConfig& scene);

// Both of the above: what every report of a GPU error from building a show goes through.
std::string name_shader_files(std::string message, const AssetStore& assets,
                              const SceneConfig& scene);
