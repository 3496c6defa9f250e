#include "engine/render/renderer_rebuild.h"

#include <cctype>
#include <string_view>

#include <fmt/format.h>

#include "engine/gpu/gpu_error_scope.h"
#include "engine/text/text_overlays.h"
#include "main/base/content_error.h"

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

}  // namespace

std::string name_builtin_shader_files(std::string message) {
    for (const auto& [label, file] : kBuiltinShaderFiles) {
        if (!mentions_module(message, label)) continue;
        // The compiler leaves the file name out: " :2:5 error: ...", at the start of a line or
        // after a space.
        bool named = false;
        for (std::size_t at = message.find(':'); at != std::string::npos;
             at = message.find(':', at + 1)) {
            const bool alone = at == 0 || message[at - 1] == ' ' || message[at - 1] == '\n';
            if (!alone || place_length(message, at) == 0) continue;
            message.insert(at, file);
            at += file.size();
            named = true;
        }
        if (!named) message = fmt::format("{}: {}", file, message);
        return message;
    }
    return message;
}

RebuiltRenderer rebuild_renderer(WGPUInstance instance, RenderKit& kit, const AssetStore& assets,
                                 const SceneConfig& scene, MusicAnalysis* music_analysis) {
    GpuErrorScope scope(instance, kit.device());
    std::unique_ptr<Renderer> renderer;
    std::string error;
    try {
        renderer = std::make_unique<Renderer>(
            kit, assets, scene,
            RendererBuildOptions{.undecodable_images = UndecodableImage::Refuse,
                                 .music_analysis = music_analysis});
        prepare_overlays(renderer->text_renderer(), renderer->overlays(), kit.device(),
                         kit.queue(), kit.size().width(), kit.size().height());
    } catch (const ContentError& content_error) {
        error = content_error.what();
    }
    // Popped either way, so nothing a partial build did reaches the uncaptured-error handler.
    std::optional<std::string> gpu_error = scope.finish();
    if (error.empty() && gpu_error) error = name_builtin_shader_files(std::move(*gpu_error));
    if (error.empty()) return {std::move(renderer), {}};
    renderer.reset();
    kit.cache().drop_unused();
    return {nullptr, std::move(error)};
}
