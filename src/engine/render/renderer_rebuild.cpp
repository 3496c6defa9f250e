#include "engine/render/renderer_rebuild.h"

#include <cctype>
#include <string_view>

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

// True when `text` at `at` reads ":<digits>:<digits>".
bool is_place(std::string_view text, std::size_t at) {
    const auto digits = [&](std::size_t& i) {
        const std::size_t first = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        return i > first;
    };
    std::size_t i = at;
    if (i >= text.size() || text[i++] != ':' || !digits(i)) return false;
    return i < text.size() && text[i++] == ':' && digits(i);
}

}  // namespace

std::string name_builtin_shader_files(std::string message) {
    for (const auto& [label, file] : kBuiltinShaderFiles) {
        for (std::size_t at = message.find(label); at != std::string::npos;
             at = message.find(label, at)) {
            // Only where the label begins a word and a place follows it.
            const bool starts_word =
                at == 0 || !std::isalnum(static_cast<unsigned char>(message[at - 1]));
            if (starts_word && is_place(message, at + label.size())) {
                message.replace(at, label.size(), file);
                at += file.size();
            } else {
                at += label.size();
            }
        }
    }
    return message;
}

RebuiltRenderer rebuild_renderer(WGPUInstance instance, WGPUDevice device, WGPUQueue queue,
                                 WGPUTextureFormat format, std::uint32_t render_width,
                                 std::uint32_t render_height, const AssetStore& assets,
                                 const SceneConfig& scene, const NamedTargets* kept_buffers,
                                 const RendererReuse* reuse) {
    GpuErrorScope scope(instance, device);
    std::unique_ptr<Renderer> renderer;
    try {
        renderer = std::make_unique<Renderer>(device, queue, format, render_width, render_height,
                                              assets, scene, nullptr, kept_buffers, reuse);
        prepare_overlays(*renderer->text_renderer, renderer->overlays, device, queue,
                         render_width, render_height);
    } catch (const ContentError& error) {
        // The scope is still popped, so nothing this partial build did reaches the handler.
        scope.finish();
        return {nullptr, error.what()};
    }
    if (std::optional<std::string> error = scope.finish()) {
        return {nullptr, name_builtin_shader_files(std::move(*error))};
    }
    return {std::move(renderer), {}};
}
