// Export end to end from a synthetic frame source and a WAV soundtrack built in memory: the
// files are read back with FFmpeg, stb and libsndfile and compared with the frames and samples
// they were made from. Also the pure arithmetic, the bounded queue, the progress line and the
// refusals (bad paths, empty ranges) with what they leave on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sndfile.h>
#include <stb_image.h>

#include "export/export_command.h"
#include "export/export_progress.h"
#include "export/export_request.h"
#include "support/synthetic_wav.h"
#include "export/frame_queue.h"
#include "export/interrupt_guard.h"
#include "export/png_sequence_writer.h"
#include "export/video_file_writer.h"
#include "main/music/sound_decoder.h"
#include "support/decoded_video.h"
#include "support/synthetic_frames.h"

namespace fs = std::filesystem;

namespace {

// --- Fixtures ---------------------------------------------------------------------------------

// A scratch folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "lumox_export_XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

    std::set<std::string> names() const {
        std::set<std::string> result;
        for (const auto& entry : fs::directory_iterator(path_)) {
            result.insert(entry.path().filename().string());
        }
        return result;
    }

private:
    fs::path path_;
};


std::unique_ptr<Sound> decode(std::vector<std::uint8_t> bytes) {
    SoundDecoder::Opened opened = SoundDecoder::open(std::move(bytes));
    EXPECT_TRUE(opened.decoder) << opened.error;
    return std::move(opened.decoder);
}

// Silence with a 1 kHz burst at half scale over [burst_seconds, burst_seconds + 0.1).
std::vector<std::uint8_t> burst_wav(int rate, int channels, double seconds, double burst_seconds) {
    return make_wav(rate, channels, seconds, [=](std::int64_t f, int) {
        const double t = static_cast<double>(f) / rate;
        if (t < burst_seconds || t >= burst_seconds + 0.1) return 0.0;
        return 0.5 * std::sin(2.0 * M_PI * 1000.0 * (t - burst_seconds));
    });
}

// Both console streams of an export, captured.
struct Console {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ~Console() {
        std::fclose(out);
        std::fclose(err);
    }
    ExportConsole streams() const { return {out, err, false}; }

    static std::string text(std::FILE* file) {
        std::fflush(file);
        std::rewind(file);
        std::string result;
        char buffer[4096];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file)) {
            result.append(buffer, n);
        }
        return result;
    }
};

// The time of the first sample at a quarter scale or louder.
double onset_seconds(const std::vector<float>& samples, int rate) {
    const auto it = std::find_if(samples.begin(), samples.end(),
                                 [](float v) { return std::fabs(v) >= 0.25f; });
    return static_cast<double>(it - samples.begin()) / rate;
}

ExportRequest request_for(const fs::path& target, ExportKind kind, std::uint32_t fps,
                          double from, std::optional<double> to) {
    ExportRequest r;
    r.target = target.string();
    r.kind = kind;
    r.fps = fps;
    r.from_seconds = from;
    r.to_seconds = to;
    return r;
}

// --- Pure arithmetic --------------------------------------------------------------------------

TEST(ExportRange, FramesAreThoseWhoseTimeFallsInTheRange) {
    struct Case {
        double from, to;
        std::uint32_t fps;
        std::int64_t first, end;
    };
    const Case cases[] = {
        {0.0, 2.0, 60, 0, 120},
        {1.0, 3.0, 30, 30, 90},
        {1.1, 2.2, 60, 66, 132},  // 1.1 x 60 is 66.00000000000001 in doubles
        {0.01, 0.05, 60, 1, 3},   // times between frames: 1/60 and 2/60 fall inside
        {0.5, 0.51, 1, 1, 1},     // no frame inside
        {227.9, 228.0, 240, 54696, 54720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to << " at " << c.fps);
        const FrameRange range = frame_range(c.from, c.to, c.fps);
        EXPECT_EQ(range.first, c.first);
        EXPECT_EQ(range.end, c.end);
    }
}

TEST(ExportRange, AudioRunsOfConsecutiveFramesTileTheSamplesWithoutGaps) {
    struct Case {
        std::uint32_t fps;
        int rate;
    };
    for (const Case c : {Case{60, 44100}, Case{24, 48000}, Case{7, 37800}, Case{240, 8000}}) {
        SCOPED_TRACE(testing::Message() << c.fps << " fps at " << c.rate << " Hz");
        std::int64_t total = 0;
        for (std::int64_t n = 0; n < 3 * c.fps; ++n) {
            const std::int64_t run = audio_frame_at(n + 1, c.fps, c.rate) - audio_frame_at(n, c.fps, c.rate);
            EXPECT_GE(run, c.rate / static_cast<int>(c.fps));
            EXPECT_LE(run, c.rate / static_cast<int>(c.fps) + 1);
            total += run;
        }
        EXPECT_EQ(total, 3 * static_cast<std::int64_t>(c.rate));  // exactly 3 s of samples
    }
}

TEST(ExportProgress, LinesShowCountsSpeedAndTimes) {
    struct Case {
        std::int64_t done, total;
        double elapsed;
        ProgressStyle style;
        std::string line;
    };
    const Case cases[] = {
        {0, 7200, 0.0, ProgressStyle::bar,
         "[........................] 0/7200 frames  -- fps  elapsed 0:00  remaining --"},
        {3600, 7200, 60.0, ProgressStyle::bar,
         "[############............] 3600/7200 frames  60.0 fps  elapsed 1:00  remaining 1:00"},
        {120, 7200, 4.0, ProgressStyle::log,
         "Exported 120/7200 frames (2%), 30.0 fps, elapsed 0:04, remaining 3:56"},
        {10, 100000, 1.0, ProgressStyle::log,
         "Exported 10/100000 frames (0%), 10.0 fps, elapsed 0:01, remaining 2:46:39"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(progress_line(c.done, c.total, c.elapsed, c.style), c.line);
    }
}

// --- The queue between the two threads --------------------------------------------------------

TEST(FrameQueue, HoldsAtMostItsCapacityAndAnAbortWakesTheProducer) {
    FrameQueue queue(3, 16);
    for (int i = 0; i < 3; ++i) queue.push_filled(queue.acquire_empty());

    std::atomic<bool> got_fourth{false};
    std::atomic<bool> fourth_was_null{false};
    std::thread producer([&] {
        FrameQueue::Frame* frame = queue.acquire_empty();
        fourth_was_null = frame == nullptr;
        got_fourth = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got_fourth) << "a fourth buffer was handed out while three were queued";
    queue.abort();
    producer.join();
    EXPECT_TRUE(fourth_was_null);
}

TEST(FrameQueue, FinishDrainsQueuedFramesInOrderThenEnds) {
    FrameQueue queue(3, 4);
    for (std::int64_t n = 0; n < 3; ++n) {
        FrameQueue::Frame* frame = queue.acquire_empty();
        frame->index = n;
        queue.push_filled(frame);
    }
    queue.finish();
    for (std::int64_t n = 0; n < 3; ++n) {
        FrameQueue::Frame* frame = queue.pop_filled();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->index, n);
        queue.release(frame);
    }
    EXPECT_EQ(queue.pop_filled(), nullptr);
}

// --- Video files ------------------------------------------------------------------------------

TEST(VideoExport, FileHoldsTheRangeFrameForFrameWithTheSoundInSync) {
    struct Case {
        const char* name;
        FrameFormat format;
        std::uint32_t fps;
        int music_rate;
        int music_channels;
        bool exact_timestamps;  // MP4 keeps 1 / fps exactly, Matroska rounds to milliseconds
    };
    const Case cases[] = {
        {"clip.mp4", {128, 54, PixelOrder::rgba}, 30, 44100, 2, true},
        // Odd sizes lose a column and a row; 37800 Hz is no AAC rate, so it is resampled.
        {"clip.mkv", {127, 55, PixelOrder::bgra}, 24, 37800, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path target = dir.path() / c.name;
        // The music has a burst at demo time 1.5 s; the export starts at 1 s.
        std::unique_ptr<Sound> music = decode(burst_wav(c.music_rate, c.music_channels, 4.0, 1.5));
        ASSERT_TRUE(music);
        SyntheticFrameSource source(c.format);
        Console console;
        const ExportKind kind = export_kind(c.name).value();
        const int status = run_export(request_for(target, kind, c.fps, 1.0, 3.0), source, *music,
                                      60.0, console.streams());
        ASSERT_EQ(status, 0) << Console::text(console.err);
        EXPECT_EQ(dir.names(), std::set<std::string>{c.name});  // the .part name is gone

        const DecodedVideo video = read_video(target);
        EXPECT_EQ(video.streams, 2);
        const int width = static_cast<int>(c.format.width & ~1u);
        const int height = static_cast<int>(c.format.height & ~1u);
        EXPECT_EQ(video.width, width);
        EXPECT_EQ(video.height, height);
        ASSERT_EQ(video.frames.size(), 2u * c.fps);

        const std::int64_t first = c.fps;  // demo frame at 1 s
        for (std::size_t k = 0; k < video.frames.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "frame " << k);
            const auto n = first + static_cast<std::int64_t>(k);
            const auto diff = [&](std::int64_t m) {
                return mean_difference(video.frames[k], video.width,
                                       draw_synthetic_frame(c.format, static_cast<double>(m) / c.fps),
                                       c.format, width, height);
            };
            const double own = diff(n);
            // 3% of full scale: CRF 18 on pictures that change completely every frame, with
            // chroma halved at every block edge. A wrong or shifted frame is near 60.
            EXPECT_LT(own, 8.0);
            EXPECT_LT(own * 4, diff(n + 1));  // not its neighbour's picture
            if (c.exact_timestamps) {
                const AVRational tb = video.video_time_base;
                EXPECT_EQ(video.pts[k] * tb.num * static_cast<std::int64_t>(c.fps),
                          static_cast<std::int64_t>(k) * tb.den);
            }
        }

        // Judged by timestamps, as a player does: Matroska keeps the AAC encoder's priming
        // samples and starts the picture that much later; MP4 trims them.
        ASSERT_GT(video.audio_rate, 0);
        const double audio_end = video.audio_start_seconds +
                                 static_cast<double>(video.audio.size()) / video.audio_rate;
        EXPECT_NEAR(audio_end, video.video_start_seconds + 2.0, 1024.0 / video.audio_rate);
        // Demo time 1.5 s is 0.5 s into the picture, and must be heard then.
        EXPECT_NEAR(video.audio_start_seconds + onset_seconds(video.audio, video.audio_rate),
                    video.video_start_seconds + 0.5, 0.003);
        if (c.exact_timestamps) {
            EXPECT_EQ(video.video_start_seconds, 0.0);
            EXPECT_EQ(video.audio_start_seconds, 0.0);
        }
    }
}

TEST(VideoExport, CtrlCOrSigtermFinishesAPlayableFileOfTheFramesWritten) {
    struct Case {
        int signal;
        int status;
        const char* named;
    };
    const Case cases[] = {
        {SIGINT, kExportInterrupted, "(Ctrl+C)"},
        {SIGTERM, kExportTerminated, "(SIGTERM)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        TempDir dir;
        const fs::path target = dir.path() / "stopped.mp4";
        constexpr std::uint32_t kFps = 30;
        std::unique_ptr<Sound> music = decode(burst_wav(44100, 2, 3.0, 0.2));
        ASSERT_TRUE(music);
        SyntheticFrameSource source({64, 36, PixelOrder::rgba});
        bool raised = false;
        source.on_render = [&](double t) {
            if (!raised && t >= 10.0 / kFps) {
                raised = true;
                std::raise(c.signal);
            }
        };
        Console console;
        const int status = run_export(request_for(target, ExportKind::mp4, kFps, 0.0, 2.0),
                                      source, *music, 60.0, console.streams());
        EXPECT_EQ(status, c.status);
        const std::string err = Console::text(console.err);
        const std::string stopped = std::string("Export stopped early ") + c.named;
        ASSERT_NE(err.find(stopped), std::string::npos) << err;
        const std::size_t at = err.find("holds the first ");
        ASSERT_NE(at, std::string::npos) << err;
        const long long written = std::atoll(err.c_str() + at + std::strlen("holds the first "));
        EXPECT_GE(written, 9);
        EXPECT_LT(written, 2 * kFps);
        EXPECT_EQ(dir.names(), std::set<std::string>{"stopped.mp4"});

        const DecodedVideo video = read_video(target);
        EXPECT_EQ(video.streams, 2);
        EXPECT_EQ(static_cast<long long>(video.frames.size()), written);
        EXPECT_NEAR(static_cast<double>(video.audio.size()) / video.audio_rate,
                    static_cast<double>(written) / kFps, 1024.0 / video.audio_rate);
    }
}

// The watchdog's last step before the process ends: every ".part" goes, finished frames stay,
// and no frame written afterwards makes a new file.
TEST(ExportAbandon, RemovesEveryPartAndKeepsWhatIsFinished) {
    struct Case {
        const char* target;  // in the scratch folder
        std::set<std::string> left;  // what remains in the target's folder
    };
    const Case cases[] = {
        {"clip.mp4", {}},
        {"frames/", {PngSequenceWriter::frame_name(0), PngSequenceWriter::frame_name(1)}},
    };
    const FrameFormat format{32, 16, PixelOrder::rgba};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        TempDir dir;
        const fs::path target = dir.path() / c.target;
        std::unique_ptr<Sound> music = decode(burst_wav(8000, 1, 1.0, 0.5));
        std::unique_ptr<FrameSink> sink;
        if (export_kind(c.target) == ExportKind::png_sequence) {
            sink = std::make_unique<PngSequenceWriter>(target, format, 30, 0, *music);
        } else {
            VideoFileWriter::Settings settings;
            settings.target = target;
            settings.format = format;
            settings.fps = 30;
            sink = std::make_unique<VideoFileWriter>(settings, *music);
        }
        SyntheticFrameSource source(format);
        std::vector<std::uint8_t> pixels(format.frame_bytes());
        StageSeconds seconds;
        for (std::int64_t n = 0; n < 3; ++n) {
            source.render(0, static_cast<double>(n) / 30);
            source.read_back(0, pixels);
            sink->write(n, pixels, seconds);
            if (n == 1) sink->abandon();
        }
        const fs::path folder = fs::is_directory(target) ? target : dir.path();
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        EXPECT_EQ(names, c.left);
    }
}

// What cannot wait for the export to finish: the guard's watchdog removes the output (here it
// only says so) and ends the process by the first request's signal, as a shell needs to see it.
// Each case runs in a child process, which it ends.
struct Delivery {
    int signal;
    std::chrono::milliseconds after;  // since the previous one
};

void deliver(const std::vector<Delivery>& signals) {
    for (const Delivery& d : signals) {
        std::this_thread::sleep_for(d.after);
        std::raise(d.signal);
    }
}

TEST(InterruptGuardDeathTest, AnotherCtrlCOrSigtermsGraceEndsTheProcessWithoutTheOutput) {
    using namespace std::chrono_literals;
    struct Case {
        const char* what;
        std::vector<Delivery> signals;
        std::chrono::milliseconds grace;
        int ended_by;  // the signal
        const char* message;
    };
    const Case cases[] = {
        {"Ctrl+C pressed twice", {{SIGINT, 0ms}, {SIGINT, 400ms}}, 200ms, SIGINT,
         "removed\n+Stopped at once by another Ctrl\\+C \\(SIGINT\\): nothing unfinished "
         "was kept"},
        {"Ctrl+C after SIGTERM", {{SIGTERM, 0ms}, {SIGINT, 400ms}}, 3000ms, SIGTERM,
         "removed\n+Stopped at once by another Ctrl"},
        {"SIGTERM sent twice, as timeout does", {{SIGTERM, 0ms}, {SIGTERM, 0ms}}, 200ms, SIGTERM,
         "removed\n+Could not finish within 0.2 s of SIGTERM: nothing unfinished was kept"},
        {"SIGTERM after Ctrl+C: its grace", {{SIGINT, 0ms}, {SIGTERM, 400ms}}, 200ms, SIGINT,
         "removed\n+Could not finish within 0.2 s of SIGTERM"},
        {"SIGHUP: a closed terminal", {{SIGHUP, 0ms}}, 200ms, SIGHUP,
         "removed\n+Could not finish within 0.2 s of SIGHUP: nothing unfinished was kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                InterruptGuard guard(c.grace);
                guard.open_output([] {
                    return [] {
                        std::fputs("removed\n", stderr);
                        return std::string("nothing unfinished was kept");
                    };
                });
                deliver(c.signals);
                std::this_thread::sleep_for(10s);  // an export that does not finish
            },
            ::testing::KilledBySignal(c.ended_by), c.message);
    }
}

// A console stream whose writes stop for good once a line holding `stall_at` comes: the export
// is held up at that point, as by a terminal nobody scrolls.
std::FILE* console_stalling_at(const char* stall_at) {
    cookie_io_functions_t io{};
    io.write = [](void* cookie, const char* bytes, std::size_t size) -> ssize_t {
        if (std::string_view(bytes, size).find(static_cast<const char*>(cookie)) !=
            std::string_view::npos) {
            std::this_thread::sleep_for(std::chrono::seconds(30));
        }
        return static_cast<ssize_t>(size);
    };
    return fopencookie(const_cast<char*>(stall_at), "w", io);
}

// An export of [0, 0.5) s at 30 fps that gets SIGTERM at its third frame and is then held up:
// in the frames when `stall_at` is empty, else by a console line holding it.
void export_held_up_after_sigterm(const fs::path& target, const char* stall_at) {
    std::unique_ptr<Sound> music = decode(burst_wav(8000, 1, 1.0, 0.5));
    SyntheticFrameSource source({32, 16, PixelOrder::rgba});
    source.on_render = [&](double t) {
        if (t < 2.0 / 30) return;
        std::raise(SIGTERM);
        if (*stall_at == '\0') std::this_thread::sleep_for(std::chrono::seconds(30));
    };
    std::FILE* out = *stall_at == '\0' ? std::tmpfile() : console_stalling_at(stall_at);
    const ExportConsole console{out, std::tmpfile(), false};
    run_export(request_for(target, *export_kind(target.string()), 30, 0.0, 0.5), source, *music,
               60.0, console);
}

// SIGTERM's grace runs out while the export is held up, before or after its output was
// finished: the last line says what is on disk.
TEST(InterruptGuardDeathTest, TheLastLineSaysWhatIsLeftOnDisk) {
    struct Case {
        const char* target;
        const char* stall_at;  // "": in the frames, else the console line that holds it up
        const char* message;
    };
    const Case cases[] = {
        {"whole.mp4", "Time split", "of SIGTERM: the export had finished: '.*whole.mp4' is whole"},
        {"frames/", "Time split",
         "of SIGTERM: the export had finished: '.*frames/' holds its frames and soundtrack.wav"},
        {"frames/", "", "of SIGTERM: the PNG frames already written stay in '.*frames/', without "
                        "soundtrack.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " held up at '" + c.stall_at + "'");
        TempDir dir;
        const fs::path target = dir.path() / c.target;
        EXPECT_EXIT(export_held_up_after_sigterm(target, c.stall_at),
                    ::testing::KilledBySignal(SIGTERM), c.message);
    }
}

// Ctrl+C alone has no time limit, and one delivered twice at once is one request: the export
// finishes however long that takes, and its output stays.
TEST(InterruptGuardDeathTest, CtrlCAloneWaitsForTheExportToFinish) {
    using namespace std::chrono_literals;
    EXPECT_EXIT(
        {
            {
                InterruptGuard guard(50ms);
                guard.open_output([] {
                    return [] {
                        std::fputs("removed\n", stderr);
                        return std::string();
                    };
                });
                deliver({{SIGINT, 0ms}, {SIGINT, 0ms}});
                std::this_thread::sleep_for(500ms);
                if (guard.requested().load() && guard.exit_status() == kExportInterrupted) {
                    std::fputs("finished\n", stderr);
                }
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^finished\n$");
}

// --- PNG frames and WAV -----------------------------------------------------------------------

TEST(PngExport, FolderHoldsExactlyTheRangeAndTheDecodersSamples) {
    TempDir dir;
    const fs::path folder = dir.path() / "frames/";  // made by the export
    constexpr std::uint32_t kFps = 10;
    const FrameFormat format{40, 17, PixelOrder::bgra};
    // Noise, so any shift of the samples shows; shorter than the range, so the end is silence.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-0.9, 0.9);
    std::vector<double> values(static_cast<std::size_t>(22050 * 1.5));
    for (double& v : values) v = noise(random);
    const std::vector<std::uint8_t> wav =
        make_wav(22050, 1, 1.5, [&](std::int64_t f, int) { return values[static_cast<std::size_t>(f)]; });

    std::unique_ptr<Sound> music = decode(wav);
    ASSERT_TRUE(music);
    SyntheticFrameSource source(format);
    Console console;
    const int status = run_export(request_for(folder, ExportKind::png_sequence, kFps, 0.5, 1.7),
                                  source, *music, 60.0, console.streams());
    ASSERT_EQ(status, 0) << Console::text(console.err);

    // Frames 5 to 16: demo times 0.5 to 1.6.
    std::set<std::string> expected{PngSequenceWriter::kSoundtrackName};
    for (std::int64_t n = 5; n <= 16; ++n) expected.insert(PngSequenceWriter::frame_name(n));
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
    EXPECT_EQ(found, expected);

    for (std::int64_t n = 5; n <= 16; ++n) {
        SCOPED_TRACE(n);
        int w = 0, h = 0, channels = 0;
        const fs::path png = folder / PngSequenceWriter::frame_name(n);
        stbi_uc* pixels = stbi_load(png.c_str(), &w, &h, &channels, 4);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(w, 40);
        EXPECT_EQ(h, 17);
        // PNG is lossless: exactly the source's pixels, in RGBA order.
        EXPECT_EQ(mean_difference(std::vector<std::uint8_t>(pixels, pixels + w * h * 4), w,
                                  draw_synthetic_frame(format, static_cast<double>(n) / kFps),
                                  format, w, h),
                  0.0);
        stbi_image_free(pixels);
    }

    SF_INFO info{};
    SNDFILE* file = sf_open((folder / PngSequenceWriter::kSoundtrackName).c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.samplerate, 22050);
    EXPECT_EQ(info.channels, 1);
    std::vector<float> written(static_cast<std::size_t>(info.frames));
    sf_readf_float(file, written.data(), info.frames);
    sf_close(file);

    // What a fresh decoder gives from demo time 0.5 s to 1.7 s, silence past its end at 1.5 s.
    std::unique_ptr<Sound> reference = decode(wav);
    std::vector<float> all(static_cast<std::size_t>(22050 * 2));
    all.resize(reference->read(all.data(), all.size()));
    const std::int64_t begin = audio_frame_at(5, kFps, 22050);
    const std::int64_t end = audio_frame_at(17, kFps, 22050);
    std::vector<float> expected_samples(static_cast<std::size_t>(end - begin), 0.0f);
    for (std::int64_t i = begin; i < end && i < static_cast<std::int64_t>(all.size()); ++i) {
        expected_samples[static_cast<std::size_t>(i - begin)] = all[static_cast<std::size_t>(i)];
    }
    EXPECT_EQ(written, expected_samples);
}

// --- Refusals -----------------------------------------------------------------------------------

TEST(ExportErrors, BadTargetsAndRangesFailClearlyAndLeaveNothingBehind) {
    struct Case {
        const char* what;
        std::string target;  // relative to the scratch folder
        double from;
        std::optional<double> to;  // absent: the demo's end, 60 s here
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"a folder that does not exist", "missing/clip.mp4", 0, 1, kExportFailed,
         "Error: Cannot write"},
        {"a file in place of a folder", "file.txt/clip.mkv", 0, 1, kExportFailed,
         "Error: Cannot write"},
        {"a folder named like a video", "folder.mp4", 0, 1, kExportFailed, "it is a folder"},
        {"PNG frames under a file", "file.txt/frames/", 0, 1, kExportFailed,
         "Error: Cannot make the folder"},
        {"a start after the demo's end", "late.mp4", 70, std::nullopt, kExportEmptyRange,
         "holds no frame"},
        {"a range between two frames", "thin.mp4", 0.01, 0.02, kExportEmptyRange,
         "holds no frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::ofstream(dir.path() / "file.txt") << "x";
        fs::create_directory(dir.path() / "folder.mp4");
        const std::set<std::string> before = dir.names();

        std::unique_ptr<Sound> music = decode(burst_wav(8000, 1, 1.0, 0.5));
        SyntheticFrameSource source({32, 16, PixelOrder::rgba});
        const std::string target = (dir.path() / c.target).string();
        Console console;
        const ExportRequest request =
            request_for(target, export_kind(target).value(), 30, c.from, c.to);
        EXPECT_EQ(run_export(request, source, *music, 60.0, console.streams()), c.status);
        EXPECT_NE(Console::text(console.err).find(c.message), std::string::npos)
            << Console::text(console.err);
        EXPECT_EQ(source.renders, 0);  // refused before any work
        EXPECT_EQ(dir.names(), before);
        EXPECT_TRUE(fs::is_empty(dir.path() / "folder.mp4"));
    }
}

// A disk that fills up mid-export: the files go through the export's own writers (FFmpeg's and
// libsndfile's callbacks), whose failures must still name the system's reason and leave no
// ".part". /dev/full stands in for the disk, reached through a link in the ".part" file's place.
TEST(ExportErrors, AFullDiskIsReportedWithItsReasonAndLeavesNoPart) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    struct Case {
        std::string target;  // relative to the scratch folder
        std::string full;    // the file that is full
    };
    const Case cases[] = {
        {"clip.mp4", "clip.mp4.part"},
        {"clip.mkv", "clip.mkv.part"},
        {"frames/", "frames/soundtrack.wav.part"},
        {"frames/", "frames/" + PngSequenceWriter::frame_name(3) + ".part"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.full);
        TempDir dir;
        fs::create_directories((dir.path() / c.full).parent_path());
        fs::create_symlink("/dev/full", dir.path() / c.full);

        std::unique_ptr<Sound> music = decode(burst_wav(8000, 1, 1.0, 0.5));
        SyntheticFrameSource source({32, 16, PixelOrder::rgba});
        const std::string target = (dir.path() / c.target).string();
        Console console;
        const ExportRequest request =
            request_for(target, export_kind(target).value(), 30, 0, 0.5);
        EXPECT_EQ(run_export(request, source, *music, 60.0, console.streams()), kExportFailed);
        EXPECT_NE(Console::text(console.err).find("No space left on device"), std::string::npos)
            << Console::text(console.err);
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
            EXPECT_NE(entry.path().extension(), ".part") << entry.path();
        }
    }
}

}  // namespace
