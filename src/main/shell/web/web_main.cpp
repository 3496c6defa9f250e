// The program in the browser: the page (page.js) loads it with the link's query as its
// arguments, and it either shows one still (`--still <seconds>`, from `?still=`; page_still.h) or
// builds the Engine on the page's canvas and music clock, the same facade the native shell runs,
// and hands the page a host whose calls reach the exported functions below: a start at each
// gesture, one frame per animation frame, a stop at Escape, a rebuild after a lost device. The
// arguments go through the native parser, whose messages reach the page and the console through
// stdout and stderr; a bad value is reported and ignored, as natively. Every failure ends in
// fatal() (fatal_web.cpp): its message on the page, and nothing more runs.
//
// The set-up waits for the browser (adapter, device, error scopes, the still's read-back) with
// Asyncify: main pauses and resumes there, so what the host keeps lives on the heap. The host's
// program is kept for as long as the page lives, which is the tab's life.
//
// A device the browser takes away while the page plays (sleep and resume, a driver reset) is
// made anew with everything on it while the music plays on: a frame that finds the device lost
// draws nothing and says so, and the page then calls lumox_web_rebuild, which waits for the
// browser as main does (an async ccall, paused by Asyncify).
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/engine.h"
#include "engine/gpu/render_size.h"
#include "main/base/console.h"
#include "main/base/error.h"
#include "main/base/logger.h"
#include "main/music/music_analysis.h"
#include "main/music/music_texels.h"
#include "main/scene/scene.h"
#include "main/shell/command_line.h"
#include "main/shell/fatal.h"
#include "main/shell/web/page_calls.h"
#include "main/shell/web/page_still.h"
#include "main/store/asset_store.h"
#include "asset_packer/pack_asset.h"

namespace {

constexpr std::string_view kStillOption = "--still";
constexpr std::string_view kStillMissing = "Error: '--still' flag provided but no value found.";
constexpr std::string_view kStillInvalid =
    "Error: '--still' expects a number of seconds (0 or more, e.g. 12.5).";

// The page's option beside the native ones: the demo time of the one picture to show. The last
// valid value counts; a rejected one is reported and the page plays instead.
std::optional<double> still_seconds_of(const std::vector<std::string_view>& args) {
    std::optional<double> seconds;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != kStillOption) continue;
        if (i + 1 == args.size()) {
            print_line(kStillMissing, stderr);
        } else if (const auto parsed = parse_start_seconds(args[i + 1])) {
            seconds = parsed;
            ++i;
        } else {
            print_line(kStillInvalid, stderr);
        }
    }
    return seconds;
}

// The compiled-in assets, with those a test put in their place (packed as the build packs them,
// kept here since the store borrows its blobs).
struct PageAssets {
    AssetStore store;
    std::vector<std::vector<std::uint8_t>> replaced;

    PageAssets() {
        insert_embedded_assets(store);
        for (auto& [name, bytes] : page_test_assets()) {
            replaced.push_back(pack_asset(bytes, asset_key()));
            store.insert(name, replaced.back());
            store.insert_line_runs(name, {});  // the packer's line map was the old file's
        }
    }
};

// Chunks of the music analysis (0.37 s of music each at 44.1 kHz, a few ms of wasm) worked ahead
// after each frame: at 60 fps the whole track is analysed within the first 10 s of playing, so a
// later frame or a seek finds its part ready instead of analysing it in place.
constexpr std::size_t kAnalysisChunksPerFrame = 1;

// What lumox_web_frame returns instead of a demo time when the device is lost.
constexpr double kDeviceLost = -1.0;

// What the host's calls reach: the assets, and the Engine that borrows them.
struct PageProgram {
    std::unique_ptr<PageAssets> assets;
    std::unique_ptr<Engine> engine;
    DemoTime start;  // where each start plays from (--start)
    // The canvas size the surface was last configured for (0: configure at the next frame).
    std::uint32_t width_px = 0;
    std::uint32_t height_px = 0;
    // What the tests' hook last read of the "music" input.
    std::array<std::uint16_t, kMusicTexelHalves> music_texels{};
};

void run(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CommandLine command_line = parse_command_line(args);
    for (const ConsoleLine& line : command_line.messages) {
        print_line(line.text, line.stream == ConsoleLine::Stream::out ? stdout : stderr);
    }
    const std::optional<double> still = still_seconds_of(args);
    const RenderSize render_size(command_line.render_height);
    auto assets = std::make_unique<PageAssets>();
    if (still) {
        const StillPicture picture =
            make_page_still(assets->store, render_size, *still, page_stage_done);
        page_show_still(picture.width, picture.height, picture.rgba);
        return;  // the page shows the picture; the device went with the still
    }
    auto program = std::make_unique<PageProgram>();
    program->start = DemoTime{command_line.start_seconds};
    const MusicOptions music{.start = program->start.position(), .seekable = true};
    // The images stay decoded, so a new device after a lost one only uploads them.
    program->engine = Engine::create(FrameWindow{.canvas_selector = "#picture"}, assets->store,
                                     render_size, music,
                                     HostOptions{.stage_done = page_stage_done, .keep_images = true});
    program->assets = std::move(assets);
    page_set_host(program.release());
}

// A failure ends the program with its message on the page.
template <class Work>
auto ending_on_failure(Work&& work) {
    try {
        return work();
    } catch (const Error& error) {
        fatal(error.what());
    }
}

}  // namespace

extern "C" {

// The page's start (a gesture): from --start, with cleared buffers, the music playing. Called
// synchronously from the gesture's handler, so the music's first play is inside it.
EMSCRIPTEN_KEEPALIVE void lumox_web_start(PageProgram* program) {
    ending_on_failure([&] {
        Engine& engine = *program->engine;
        engine.seek(program->start);
        engine.clear_buffers();
        engine.start_music();
    });
}

// The page's stop (Escape): the music pauses.
EMSCRIPTEN_KEEPALIVE void lumox_web_stop(PageProgram* program) {
    ending_on_failure([&] { program->engine->set_paused(true); });
}

// One frame at the clock's time, letterboxed into a canvas of that size in device pixels (the
// surface follows it), then a little of the music analysis worked ahead. Returns the demo time
// drawn, or kDeviceLost when the device is gone (nothing drawn; the page then rebuilds).
EMSCRIPTEN_KEEPALIVE double lumox_web_frame(PageProgram* program, std::uint32_t canvas_width_px,
                                            std::uint32_t canvas_height_px) {
    return ending_on_failure([&] {
        Engine& engine = *program->engine;
        if (engine.device_lost()) return kDeviceLost;
        if (canvas_width_px != program->width_px || canvas_height_px != program->height_px) {
            engine.resize(canvas_width_px, canvas_height_px);
            program->width_px = canvas_width_px;
            program->height_px = canvas_height_px;
        }
        DemoTime drawn;
        try {
            drawn = engine.render();
        } catch (const Error&) {
            // Lost while the frame was made: the page rebuilds as after a loss found first.
            if (engine.device_lost()) return kDeviceLost;
            throw;
        }
        if (MusicAnalysis* analysis = engine.music_analysis()) {
            analysis->analyse_ahead(kAnalysisChunksPerFrame);
        }
        return drawn.seconds;
    });
}

// After a lost device: a new adapter, device, canvas surface, kit and show, their buffers
// cleared as at a start, while the music plays on. Waits for the browser (the page calls it as
// an async ccall); 1 when the demo is back. A failure ends the program with the loss and the
// failure on the page.
EMSCRIPTEN_KEEPALIVE int lumox_web_rebuild(PageProgram* program) {
    const std::string lost = program->engine->lost_message();
    try {
        program->engine->rebuild_device(program->assets->store);
    } catch (const Error& error) {
        fatal(device_loss_failure(
            lost, fmt::format("A new GPU device could not be made: {}", error.what())));
    }
    program->width_px = 0;
    program->height_px = 0;
    return 1;
}

// For the tests: the device goes as in a driver reset.
EMSCRIPTEN_KEEPALIVE void lumox_web_lose_device(PageProgram* program) {
    program->engine->lose_device();
}

// For the tests: the "music" input's texels (rgba16float halves, music_texels.h) at demo time
// `seconds`, as a frame at that time uploads them; null when the scene lists no such input.
EMSCRIPTEN_KEEPALIVE const std::uint16_t* lumox_web_music_texels(PageProgram* program,
                                                                 double seconds) {
    MusicAnalysis* analysis = program->engine->music_analysis();
    if (analysis == nullptr) return nullptr;
    const SceneConfig& scene = program->engine->scene();
    fill_music_texels(*analysis, Tempo{scene.bpm, scene.beat_offset}, seconds,
                      program->music_texels);
    return program->music_texels.data();
}

}  // extern "C"

int main(int argc, char** argv) {
    install_logger();
    ending_on_failure([&] { run(argc, argv); });
    return 0;
}
