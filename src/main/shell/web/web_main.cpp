// The program in the browser: the page (page.js) loads it with the link's query as its
// arguments, and it builds the demo on the browser's WebGPU device and either shows one still
// (`--still <seconds>`, from `?still=`) or hands the page a host that draws a frame at each
// animation frame. The arguments go through the native parser, whose messages reach the page and
// the console through stdout and stderr; a bad value is reported and ignored, as natively.
// Every failure ends as its message on the page (page_fail); nothing here ends the process.
//
// The set-up waits for the browser (adapter, device, error scopes, the still's read-back) with
// Asyncify: main pauses and resumes there, so what the host keeps lives on the heap. The host's
// program is kept for as long as the page lives, which is the tab's life.
//
// A device the browser takes away while the page plays (sleep and resume, a driver reset) is
// made anew from a new adapter with everything on it, while the music plays on: a frame that
// finds the device lost draws nothing and says so, and the page then calls lumox_web_rebuild,
// which waits for the browser as main does (an async ccall, paused by Asyncify).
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

#include "engine/gpu/render_size.h"
#include "engine/render/music_inputs.h"
#include "main/base/console.h"
#include "main/base/error.h"
#include "main/base/logger.h"
#include "main/music/music_analysis.h"
#include "main/music/music_texels.h"
#include "main/scene/scene.h"
#include "main/shell/command_line.h"
#include "main/shell/web/page_calls.h"
#include "main/shell/web/web_demo.h"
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

// What the host's calls reach: the assets and the scene read from them once, then the analysis
// and the demo that borrow them, and what a new demo is made from when the device is lost.
struct PageProgram {
    std::unique_ptr<PageAssets> assets;
    SceneConfig scene;
    std::unique_ptr<MusicAnalysis> analysis;  // when the scene lists the "music" input
    RenderSize render_size;
    WebDemo::Output output;
    std::unique_ptr<WebDemo> demo;
    // What the tests' hook last read of the "music" input.
    std::array<std::uint16_t, kMusicTexelHalves> music_texels{};

    void make_demo() {
        demo = std::make_unique<WebDemo>(assets->store, scene, render_size, output,
                                         analysis.get());
    }
};

// What lumox_web_frame tells the page.
enum class FrameResult : int { drawn = 0, device_lost = 1, failed = 2 };

void run(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CommandLine command_line = parse_command_line(args);
    for (const ConsoleLine& line : command_line.messages) {
        print_line(line.text, line.stream == ConsoleLine::Stream::out ? stdout : stderr);
    }
    const std::optional<double> still = still_seconds_of(args);
    const RenderSize render_size(command_line.render_height);

    auto program = std::make_unique<PageProgram>(PageProgram{
        .assets = std::make_unique<PageAssets>(),
        .render_size = render_size,
        .output = {.still = still.has_value(), .canvas_selector = "#picture"},
    });
    const AssetStore& store = program->assets->store;
    program->scene = load_scene(store);
    const SceneConfig& scene = program->scene;
    if (!still) {
        // First, so the page decodes it while the device and the pipelines are made.
        const std::optional<std::vector<std::uint8_t>> music = store.read_bytes(scene.music);
        if (!music) throw Error("Music file not found");
        page_soundtrack(*music);
        // The still keeps the golden frames' inputs, where "music" reads silence.
        std::string error;
        program->analysis = start_music_analysis(store, scene, command_line.start_seconds, error);
        if (!error.empty()) throw Error(error);
    }
    program->make_demo();
    program->demo->wait_idle();
    // Behind the start screen, as natively: the first frames do not analyse their time.
    if (program->analysis) program->analysis->wait_around(command_line.start_seconds);
    page_stages_done();
    if (still) {
        const StillPicture picture = program->demo->still(*still);
        page_show_still(picture.width, picture.height, picture.rgba);
        return;  // the page shows the picture; the device goes with the program
    }
    page_set_host(program.release(), command_line.start_seconds);
}

// A frame's or a start's failure stops the page with its message.
template <class Work>
void reporting_failure(Work&& work) {
    try {
        work();
    } catch (const Error& error) {
        page_fail(error.what());
    }
}

}  // namespace

extern "C" {

// The page's host (page_calls.cpp): a new start from cleared buffers, and one frame.
EMSCRIPTEN_KEEPALIVE void lumox_web_restart(PageProgram* program) {
    reporting_failure([&] { program->demo->clear_buffers(); });
}

// A FrameResult: device_lost draws nothing (the page then rebuilds), failed has shown its
// message.
EMSCRIPTEN_KEEPALIVE int lumox_web_frame(PageProgram* program, double demo_seconds,
                                         std::uint32_t canvas_width_px,
                                         std::uint32_t canvas_height_px) {
    FrameResult result = FrameResult::failed;
    reporting_failure([&] {
        if (program->demo->device_lost()) {
            result = FrameResult::device_lost;
            return;
        }
        program->demo->frame(demo_seconds, canvas_width_px, canvas_height_px);
        if (program->analysis) program->analysis->analyse_ahead(kAnalysisChunksPerFrame);
        result = FrameResult::drawn;
    });
    return static_cast<int>(result);
}

// After a lost device: a new adapter, device, canvas surface, kit and show, their buffers
// cleared as at a start. Waits for the browser (the page calls it as an async ccall); 1 when
// the demo is back, 0 when it failed, with the loss and the failure on the page.
EMSCRIPTEN_KEEPALIVE int lumox_web_rebuild(PageProgram* program) {
    std::string lost = program->demo->device_lost_message();
    while (!lost.empty() && lost.back() == '.') lost.pop_back();  // the browser's ends in one
    try {
        program->demo.reset();  // the old device's objects go first, the canvas unconfigured
        program->make_demo();
        program->demo->clear_buffers();
        return 1;
    } catch (const Error& error) {
        page_fail(fmt::format("{}. A new GPU device could not be made: {}", lost, error.what()));
        return 0;
    }
}

// For the tests: the device goes as in a driver reset.
EMSCRIPTEN_KEEPALIVE void lumox_web_lose_device(PageProgram* program) {
    program->demo->lose_device();
}

// For the tests: the "music" input's texels (rgba16float halves, music_texels.h) at demo time
// `seconds`, as a frame at that time uploads them; null when the scene lists no such input.
EMSCRIPTEN_KEEPALIVE const std::uint16_t* lumox_web_music_texels(PageProgram* program,
                                                                 double seconds) {
    if (!program->analysis) return nullptr;
    const Tempo tempo{program->scene.bpm, program->scene.beat_offset};
    fill_music_texels(*program->analysis, tempo, seconds, program->music_texels);
    return program->music_texels.data();
}

}  // extern "C"

int main(int argc, char** argv) {
    install_logger();
    reporting_failure([&] { run(argc, argv); });
    return 0;
}
