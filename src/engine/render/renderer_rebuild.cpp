#include "engine/render/renderer_rebuild.h"

#include <cctype>
#include <cstdint>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "engine/gpu/gpu_error_scope.h"
#include "engine/render/phases.h"
#include "engine/text/text_overlays.h"
#include "main/base/content_error.h"
#include "main/store/asset_store.h"

namespace {

struct BuiltinShaderFile {
    std::string_view label;
    std::string_view file;
};
constexpr BuiltinShaderFile kBuiltinShaderFiles[] = {
    {"VS", "assets/offscreen.wgsl"},
    {"Copy Shader", "assets/blitter.wgsl"},
};

// The length of ":<digits>:<digits>" at `at` in `text`, or 0 when there is none.
std::size_t place_length(std::string_view text, std::size_t at) {
    const auto digits = [&](std::size_t& i) {
        const std::size_t first = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        return i > first;
    };
    std::size_t i = at;
    if (i >= text.size() || text[i++] != ':' || !digits(i)) return 0;
    if (i >= text.size() || text[i++] != ':' || !digits(i)) return 0;
    return i - at;
}

// Dawn quotes labels in its messages, sometimes twice (""VS"").
bool mentions_module(std::string_view message, std::string_view label) {
    const std::string quoted = fmt::format("ShaderModule \"{}\"", label);
    const std::string descriptor = fmt::format("ShaderModuleDescriptor \"\"{}\"\"", label);
    const std::string descriptor_once = fmt::format("ShaderModuleDescriptor \"{}\"", label);
    return message.find(quoted) != std::string_view::npos ||
           message.find(descriptor) != std::string_view::npos ||
           message.find(descriptor_once) != std::string_view::npos;
}

// Each place the compiler gave without a file name (" :2:5 error: ...", at the start of a line
// or after a space) replaced by what `name_place` makes of its line and column; false when
// there was none.
template <class NamePlace>
bool name_places(std::string& message, const NamePlace& name_place) {
    bool named = false;
    for (std::size_t at = message.find(':'); at != std::string::npos;
         at = message.find(':', at + 1)) {
        const bool alone = at == 0 || message[at - 1] == ' ' || message[at - 1] == '\n';
        const std::size_t length = place_length(message, at);
        if (!alone || length == 0) continue;
        const std::string_view place(message.data() + at + 1, length - 1);
        const std::size_t colon = place.find(':');
        const auto number = [](std::string_view digits) {
            std::uint32_t value = 0;
            for (const char c : digits) value = value * 10 + static_cast<std::uint32_t>(c - '0');
            return value;
        };
        const std::string named_place =
            name_place(number(place.substr(0, colon)), number(place.substr(colon + 1)));
        message.replace(at, length, named_place);
        at += named_place.size() - 1;
        named = true;
    }
    return named;
}

}  // namespace

std::string name_builtin_shader_files(std::string message) {
    for (const BuiltinShaderFile& builtin : kBuiltinShaderFiles) {
        if (!mentions_module(message, builtin.label)) continue;
        const bool named = name_places(message, [&](std::uint32_t line, std::uint32_t column) {
            return fmt::format("{}:{}:{}", builtin.file, line, column);
        });
        if (!named) message = fmt::format("{}: {}", builtin.file, message);
        return message;
    }
    return message;
}

std::string name_pass_shader_files(std::string message, const AssetStore& assets,
                                   const SceneConfig& scene) {
    for (const PhaseDef& phase : scene.phases) {
        for (const PassDef& pass : phase.passes) {
            if (!mentions_module(message, pass.shader)) continue;
            std::optional<ShaderExpansion> expansion = expand_pass_shader(assets, pass.shader);
            if (!expansion || !expansion->shader) return message;
            ExpandedShader& shader = *expansion->shader;
            // A compiled-in shader's includes were expanded by the packer, which kept the map.
            shader.take_line_runs(assets.line_runs(shader.files.front()));
            name_places(message, [&](std::uint32_t line, std::uint32_t column) {
                const ShaderFilePlace place = shader.place_of(line, column);
                return fmt::format("{}:{}:{}", place.file, place.line, place.column);
            });
            return message;
        }
    }
    return message;
}

std::string name_shader_files(std::string message, const AssetStore& assets,
                              const SceneConfig& scene) {
    return name_pass_shader_files(name_builtin_shader_files(std::move(message)), assets, scene);
}

namespace {

// Throws the first GPU error of `scope` as ContentError with its shader places named, after the
// show was built (so its scene says which files the shaders came from). A ContentError of the
// build itself goes through as it is; the scope is popped on the way, so nothing a partial build
// did reaches the uncaptured-error record.
void throw_scope_error(GpuErrorScope& scope, const AssetStore& assets, const Show& show) {
    if (std::optional<std::string> gpu_error = scope.finish()) {
        throw ContentError(name_shader_files(std::move(*gpu_error), assets, show.scene()));
    }
}

}  // namespace

std::unique_ptr<Show> build_show(WGPUInstance instance, RenderKit& kit, const AssetStore& assets,
                                 SceneConfig scene, const RendererBuildOptions& options) {
    GpuErrorScope scope(instance, kit.device());
    std::unique_ptr<Show> show = Show::make(kit, assets, std::move(scene), options);
    throw_scope_error(scope, assets, *show);
    return show;
}

RebuiltShow rebuild_show(WGPUInstance instance, RenderKit& kit, const AssetStore& assets,
                         SceneConfig scene, MusicAnalysis* music_analysis) {
    std::unique_ptr<Show> show;
    std::string error;
    try {
        GpuErrorScope scope(instance, kit.device());
        show = Show::make(kit, assets, std::move(scene),
                          RendererBuildOptions{.undecodable_images = UndecodableImage::Refuse,
                                               .music_analysis = music_analysis});
        const Renderer& renderer = show->renderer();
        prepare_overlays(renderer.text_renderer(), renderer.overlays(), kit.device(), kit.queue(),
                         kit.size());
        throw_scope_error(scope, assets, *show);
    } catch (const ContentError& content_error) {
        error = content_error.what();
    }
    if (error.empty()) return {std::move(show), {}};
    show.reset();
    kit.cache().drop_unused();
    return {nullptr, std::move(error)};
}
