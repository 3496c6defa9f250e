// The music analysis: what the soundtrack sounds like at any music time, computed ahead from the
// track itself (never from the audio device), so every value is a pure function of the time and
// the live picture, a seek and the export all see the same numbers.
//
// On a fixed grid of analysis frames from music time 0 (analysis_grid.h: a 512-sample hop at
// 44.1/48 kHz, each frame's windows centred on its time) it keeps, per frame:
//   - the level of each of 512 log-frequency bands (frame_analyser.h), mapped -60..0 dBFS to
//     0..1, in 8 bits;
//   - the loudness, the RMS of the mono mix over the long window, mapped the same way, in 16 bits.
// Derived from those when read, on the same grid:
//   - the smoothed level: the level held at its peaks and released exponentially with a
//     150 ms time constant, max over k >= 0 of level[j - k] * exp(-k * hop / 150 ms) (terms
//     below half a quantisation step are left out: about 80 frames back);
//   - the onset strength: the rise of the level from the previous frame, 15 dB (0.25 on the
//     mapped scale) or more reading 1, no rise 0: clamp(4 * (level[j] - level[j - 1]), 0, 1).
//     The scale is fixed, so nothing depends on the rest of the track. The bass bands' level
//     comes from a window three times as long as the low bands' (so that it tells their notes
//     apart); their onsets rise on an attack level kept beside it, from the low bands' window,
//     so a kick's onset is as quick as any other.
// A read at time t interpolates linearly between the two frames around it; before 0 it reads
// frame 0, past the end the last frame.
//
// The work: natively a worker decodes the track on its own (its own decoder, mono, at the track's
// rate) on one thread and analyses it on another, so the two overlap, in chunks of 32 frames. It
// starts a second and a smoothing span before the requested start, works forwards to the end,
// then from the beginning up to where it started. A retarget (a seek) moves it likewise. A
// reader asking for a time not yet analysed retargets the worker there and waits. Once
// everything is analysed the worker lets go of its decoder and its threads end; what stays is
// about 13 MB for a 228 s track at 44.1 kHz (the levels; nothing decoded is kept).
// In the browser there are no threads to share the memory with (the page must need no special
// headers), so the same chunks are worked on the calling thread: a read whose chunks are not
// analysed yet analyses them there and then, and analyse_ahead, once per frame, does a few more
// in the same order the worker would, so later frames and seeks find theirs done. The values
// are the same either way.
//
// Thread safety: the public functions may be called from any one thread (the main thread) while
// the worker's two threads run; they only fill frames no reader can see yet.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "main/music/analysis_grid.h"
#include "main/music/sound.h"

class ChunkSource;
class FrameAnalyser;

// The analysis at one music time, every value 0..1.
struct MusicSample {
    std::array<float, kMusicBands> level{};
    std::array<float, kMusicBands> smoothed{};
    std::array<float, kMusicBands> onset{};
    float loudness = 0.0f;
};

class MusicAnalysis {
public:
    struct Started {
        std::unique_ptr<MusicAnalysis> analysis;  // null on failure
        std::string error;                        // the reason when analysis is null
    };

    // Analyses `music` (any sound: the channels are averaged, the rate kept), starting around
    // `start_seconds`. A sound that cannot seek is first read whole (then only the mono mix is
    // held, while the worker runs).
    static Started start(std::unique_ptr<Sound> music, double start_seconds);
    // The same for a sound file held in memory (the music asset's bytes).
    static Started start(std::vector<std::uint8_t> file_bytes, double start_seconds);

    ~MusicAnalysis();  // stops the worker's threads after the chunks in their hands
    MusicAnalysis(const MusicAnalysis&) = delete;
    MusicAnalysis& operator=(const MusicAnalysis&) = delete;

    const AnalysisGrid& grid() const { return grid_; }

    // Moves the worker's next work to around `seconds` (a seek).
    void retarget(double seconds);
    // Blocks until everything a read needs from `seconds` - 1 s to `seconds` + 1 s is analysed.
    void wait_around(double seconds);
    // Blocks until the whole track is analysed and the worker has let go of its decoder.
    void wait_complete();
    bool complete() const;
    // Where the work runs on the calling thread (the browser), analyses up to `chunks` more of the
    // chunks not yet analysed, from where reads last went; natively the worker runs on its own and
    // this returns at once.
    void analyse_ahead(std::size_t chunks);

    // The analysis at music time `seconds`; waits for it when it is not analysed yet.
    void sample(double seconds, MusicSample& out);

    // What the analysis keeps for good: its frames (the decoder and buffers of a worker still
    // running are not counted; they go when it completes).
    std::size_t kept_bytes() const;

private:
    MusicAnalysis(std::unique_ptr<Sound> mono, AnalysisGrid grid, double start_seconds);

    struct Range {
        std::size_t first = 0;  // chunks [first, end)
        std::size_t end = 0;
    };
    // The chunks holding what a read between the two times needs (its smoothing span included).
    Range chunks_for(double from_seconds, double to_seconds) const;
    bool covered(Range chunks) const;  // with mutex_ held
    void wait_for(Range chunks);
    std::size_t focus_chunk(double seconds) const;
    // The next chunk to analyse, or none left.
    std::optional<std::size_t> next_chunk() const;  // with mutex_ held
    // Chunk c's samples, as far as its frames' windows reach, from `source` into `samples`.
    void read_chunk(ChunkSource& source, std::size_t chunk, std::vector<float>& samples) const;
    // Chunk c's frames from its samples (a chunk not Done yet, which no reader sees).
    void analyse_chunk(FrameAnalyser& analyser, std::size_t chunk, std::span<const float> samples);
    // Reads frame j's level, smoothed level and onset for every band (the frame must be analysed).
    void frame_values(std::size_t j, std::span<float> level, std::span<float> smoothed,
                      std::span<float> onset) const;

    enum class ChunkState : std::uint8_t { Waiting, Claimed, Done };

    // Where the chunks get analysed: on the worker's two threads natively
    // (music_analysis_threads.cpp), on the calling thread in the browser
    // (music_analysis_in_place.cpp). Started by the constructor.
    struct Worker;
    struct StopWorker {
        void operator()(Worker* worker) const;
    };
    void start_worker();
    // Decodes and analyses the chunk on the calling thread (only where the work runs there).
    void analyse_in_place(std::size_t chunk);

    AnalysisGrid grid_;
    std::size_t chunks_;
    std::size_t smoothing_frames_;
    std::vector<float> release_;  // exp(-k * hop / 150 ms) for k = 0 .. smoothing_frames_

    // Written by the analyser chunk by chunk; a chunk is read only once it is Done.
    // frames * kMusicBands, left uninitialised: the untouched pages of a track not yet analysed
    // cost no memory and no time.
    std::unique_ptr<std::uint8_t[]> levels_;
    std::unique_ptr<std::uint8_t[]> bass_attack_;  // frames * kBassBands, the same way
    std::vector<std::uint16_t> loudness_;  // frames

    mutable std::mutex mutex_;
    std::condition_variable changed_;  // a chunk is done, or the worker has finished
    std::vector<ChunkState> state_;  // per chunk
    std::size_t focus_ = 0;          // the chunk the work continues from
    bool finished_ = false;          // every chunk done

    std::unique_ptr<Sound> mono_;  // the decoder's, until every chunk is claimed
    // Last, so it stops before the frames it fills go.
    std::unique_ptr<Worker, StopWorker> worker_;
};
