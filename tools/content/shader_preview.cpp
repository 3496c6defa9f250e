// shader_preview: renders one pass shader on a headless device to a PPM picture, for authoring
// the demo's shaders without running the demo. It uses the demo's own pipeline set-up (PassRig).
//
//   shader_preview SHADER.wgsl OUT.ppm [--size WxH] [--time T] [--effect1 E] [--frames N]
//                  [--fps F] [--input K=FILE.ppm | K=feedback] [--vertex FILE.wgsl]
//
// Inputs are binary PPM files (make one with: convert texture.jpg -depth 8 texture.ppm); an
// input named "feedback" is the shader's own previous frame (two targets, swapped each frame),
// which is how a feedback chain of passes behaves in the demo. With --frames N the shader runs N
// frames ending at --time, 1/F seconds apart. Pictures are limited to 270 lines. #include lines
// are expanded as the demo does, from the assets/shaders/ folder the shader is in (the
// repository's when it is in none).
#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/gpu/headless_gpu.h"
#include "main/base/file_bytes.h"
#include "main/store/shader_includes.h"
#include "pass_rig.h"

namespace {

// The software rasteriser of a machine without a GPU makes larger pictures slow to author with.
constexpr uint32_t kMaxPreviewLines = 270;

std::optional<std::string> read_text_file(const std::string& path) {
    const auto bytes = read_file_bytes(path);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// The folder holding assets/shaders/ for a shader at `path`: the one it is in, or the repository.
std::filesystem::path include_root(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::absolute(path).parent_path();
    for (std::filesystem::path at = folder; at.has_relative_path(); at = at.parent_path()) {
        if (at.filename() == "shaders" && at.parent_path().filename() == "assets") {
            return at.parent_path().parent_path();
        }
    }
    return LUMOX_SOURCE_DIR;
}

// Binary PPM (P6, maxval 255) to RGBA with opaque alpha.
std::optional<RgbaImage> read_ppm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    unsigned width = 0, height = 0, maxval = 0;
    if (!(in >> magic >> width >> height >> maxval) || magic != "P6" || maxval != 255) {
        return std::nullopt;
    }
    in.get();
    std::vector<uint8_t> rgb(std::size_t{width} * height * 3);
    if (!in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()))) {
        return std::nullopt;
    }
    RgbaImage image{width, height, {}};
    image.pixels.reserve(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        image.pixels.insert(image.pixels.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    }
    return image;
}

bool write_ppm(const std::string& path, uint32_t width, uint32_t height,
               const std::vector<uint8_t>& rgb) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    return static_cast<bool>(out);
}

int usage() {
    std::cerr << "usage: shader_preview SHADER.wgsl OUT.ppm [--size WxH] [--time T] [--effect1 E]"
                 " [--frames N] [--fps F] [--input K=FILE.ppm|K=feedback] [--vertex FILE.wgsl]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string shader_path = argv[1];
    const std::string out_path = argv[2];
    uint32_t width = 630, height = 270;
    float time = 4.0f, effect1 = 0.0f, fps = 30.0f;
    int frames = 1;
    std::string vertex_path = std::string(LUMOX_SOURCE_DIR) + "/assets/offscreen.wgsl";
    std::array<std::string, kInputChannels> input_specs;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--size") {
            if (std::sscanf(value.c_str(), "%ux%u", &width, &height) != 2) return usage();
        } else if (flag == "--time") {
            time = std::stof(value);
        } else if (flag == "--effect1") {
            effect1 = std::stof(value);
        } else if (flag == "--frames") {
            frames = std::stoi(value);
        } else if (flag == "--fps") {
            fps = std::stof(value);
        } else if (flag == "--vertex") {
            vertex_path = value;
        } else if (flag == "--input" && value.size() > 2 && value[1] == '=') {
            const int k = value[0] - '0';
            if (k < 0 || k >= static_cast<int>(kInputChannels)) return usage();
            input_specs[static_cast<std::size_t>(k)] = value.substr(2);
        } else {
            return usage();
        }
    }

    if (height > kMaxPreviewLines) {
        std::cerr << "shader_preview renders at most " << kMaxPreviewLines << " lines\n";
        return usage();
    }
    const auto shader = read_text_file(shader_path);
    const auto vertex = read_text_file(vertex_path);
    if (!shader || !vertex) {
        std::cerr << "cannot read " << (shader ? vertex_path : shader_path) << "\n";
        return 1;
    }

    const std::filesystem::path root = include_root(shader_path);
    const ShaderExpansion expansion =
        expand_shader_includes(shader_path, *shader, [&](std::string_view name) {
            return read_text_file((root / std::string(name)).string());
        });
    if (!expansion.shader) {
        std::cerr << expansion.error << "\n";
        return 1;
    }

    HeadlessGpu gpu;
    PassRig rig(gpu, *vertex);
    RigPipeline pass = rig.build_pass(expansion.shader->text, shader_path);
    if (!pass.error.empty()) {
        std::cerr << shader_path << ": " << pass.error << "\n";
        return 1;
    }

    // Channels are bound by name, as a scene binds them: "image<k>" for a picture, the other
    // target's name for feedback, and a name that matches nothing (the dummy texture) for a
    // channel left out below the last one given.
    std::size_t channel_count = 0;
    for (std::size_t k = 0; k < kInputChannels; ++k) {
        if (!input_specs[k].empty()) channel_count = k + 1;
    }
    std::vector<std::string> inputs(channel_count, "unused");
    std::array<bool, kInputChannels> feedback{};
    for (std::size_t k = 0; k < channel_count; ++k) {
        if (input_specs[k].empty()) continue;
        if (input_specs[k] == "feedback") {
            feedback[k] = true;
            continue;
        }
        auto image = read_ppm(input_specs[k]);
        if (!image) {
            std::cerr << "cannot read binary PPM " << input_specs[k] << "\n";
            return 1;
        }
        inputs[k] = "image" + std::to_string(k);
        rig.add_input(inputs[k], rig.upload_image(std::move(*image), inputs[k]).get());
    }

    std::array<GpuTexture, 2> targets = {
        gpu.create_texture(width, height, kRigTargetFormat),
        gpu.create_texture(width, height, kRigTargetFormat)};
    std::array<GpuTextureView, 2> views = {default_view(targets[0].get()),
                                           default_view(targets[1].get())};
    const std::array<std::string, 2> target_names = {"target0", "target1"};
    rig.add_input(target_names[0], views[0].get());
    rig.add_input(target_names[1], views[1].get());
    std::size_t current = 0;
    for (int frame = 0; frame < frames; ++frame) {
        const float t = time - static_cast<float>(frames - 1 - frame) / fps;
        for (std::size_t k = 0; k < channel_count; ++k) {
            if (feedback[k]) inputs[k] = target_names[1 - current];
        }
        const PhaseUniforms uniforms{{static_cast<float>(width), static_cast<float>(height)}, t,
                                     effect1};
        const std::string error =
            rig.draw_pass(pass.pipeline.get(), views[current].get(), uniforms, inputs, 1.0f);
        if (!error.empty()) {
            std::cerr << error << "\n";
            return 1;
        }
        if (frame + 1 < frames) current = 1 - current;
    }
    const auto texels = gpu.read_texture(targets[current].get());
    if (!write_ppm(out_path, width, height, bgra_to_rgb(texels))) {
        std::cerr << "cannot write " << out_path << "\n";
        return 1;
    }
    return 0;
}
