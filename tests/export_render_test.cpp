// Export and the contact sheet with the demo's real renderer on lavapipe: the shipped scene and
// assets at a small render height, short ranges, files read back and compared with frames drawn
// directly by the renderer at the same times.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <stb_image.h>

#include "engine/gpu/headless_gpu.h"
#include "engine/render/renderer.h"
#include "export/contact_sheet.h"
#include "export/export_command.h"
#include "export/gpu_frame_source.h"
#include "main/music/sound_decoder.h"
#include "main/scene/scene.h"
#include "main/store/asset_store.h"
#include "support/decoded_video.h"
#include "support/run_process.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

// Also passed as "--res" to the program in the signal test, so the in-process and the command-line
// exports draw the same size.
constexpr std::uint32_t kHeight = 54;  // 126 x 54 frames: small, and even for yuv420p

// Flushes and rewinds first, so text written through the same stream is read back from its start;
// the stream must be open for reading too, as a tmpfile is.
std::string read_all(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
    return text;
}

// The assets, scene and frame source are static, built once for the whole suite and shared by
// every test in it; only the scratch folder is made fresh for each test.
class ExportRenderTest : public ::testing::Test {
protected:
    // Order matters: the scene is loaded from the assets, and the source is built from both.
    static void SetUpTestSuite() {
        assets_ = std::make_unique<AssetStore>();
        insert_embedded_assets(*assets_);
        scene_ = std::make_unique<SceneConfig>(load_scene(*assets_));
        source_ = std::make_unique<GpuFrameSource>(RenderSize(kHeight), *assets_, *scene_);
    }
    // Resets in the reverse order of SetUpTestSuite, so nothing built from the assets or scene
    // outlives them.
    static void TearDownTestSuite() {
        source_.reset();
        scene_.reset();
        assets_.reset();
    }

    // The frame for `t` drawn straight by the renderer into a fresh target and read back (BGRA),
    // without the export's slots and buffers.
    static std::vector<std::uint8_t> direct_frame(double t) {
        // Uses the same GPU and renderer as the export, so any mismatch comes from the export path
        // and not from a second renderer.
        HeadlessGpu& gpu = source_->gpu();
        Renderer& renderer = source_->renderer();
        // A new texture at the renderer's own size and format, so nothing left by an earlier frame
        // can show through.
        const GpuTexture target = gpu.create_texture(renderer.size().width(), renderer.size().height(),
                                                     renderer.format());
        const GpuTextureView view{wgpuTextureCreateView(target.get(), nullptr)};
        GpuCommandEncoder encoder = gpu.create_encoder("Direct Frame");
        // The time goes to the renderer as a float.
        renderer.encode_frame(encoder.get(), static_cast<float>(t),
                              {view.get(), renderer.size().width(), renderer.size().height()});
        // Submitted before the read, so the read returns the finished frame.
        gpu.submit(std::move(encoder));
        return gpu.read_texture(target.get());
    }

    // Opens a new decoder on each call, so each export reads the soundtrack from its own decoder.
    static std::unique_ptr<Sound> music() {
        SoundDecoder::Opened opened = SoundDecoder::open(*assets_->read_bytes(scene_->music));
        EXPECT_TRUE(opened.decoder) << opened.error;
        return std::move(opened.decoder);
    }

    // The middle of the phase with this name.
    static double middle_of(const std::string& name) {
        // Returns at the first phase with that name; a phase starting at 40 s and lasting 10 s
        // gives 45 s.
        for (const PhaseDef& phase : scene_->phases) {
            if (phase.name == name) return phase.start + phase.duration / 2.0;
        }
        // ADD_FAILURE marks the test failed but lets it go on, so 0.0 is still returned.
        ADD_FAILURE() << "no phase " << name;
        return 0.0;
    }

    // Runs one export through the shared source into scratch tmpfile streams, copying the error
    // stream into err only when err is given; returns the export's status.
    int export_range(const fs::path& target, ExportKind kind, std::uint32_t fps, double from,
                     double to, std::string* err = nullptr) {
        ExportRequest request;
        request.target = target.string();
        request.kind = kind;
        request.fps = fps;
        request.from_seconds = from;
        request.to_seconds = to;
        std::FILE* out = std::tmpfile();
        std::FILE* errors = std::tmpfile();
        std::unique_ptr<Sound> sound = music();
        // The demo's end, taken from the scene, is passed alongside the requested range.
        const int status = run_export(request, *source_, *sound, demo_end_seconds(*scene_),
                                      ExportConsole{out, errors, false});
        if (err != nullptr) *err = read_all(errors);
        std::fclose(out);
        std::fclose(errors);
        return status;
    }

    static inline std::unique_ptr<AssetStore> assets_;
    static inline std::unique_ptr<SceneConfig> scene_;
    static inline std::unique_ptr<GpuFrameSource> source_;
    TempFolder folder_;
};

TEST_F(ExportRenderTest, VideoHoldsTheRendererFramesAtExactTimesWithTheSoundtrack) {
    constexpr std::uint32_t kFps = 12;
    // Two seconds across a moving, fully faded-in phase.
    const double from = std::round(middle_of("attractor")) - 1.0;
    const fs::path target = folder_.path() / "range.mp4";
    ASSERT_EQ(export_range(target, ExportKind::mp4, kFps, from, from + 2.0), 0);

    const DecodedVideo video = read_video(target);
    EXPECT_EQ(video.streams, 2);
    // Width is checked against the source's format, since only the height is set here.
    EXPECT_EQ(video.width, static_cast<int>(source_->format().width));
    EXPECT_EQ(video.height, static_cast<int>(kHeight));
    // 2 s at 12 fps is 24 frames.
    ASSERT_EQ(video.frames.size(), 2u * kFps);
    ASSERT_GT(video.audio_rate, 0);
    // The soundtrack may be off from 2 s by at most 1024 samples at the file's rate.
    EXPECT_NEAR(static_cast<double>(video.audio.size()) / video.audio_rate, 2.0,
                1024.0 / video.audio_rate);

    const FrameFormat format = source_->format();
    // The first frame, one inside the range and the last (index 23).
    for (const std::size_t k : {std::size_t{0}, std::size_t{7}, std::size_t{2 * kFps - 1}}) {
        SCOPED_TRACE(testing::Message() << "frame " << k);
        // The demo time of output frame k: with from = 46, llround(552) + 7 = 559, so frame 7 is
        // at 559 / 12 ≈ 46.58 s.
        const double t = static_cast<double>(std::llround(from * kFps) + static_cast<long long>(k)) / kFps;
        const std::vector<std::uint8_t> expected = direct_frame(t);
        const double difference =
            mean_difference(video.frames[k], video.width, expected, format,
                            static_cast<int>(format.width), static_cast<int>(format.height));
        // A bound of 6.0 leaves room for the video's lossy encoding.
        EXPECT_LT(difference, 6.0);
        // A neighbouring frame differs more: the match is frame-exact, not just similar.
        const std::vector<std::uint8_t> later = direct_frame(t + 0.5);
        // The frame half a second later must be further from the file's frame than the matching
        // one is.
        EXPECT_GT(mean_difference(video.frames[k], video.width, later, format,
                                  static_cast<int>(format.width), static_cast<int>(format.height)),
                  difference);
    }
}

TEST_F(ExportRenderTest, PngFramesAreTheRendererFramesExactly) {
    constexpr std::uint32_t kFps = 8;
    // Half a second from a whole second at 8 fps: exactly 4 frames.
    const double from = std::round(middle_of("ink"));
    const fs::path folder = folder_.path() / "frames/";
    ASSERT_EQ(export_range(folder, ExportKind::png_sequence, kFps, from, from + 0.5), 0);

    std::vector<fs::path> pngs;
    // Only ".png" entries count, since soundtrack.wav sits in the same folder.
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".png") pngs.push_back(entry.path());
    }
    // Directory order is unspecified; sorting the names puts the frames in time order.
    std::sort(pngs.begin(), pngs.end());
    ASSERT_EQ(pngs.size(), 4u);
    EXPECT_TRUE(fs::exists(folder / "soundtrack.wav"));

    const FrameFormat format = source_->format();
    for (std::size_t k = 0; k < pngs.size(); ++k) {
        SCOPED_TRACE(pngs[k].filename().string());
        int w = 0, h = 0, channels = 0;
        // Asking for 4 channels yields RGBA whatever channel count the PNG has.
        stbi_uc* rgba = stbi_load(pngs[k].c_str(), &w, &h, &channels, 4);
        ASSERT_NE(rgba, nullptr);
        ASSERT_EQ(w, static_cast<int>(format.width));
        ASSERT_EQ(h, static_cast<int>(format.height));
        // Safe to copy frame_bytes because width and height were just checked against the format.
        const std::vector<std::uint8_t> decoded(rgba, rgba + std::size_t{format.frame_bytes()});
        stbi_image_free(rgba);
        const double t = static_cast<double>(std::llround(from * kFps) + static_cast<long long>(k)) / kFps;
        // Near zero, as PNG is lossless; the format tells mean_difference the direct frame's pixel
        // order.
        EXPECT_LT(mean_difference(decoded, w, direct_frame(t), format, w, h), 0.01);
    }
}

// A device lost while frames are drawn (as a driver reset loses it) ends the export with its
// message and status 1, and the unfinished output is removed: no ".part" stays behind.
TEST_F(ExportRenderTest, DeviceLostMidExportFailsWithItsMessageAndLeavesNoPart) {
    struct Case {
        ExportKind kind;
        const char* target;
    };
    for (const Case& c : {Case{ExportKind::mp4, "lost.mp4"},
                          Case{ExportKind::png_sequence, "lost_frames/"}}) {
        SCOPED_TRACE(c.target);
        TempFolder folder;
        // A separate source, so losing its device leaves the suite's shared source usable for
        // later tests.
        GpuFrameSource source(RenderSize(kHeight), *assets_, *scene_);
        // 0 s to 1 s at 12 fps is 12 frames, well past the 3 after which the device is lost.
        source.lose_device_after(3);
        ExportRequest request;
        request.target = (folder.path() / c.target).string();
        request.kind = c.kind;
        request.fps = 12;
        request.from_seconds = 0.0;
        request.to_seconds = 1.0;
        std::FILE* out = std::tmpfile();
        std::FILE* errors = std::tmpfile();
        std::unique_ptr<Sound> sound = music();
        const int status = run_export(request, source, *sound, demo_end_seconds(*scene_),
                                      ExportConsole{out, errors, false});
        const std::string err = read_all(errors);
        std::fclose(out);
        std::fclose(errors);
        EXPECT_EQ(status, kExportFailed);
        EXPECT_THAT(err,
                    testing::ContainsRegex("(^|\n)Error: GPU device lost \\(destroyed\\): .+"));
        // Walks every level, so a ".part" file inside a frames folder is caught as well.
        for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
            EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
        }
    }
}

TEST_F(ExportRenderTest, ContactSheetHasALabelledPictureForEveryPhase) {
    const std::vector<ContactSheetTile> tiles = contact_sheet_tiles(*scene_);
    // Exactly one tile for each phase, in phase order, as the loop below relies on.
    ASSERT_EQ(tiles.size(), scene_->phases.size());
    const ContactSheetImage sheet =
        render_contact_sheet(source_->gpu(), source_->renderer(), tiles);
    const ContactSheetLayout& layout = sheet.layout;
    // The grid must have room for every tile.
    ASSERT_GE(layout.columns * layout.rows, tiles.size());
    // Four bytes per pixel over the whole sheet.
    ASSERT_EQ(sheet.rgba.size(), std::size_t{layout.width()} * layout.height() * 4);

    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const PhaseDef& phase = scene_->phases[i];
        SCOPED_TRACE(tiles[i].label);
        EXPECT_NE(tiles[i].label.find(phase.name), std::string::npos);
        // Statistics of one tile: the lower half for the picture (the label sits at the top),
        // the label's band for the text.
        auto stats = [&](std::uint32_t y_begin, std::uint32_t y_end) {
            double sum = 0.0, sum_sq = 0.0;
            std::size_t n = 0;
            for (std::uint32_t y = y_begin; y < y_end; ++y) {
                for (std::uint32_t x = 0; x < layout.tile_width; ++x) {
                    const std::size_t at =
                        ((std::size_t{layout.tile_y(i)} + y) * layout.width() + layout.tile_x(i) + x) * 4;
                    for (int c = 0; c < 3; ++c) {
                        const double v = sheet.rgba[at + c];
                        sum += v;
                        sum_sq += v * v;
                        ++n;
                    }
                }
            }
            const double count = static_cast<double>(n);
            const double mean = sum / count;
            // Variance as mean of squares minus squared mean, clamped at 0 so rounding cannot make
            // the square root NaN.
            return std::pair{mean, std::sqrt(std::max(0.0, sum_sq / count - mean * mean))};
        };
        // The top quarter of the tile holds the label; text on its background gives a spread above
        // 10.
        const auto [label_mean, label_spread] = stats(0, layout.tile_height / 4);
        EXPECT_GT(label_spread, 10.0) << "no label drawn";
        const auto [mean, spread] = stats(layout.tile_height / 2, layout.tile_height);
        // A phase counts as black only when its single pass is the black shader.
        const bool black_phase = phase.passes.size() == 1 && phase.passes[0].shader == "black.wgsl";
        if (black_phase) {
            // Near-black with its faint glow under the opening overlay: dark, not empty.
            EXPECT_LT(mean, 30.0);
        } else {
            // The grain spares black, so a sparse picture on black (the rain's drops) stays dark.
            EXPECT_GT(mean, 1.0) << "black";
            EXPECT_GT(spread, 1.0) << "flat";
        }
    }
}

// Runs the built program, which must exit with status 2 and create nothing.
TEST(ExportProgram, ContactSheetAndExportRefuseARenderSizeTheGpuCannotHold) {
    TempFolder folder;
    struct Case {
        std::vector<std::string> args;
        fs::path target;
    };
    const Case cases[] = {
        {{"--res", "20000", "--export", (folder.path() / "big.mp4").string()},
         folder.path() / "big.mp4"},
        {{"--res", "20000", "--export", (folder.path() / "frames/").string()},
         folder.path() / "frames"},
        {{"--res", "20000", "--contact-sheet", (folder.path() / "sheet.png").string()},
         folder.path() / "sheet.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2]);
        const ProcessResult result = run_process(LUMOX_BINARY_DIR "/lumox", c.args);
        // The signal is printed in case the program was killed instead of exiting.
        EXPECT_EQ(result.exit_code, 2) << "signal " << result.signal;  // what was asked cannot be
        EXPECT_NE(result.err.find("exceeds the GPU's largest 2D texture"), std::string::npos)
            << result.err;
        // The folder must stay empty: no file, no ".part" and no frames folder.
        EXPECT_TRUE(fs::is_empty(folder.path())) << "left behind for " << c.target;
    }
}

// Each argument list runs the program once in a folder of its own.
TEST(ExportProgram, ContactSheetIsWrittenAsOnePng) {
    for (const std::vector<std::string>& res :
         {std::vector<std::string>{"--res", "36"},
          std::vector<std::string>{"--res", "0", "--res", "36"}}) {  // a later valid one wins
        SCOPED_TRACE(::testing::PrintToString(res));
        TempFolder folder;
        const fs::path target = folder.path() / "sheet.png";
        std::vector<std::string> args = res;
        args.insert(args.end(), {"--contact-sheet", target.string()});
        ProcessOptions options;
        // 240 s allows for rendering every phase in a separate process.
        options.timeout_seconds = 240.0;
        const ProcessResult result = run_process(LUMOX_BINARY_DIR "/lumox", args, options);
        ASSERT_EQ(result.exit_code, 0) << result.err;
        int w = 0, h = 0, channels = 0;
        ASSERT_TRUE(stbi_info(target.c_str(), &w, &h, &channels)) << "not a PNG";
        // The height is 2 + rows × (36 + 2): three rows give 116, and (116 - 2) % 38 == 0.
        EXPECT_EQ((h - 2) % (36 + 2), 0) << "not rows of 36-line tiles with 2-pixel gaps";
        EXPECT_GT(w, 84);  // more than one tile
        // Exactly one entry in the folder: the sheet and nothing else.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()),
                  1);
    }
}

// Counts recursively, matching the end of the whole path string rather than just the extension.
std::size_t files_ending_in(const fs::path& folder, std::string_view ending) {
    std::size_t count = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().string().ends_with(ending)) ++count;
    }
    return count;
}

// SIGTERM from outside (timeout, a CI runner) or SIGHUP (a closed terminal, a dropped ssh
// session) in the middle of a long export: the frames read back so far end up finished under the
// target's name, nothing under ".part", and the process dies of the signal, so that a script
// running it sees that.
TEST(ExportProgram, SigtermOrSighupFinishesTheFramesWrittenAndLeavesNoPart) {
    // The error_code overload turns a missing ".part" into false instead of an exception; 16 KiB
    // shows the file is being written.
    const auto video_started = [](const fs::path& target) {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(target.string() + ".part", error);
        return !error && size >= 16 * 1024;
    };
    struct Case {
        const char* target;
        int signal;
        const char* named;
        // The export is under way: its output is growing.
        std::function<bool(const fs::path& target)> started;
    };
    const Case cases[] = {
        {"long.mp4", SIGTERM, "SIGTERM", video_started},
        {"frames/", SIGTERM, "SIGTERM",
         [](const fs::path& target) {
             // At least 20 finished PNGs show the frames export is under way.
             return fs::is_directory(target) && files_ending_in(target, ".png") >= 20;
         }},
        {"hung_up.mp4", SIGHUP, "SIGHUP", video_started},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        TempFolder folder;
        const fs::path target = folder.path() / c.target;
        ProcessOptions options;
        options.timeout_seconds = 120.0;
        options.signal = c.signal;
        // Captures target by reference; it outlives run_process.
        options.send_signal_when = [&] { return c.started(target); };
        // 6000 frames: far more than are written before the signal.
        const ProcessResult result = run_process(
            LUMOX_BINARY_DIR "/lumox",
            {"--res", std::to_string(kHeight), "--export", target.string(), "--to", "100"},
            options);
        EXPECT_EQ(result.signal, c.signal) << result.err;
        // No exit code, since the process died of the signal.
        EXPECT_EQ(result.exit_code, std::nullopt);
        EXPECT_EQ(files_ending_in(folder.path(), ".part"), 0u);
        const std::string stopped = std::string("Export stopped early (") + c.named + "): '" +
                                    target.string() + "' holds the first ";
        const std::size_t at = result.err.find(stopped);
        ASSERT_NE(at, std::string::npos) << result.err;
        // atoll parses the frame count written right after "holds the first ".
        const long long written = std::atoll(result.err.c_str() + at + stopped.size());
        EXPECT_GT(written, 0);
        EXPECT_LT(written, 6000);
        // A frames export leaves a folder, and a video export leaves a file.
        if (fs::is_directory(target)) {
            EXPECT_EQ(static_cast<long long>(files_ending_in(target, ".png")), written);
            EXPECT_TRUE(fs::exists(target / "soundtrack.wav"));
        } else {
            EXPECT_EQ(static_cast<long long>(read_video(target).frames.size()), written);
        }
    }
}

// --start is where an export begins when no --from is given, as it is where the live demo does.
TEST(ExportProgram, StartIsWhereTheExportBegins) {
    TempFolder folder;
    const fs::path target = folder.path() / "frames/";
    ProcessOptions options;
    options.timeout_seconds = 120.0;
    const ProcessResult result = run_process(
        LUMOX_BINARY_DIR "/lumox",
        {"--res", "36", "--start", "66", "--to", "66.1", "--export", target.string()}, options);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(target)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorted names compare against a fixed list.
    std::sort(names.begin(), names.end());
    // 66 s to 66.1 s at 60 fps: demo frames 3960 to 3965.
    const std::vector<std::string> expected = {
        "frame_003960.png", "frame_003961.png", "frame_003962.png", "frame_003963.png",
        "frame_003964.png", "frame_003965.png", "soundtrack.wav"};
    EXPECT_EQ(names, expected);
}

}  // namespace
