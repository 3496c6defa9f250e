/*
 * Analyses a whole track in the background and answers queries by time from the frames it keeps.
 * start decodes the bytes, or takes a sound, and converts it to mono at its own rate. It finds the
 * length, reading the whole track into memory if it cannot seek, and builds the grid. The
 * constructor then sizes the kept arrays and the release curve and starts the worker. The frames
 * are split into 32-frame chunks, each marked Waiting until done: next_chunk picks one from the
 * focus onward, read_chunk fetches its samples and analyse_chunk writes its rows. sample and
 * wait_around block until the chunks a time needs are Done; frame_values turns the kept bytes into
 * levels, onsets and smoothed levels, and sample interpolates them between two frames.
 */
#include "main/music/music_analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "main/music/chunk_source.h"
#include "main/music/frame_analyser.h"
#include "main/music/sound_converter.h"
#include "main/music/sound_decoder.h"

namespace {

// Frames analysed as one piece of work: about 0.37 s at 44.1 kHz, so a retarget waits little
// for the piece in hand and the ±1 s around a time takes a handful of them.
constexpr std::size_t kChunkFrames = 32;
// Time constant of the smoothed level's release: a past level is weighted by exp(-age / 0.150 s),
// about 0.37 after 150 ms.
constexpr double kReleaseSeconds = 0.150;
// 4 * (rise in mapped units): a rise of 15 dB within one frame reads 1.
constexpr float kOnsetGain = 4.0f;
// Half-width of the span that focus_chunk and wait_around cover around a time.
constexpr double kAroundSeconds = 1.0;

}  // namespace

MusicAnalysis::Started MusicAnalysis::start(std::vector<std::uint8_t> file_bytes, double start_seconds) {
    SoundDecoder::Opened opened = SoundDecoder::open(std::move(file_bytes));
    if (!opened.decoder) return {nullptr, std::move(opened.error)};
    return start(std::move(opened.decoder), start_seconds);
}

MusicAnalysis::Started MusicAnalysis::start(std::unique_ptr<Sound> music, double start_seconds) {
    const AudioFormat format = music->format();
    // Only the channels change; the sample rate stays, and a failed conversion returns the
    // converter's error.
    ConvertedSound::Made made = ConvertedSound::create(std::move(music), AudioFormat{format.sample_rate, 1});
    if (!made.sound) return {nullptr, std::move(made.error)};
    std::unique_ptr<Sound> mono = std::move(made.sound);
    // The length, from a seek to the end (for an MP3 the scan of its frame headers, which later
    // seeks use too).
    std::optional<std::uint64_t> length = mono->seek_to(std::numeric_limits<std::uint64_t>::max());
    // A sound that cannot seek to its end is read whole into memory, which knows its length and
    // can seek.
    if (!length) {
        std::unique_ptr<BufferedSound> whole = BufferedSound::read_whole(*mono);
        length = whole->length();
        mono = std::move(whole);
    }
    // Rewinds after the trip to the end, so reading starts at sample 0.
    mono->seek_to(0);
    const AnalysisGrid grid = AnalysisGrid::for_music(format.sample_rate, *length);
    return {std::unique_ptr<MusicAnalysis>(new MusicAnalysis(std::move(mono), grid, start_seconds)), {}};
}

// smoothing_frames_ is the age where the release reaches 1/510, half a quantisation step, so older
// frames cannot raise a smoothed level by a step. For a hop of 0.01 s that is ceil(6.234 * 0.15 /
// 0.01) = 94 frames. chunks_ rounds up, so the last chunk may hold fewer than 32 frames.
MusicAnalysis::MusicAnalysis(std::unique_ptr<Sound> mono, AnalysisGrid grid, double start_seconds)
    : grid_(grid),
      chunks_((grid.frames + kChunkFrames - 1) / kChunkFrames),
      smoothing_frames_(static_cast<std::size_t>(
          std::ceil(std::log(2.0 * 255.0) * kReleaseSeconds / grid.hop_seconds()))),
      release_(smoothing_frames_ + 1),
      // Left uninitialised (every level is written before it is read), as
      // make_unique_for_overwrite would, which the browser build's library lacks.
      levels_(new std::uint8_t[grid.frames * kMusicBands]),
      bass_attack_(new std::uint8_t[grid.frames * kBassBands]),
      loudness_(grid.frames),
      state_(chunks_, ChunkState::Waiting),
      mono_(std::move(mono)) {
    // release_[0] is 1, the frame itself; the smoothing_frames_ + 1 entries make index
    // smoothing_frames_ valid.
    for (std::size_t k = 0; k < release_.size(); ++k) {
        release_[k] = static_cast<float>(std::exp(-static_cast<double>(k) * grid.hop_seconds() / kReleaseSeconds));
    }
    focus_ = focus_chunk(start_seconds);
    start_worker();
}

MusicAnalysis::~MusicAnalysis() = default;

MusicAnalysis::Range MusicAnalysis::chunks_for(double from_seconds, double to_seconds) const {
    const auto frame = [&](double seconds) {
        const double at = std::floor(seconds / grid_.hop_seconds());
        // NaN and far-away times land on the ends.
        if (!(at > 0.0)) return std::size_t{0};
        return std::min(grid_.frames - 1, at >= 1e15 ? grid_.frames - 1 : static_cast<std::size_t>(at));
    };
    // The frame before, for the onset; the smoothing span before that; the frame after, for the
    // interpolation.
    const std::size_t first = frame(from_seconds);
    // With 94 smoothing frames and a first frame of 300, back is 205; a first frame below 95
    // starts at frame 0.
    const std::size_t back = first >= smoothing_frames_ + 1 ? first - smoothing_frames_ - 1 : 0;
    const std::size_t last = std::min(frame(to_seconds) + 1, grid_.frames - 1);
    // The end is exclusive: frames 205 to 301 give chunks [6, 10).
    return {back / kChunkFrames, last / kChunkFrames + 1};
}

// An empty range counts as covered.
bool MusicAnalysis::covered(Range chunks) const {
    for (std::size_t c = chunks.first; c < chunks.end; ++c) {
        if (state_[c] != ChunkState::Done) return false;
    }
    return true;
}

// The focus is the earliest chunk the span around the time needs.
std::size_t MusicAnalysis::focus_chunk(double seconds) const {
    return chunks_for(seconds - kAroundSeconds, seconds + kAroundSeconds).first;
}

void MusicAnalysis::retarget(double seconds) {
    const std::lock_guard lock(mutex_);
    focus_ = focus_chunk(seconds);
}

void MusicAnalysis::wait_around(double seconds) {
    wait_for(chunks_for(seconds - kAroundSeconds, seconds + kAroundSeconds));
}

bool MusicAnalysis::complete() const {
    const std::lock_guard lock(mutex_);
    return finished_;
}

std::size_t MusicAnalysis::kept_bytes() const {
    return grid_.frames * (kMusicBands + kBassBands) * sizeof(std::uint8_t) +
           loudness_.capacity() * sizeof(std::uint16_t) +
           release_.capacity() * sizeof(float) + state_.capacity() * sizeof(ChunkState) + sizeof(*this);
}

std::optional<std::size_t> MusicAnalysis::next_chunk() const {
    // Scans forward from the focus, then wraps to the chunks before it.
    for (std::size_t c = focus_; c < chunks_; ++c) {
        if (state_[c] == ChunkState::Waiting) return c;
    }
    for (std::size_t c = 0; c < focus_ && c < chunks_; ++c) {
        if (state_[c] == ChunkState::Waiting) return c;
    }
    // Nothing Waiting: every chunk is either being analysed or done.
    return std::nullopt;
}

void MusicAnalysis::read_chunk(ChunkSource& source, std::size_t chunk, std::vector<float>& samples) const {
    const std::size_t first = chunk * kChunkFrames;
    const std::size_t end = std::min(first + kChunkFrames, grid_.frames);
    // What frame j's analysis reads reaches either side of its centre, sample j * hop.
    const std::size_t reach = grid_.reach();
    // Signed because the first chunk's window starts before sample 0: from is -reach there.
    const auto from = static_cast<std::int64_t>(first * grid_.hop) - static_cast<std::int64_t>(reach);
    // For 32 frames, a hop of 512 and a reach of 2048: 31 * 512 + 4096 = 19968 samples, the count
    // analyse expects.
    samples.resize((end - first - 1) * grid_.hop + 2 * reach);
    source.read(from, samples);
}

void MusicAnalysis::analyse_chunk(FrameAnalyser& analyser, std::size_t chunk, std::span<const float> samples) {
    const std::size_t first = chunk * kChunkFrames;
    const std::size_t end = std::min(first + kChunkFrames, grid_.frames);
    // Each chunk writes only its own frames' rows, so chunks never overlap in the kept arrays.
    analyser.analyse(samples, end - first,
                     {std::span(levels_.get() + first * kMusicBands, (end - first) * kMusicBands),
                      std::span(bass_attack_.get() + first * kBassBands, (end - first) * kBassBands),
                      std::span(loudness_).subspan(first, end - first)});
}

void MusicAnalysis::frame_values(std::size_t j, std::span<float> level, std::span<float> smoothed,
                                 std::span<float> onset) const {
    constexpr float kStep = 1.0f / 255.0f;
    const std::uint8_t* row = levels_.get() + j * kMusicBands;
    // Frame 0 has no predecessor, so its onsets compare with silence.
    const std::uint8_t* previous = j > 0 ? row - kMusicBands : nullptr;
    for (std::size_t b = 0; b < kMusicBands; ++b) {
        level[b] = row[b] * kStep;
        const float before = previous ? previous[b] * kStep : 0.0f;
        // A rise from byte 100 to byte 151 is 0.2, which reads as an onset of 0.8; falls clamp to
        // 0.
        onset[b] = std::clamp((level[b] - before) * kOnsetGain, 0.0f, 1.0f);
        smoothed[b] = level[b];
    }
    // The bass bands' onsets rise on their attack row, whose window is as short as the low bands'.
    const std::uint8_t* attack = bass_attack_.get() + j * kBassBands;
    const std::uint8_t* attack_before = j > 0 ? attack - kBassBands : nullptr;
    // Replaces the onsets of the first kBassBands bands with ones taken from the attack rows.
    for (std::size_t b = 0; b < kBassBands; ++b) {
        const float before = attack_before ? attack_before[b] * kStep : 0.0f;
        onset[b] = std::clamp((attack[b] * kStep - before) * kOnsetGain, 0.0f, 1.0f);
    }
    // A peak hold with release: byte 200 three frames back, with release 0.8, holds the level at
    // 160/255 if that is higher. The span stops at j, so it never reads before frame 0.
    const std::size_t span = std::min(smoothing_frames_, j);
    for (std::size_t k = 1; k <= span; ++k) {
        const std::uint8_t* back = row - k * kMusicBands;
        const float weight = release_[k] * kStep;
        for (std::size_t b = 0; b < kMusicBands; ++b) smoothed[b] = std::max(smoothed[b], back[b] * weight);
    }
}

void MusicAnalysis::sample(double seconds, MusicSample& out) {
    // Waits for the chunks holding j0's predecessor, its smoothing span and j1.
    wait_for(chunks_for(seconds, seconds));
    const double position = seconds / grid_.hop_seconds();
    std::size_t j0 = 0;
    float w = 0.0f;
    // A negative or NaN position reads frame 0 with w = 0; a position past the end holds the last
    // frame.
    if (position >= static_cast<double>(grid_.frames - 1)) {
        j0 = grid_.frames - 1;
    } else if (position > 0.0) {
        j0 = static_cast<std::size_t>(position);
        w = static_cast<float>(position - static_cast<double>(j0));
    }
    const std::size_t j1 = std::min(j0 + 1, grid_.frames - 1);
    std::array<float, kMusicBands> level1;
    std::array<float, kMusicBands> smoothed1;
    std::array<float, kMusicBands> onset1;
    // out starts with frame j0's values and is blended toward j1: a position of 10.25 gives 0.75
    // of frame 10 plus 0.25 of frame 11.
    frame_values(j0, out.level, out.smoothed, out.onset);
    frame_values(j1, level1, smoothed1, onset1);
    for (std::size_t b = 0; b < kMusicBands; ++b) {
        out.level[b] += (level1[b] - out.level[b]) * w;
        out.smoothed[b] += (smoothed1[b] - out.smoothed[b]) * w;
        out.onset[b] += (onset1[b] - out.onset[b]) * w;
    }
    // Loudness is kept as 16-bit values, so dividing by 65535 brings it back to [0, 1].
    const float l0 = loudness_[j0] / 65535.0f;
    const float l1 = loudness_[j1] / 65535.0f;
    out.loudness = l0 + (l1 - l0) * w;
}
