#include "main/shell/web/page_calls.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <fmt/format.h>

namespace {

// clang-format off
EM_JS(void, js_stage_done, (const char* stage, int length), {
    lumox.progress(UTF8ToString(stage, length), 1);
});

EM_JS(void, js_show_still, (int width, int height, const std::uint8_t* rgba, int bytes), {
    lumox.showStill(width, height, HEAPU8.slice(rgba, rgba + bytes));
});

// The page reads the canvas's size in device pixels each frame, as the surface follows it; the
// program's clock gives the frame's time, which frame() returns. A frame on a lost device draws
// nothing (null: web_main.cpp's kDeviceLost); rebuild() makes the device anew, waiting for the
// browser through Asyncify, so no other call may enter the program until it is done: the page
// draws no frame meanwhile, and a start waits for it. start() plays the music inside the
// gesture's call (the browser lets sound start only then) and resolves once it plays.
EM_JS(void, js_set_host, (void* program), {
    const canvas = document.getElementById('picture');
    let rebuilding = null;
    lumox.setHost({
        start() {
            if (rebuilding) return rebuilding.then(() => this.start());
            lumox.musicStarted = null;
            Module._lumox_web_start(program);
            return lumox.musicStarted || Promise.resolve();
        },
        frame(performanceMs) {
            const demoSeconds = Module._lumox_web_frame(program, canvas.width, canvas.height);
            return demoSeconds < 0 ? null : demoSeconds;
        },
        rebuild() {
            rebuilding = Module.ccall('lumox_web_rebuild', 'number', ['number'], [program],
                                      {async: true})
                .then((made) => { rebuilding = null; return made === 1; });
            return rebuilding;
        },
        stop() { Module._lumox_web_stop(program); },
        // For the tests: the "music" input at a demo time, 512 x 2 texels of four halves each.
        musicTexels(seconds) {
            const at = Module._lumox_web_music_texels(program, seconds);
            return at ? Array.from(HEAPU16.subarray(at >> 1, (at >> 1) + 4096)) : null;
        },
        loseDevice() { Module._lumox_web_lose_device(program); },
    });
});

EM_JS(int, js_test_loses_still_device, (), {
    if (!(Module.lumoxTestStillLosses > 0)) return 0;
    Module.lumoxTestStillLosses -= 1;
    return 1;
});

// (No destructuring here: emscripten 3.1.6's JS optimiser mangles it in a for-of.)
// Each asset as its name's and its bytes' length (32 bits, little-endian) and the two in UTF-8,
// in one block from malloc that the caller frees; null when there are none.
EM_JS(std::uint8_t*, js_take_test_assets, (std::uint32_t* block_bytes), {
    const assets = Module.lumoxTestAssets;
    if (!assets) return 0;
    const encoder = new TextEncoder();
    const parts = [];
    for (const name of Object.keys(assets)) {
        const content = assets[name];
        parts.push(encoder.encode(name));
        parts.push(typeof content === 'string' ? encoder.encode(content) : new Uint8Array(content));
    }
    const size = parts.reduce((sum, part) => sum + 4 + part.length, 0);
    const block = _malloc(Math.max(size, 1));
    let at = block;
    // The lengths land at any byte offset, so they are written byte by byte.
    for (const part of parts) {
        for (let i = 0; i < 4; ++i) HEAPU8[at + i] = (part.length >>> (8 * i)) & 0xff;
        HEAPU8.set(part, at + 4);
        at += 4 + part.length;
    }
    HEAPU32[block_bytes >> 2] = size;
    return block;
});
// clang-format on

std::uint32_t read_u32(const std::uint8_t* at) {
    std::uint32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

void page_stage_done(std::string_view stage) {
    js_stage_done(stage.data(), static_cast<int>(stage.size()));
}

void page_show_still(std::uint32_t width, std::uint32_t height,
                     std::span<const std::uint8_t> rgba) {
    js_show_still(static_cast<int>(width), static_cast<int>(height), rgba.data(),
                  static_cast<int>(rgba.size()));
}

void page_set_host(void* program) { js_set_host(program); }

std::string device_loss_failure(std::string lost, std::string_view what_failed) {
    while (!lost.empty() && lost.back() == '.') lost.pop_back();
    return fmt::format("{}. {}", lost, what_failed);
}

bool page_test_loses_still_device() { return js_test_loses_still_device() != 0; }

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> page_test_assets() {
    std::uint32_t size = 0;
    std::uint8_t* block = js_take_test_assets(&size);
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> assets;
    if (block == nullptr) return assets;
    // Written by js_take_test_assets just now: the lengths fit the block.
    for (std::uint32_t at = 0; at < size;) {
        const std::uint32_t name_bytes = read_u32(block + at);
        std::string name(reinterpret_cast<const char*>(block + at + 4), name_bytes);
        at += 4 + name_bytes;
        const std::uint32_t content_bytes = read_u32(block + at);
        const std::uint8_t* content = block + at + 4;
        assets.emplace_back(std::move(name),
                            std::vector<std::uint8_t>(content, content + content_bytes));
        at += 4 + content_bytes;
    }
    std::free(block);
    return assets;
}
