#include "main/music/sound_converter.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "main/music/resampler.h"

namespace {

// Source frames pulled per refill: large enough to keep the per-call overhead of the decoder
// and resampler small, small enough that one 5 ms step of the player never decodes much more
// than it plays.
constexpr std::size_t kBlockFrames = 512;
constexpr int kMaxChannels = 8;
// Source frames the resampler is fed before a seek's target, at rates going up. Its filter
// reaches a few dozen input frames either side of an output frame (under 64 for 24000, 44100 and
// 48000 Hz to each other), so from the target on the output is bit for bit that of a straight
// read. Going down, the filter widens by the ratio.
constexpr double kSettleFrames = 256.0;
// Targets are capped here (about 250 days at 48 kHz) so the frame arithmetic cannot overflow.
constexpr std::uint64_t kFarthestFrame = std::uint64_t{1} << 40;

void map_channels(const float* in, int in_channels, float* out, int out_channels,
                  std::size_t frames) {
    const auto from = static_cast<std::size_t>(in_channels);
    const auto to = static_cast<std::size_t>(out_channels);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const float* src = in + frame * from;
        float* dst = out + frame * to;
        if (from == to) {
            std::copy_n(src, to, dst);
        } else if (from == 1) {
            std::fill_n(dst, to, src[0]);
        } else if (to == 1) {
            float sum = 0.0f;
            for (std::size_t c = 0; c < from; ++c) sum += src[c];
            dst[0] = sum / static_cast<float>(from);
        } else {
            for (std::size_t c = 0; c < to; ++c) dst[c] = c < from ? src[c] : 0.0f;
        }
    }
}

bool usable(AudioFormat format) {
    return format.channels >= 1 && format.channels <= kMaxChannels && format.sample_rate > 0;
}

}  // namespace

ConvertedSound::Made ConvertedSound::create(std::unique_ptr<Sound> source, AudioFormat target) {
    const AudioFormat from = source->format();
    if (!usable(from) || !usable(target)) {
        return Made{nullptr, "unsupported channel count or sample rate"};
    }
    const double ratio =
        static_cast<double>(target.sample_rate) / static_cast<double>(from.sample_rate);
    std::unique_ptr<Resampler> resampler;
    if (from.sample_rate != target.sample_rate) {
        std::string error;
        resampler = Resampler::create(ratio, target.channels, error);
        if (!resampler) return Made{nullptr, std::move(error)};
    }
    return Made{std::unique_ptr<ConvertedSound>(
                    new ConvertedSound(std::move(source), target, std::move(resampler))),
                {}};
}

ConvertedSound::ConvertedSound(std::unique_ptr<Sound> source, AudioFormat target,
                               std::unique_ptr<Resampler> resampler)
    : source_(std::move(source)),
      target_(target),
      resampler_(std::move(resampler)),
      ratio_(static_cast<double>(target.sample_rate) /
             static_cast<double>(source_->format().sample_rate)),
      block_(source_->format().samples(kBlockFrames)),
      mapped_(target.samples(kBlockFrames)) {}

ConvertedSound::~ConvertedSound() = default;

std::size_t ConvertedSound::pending_frames() const {
    return pending_.size() / target_.samples(1);
}

std::size_t ConvertedSound::read(float* out, std::size_t frames) {
    // Keep at least one frame more than asked for, so finished() is exact.
    while (!source_done_ && pending_frames() <= frames) convert_block();
    const std::size_t count = std::min(frames, pending_frames());
    const auto end = pending_.begin() + static_cast<std::ptrdiff_t>(target_.samples(count));
    std::copy(pending_.begin(), end, out);
    // What is left is about a block at most: moving it down keeps the buffer from growing.
    pending_.erase(pending_.begin(), end);
    return count;
}

bool ConvertedSound::finished() const { return source_done_ && pending_frames() == 0; }

void ConvertedSound::convert_block() {
    const std::size_t got = source_->read(block_.data(), kBlockFrames);
    source_frames_ += got;
    const bool last = got < kBlockFrames || source_->finished();
    map_channels(block_.data(), source_->format().channels, mapped_.data(), target_.channels, got);
    if (resampler_) {
        resample(mapped_.data(), got, last);
    } else {
        pending_.insert(pending_.end(), mapped_.begin(),
                        mapped_.begin() + static_cast<std::ptrdiff_t>(target_.samples(got)));
        converted_frames_ += got;
    }
    if (last && !source_done_) {
        source_done_ = true;
        settle_length();
    }
}

void ConvertedSound::resample(const float* in, std::size_t frames, bool last) {
    const std::size_t frame_samples = target_.samples(1);
    std::size_t used = 0;
    for (;;) {
        // Room for what this input can yield plus what the filter still holds back.
        const auto room = static_cast<std::size_t>(
                              std::ceil(static_cast<double>(frames - used) * ratio_)) + 256;
        const std::size_t before = pending_.size();
        pending_.resize(before + room * frame_samples);
        const Resampler::Step step =
            resampler_->process(in + used * frame_samples, frames - used,
                                pending_.data() + before, room, last);
        const std::size_t produced = step.failed ? 0 : step.produced;
        pending_.resize(before + produced * frame_samples);
        if (step.failed) {
            // Cannot happen with a ratio checked at creation; end the sound rather than spin.
            source_done_ = true;
            return;
        }
        used += step.used;
        converted_frames_ += produced;
        // Without more input the filter can only be drained, and only at the end.
        if (used >= frames && (!last || produced == 0)) return;
        if (produced == 0 && step.used == 0) return;
    }
}

void ConvertedSound::settle_length() {
    const auto from = static_cast<std::uint64_t>(source_->format().sample_rate);
    const auto to = static_cast<std::uint64_t>(target_.sample_rate);
    // round(source_frames * to / from); the product fits 64 bits for any plausible length.
    const std::uint64_t exact = (source_frames_ * to * 2 + from) / (2 * from);
    const std::size_t frame_samples = target_.samples(1);
    if (converted_frames_ > exact) {
        // The filter's tail rounds up by a frame or two; those frames are still pending.
        const auto extra = static_cast<std::size_t>(
            std::min<std::uint64_t>(converted_frames_ - exact, pending_frames()));
        pending_.resize(pending_.size() - extra * frame_samples);
    } else if (converted_frames_ < exact) {
        pending_.resize(pending_.size() +
                            static_cast<std::size_t>(exact - converted_frames_) * frame_samples,
                        0.0f);
    }
    converted_frames_ = exact;
}

std::optional<std::uint64_t> ConvertedSound::seek_to(std::uint64_t frame) {
    frame = std::min(frame, kFarthestFrame);
    // Already there: the case of a sound positioned before it was queued.
    if (frame == next_frame()) return frame;

    const auto from = static_cast<std::uint64_t>(source_->format().sample_rate);
    const auto to = static_cast<std::uint64_t>(target_.sample_rate);
    // Every `period` source frames the two rates meet on a whole output frame.
    const std::uint64_t period = from / std::gcd(from, to);
    const std::uint64_t source_at = frame * from / to;
    const auto settle = !resampler_
                            ? std::uint64_t{0}
                            : static_cast<std::uint64_t>(
                                  std::ceil(kSettleFrames / std::min(1.0, ratio_)));
    const std::uint64_t start = source_at > settle ? (source_at - settle) / period * period : 0;

    const std::optional<std::uint64_t> reached = source_->seek_to(start);
    if (!reached) return std::nullopt;
    if (resampler_) resampler_->reset();
    pending_.clear();
    source_frames_ = *reached;
    if (*reached < start) {
        // The source ends before the restart point: the target lies beyond the end.
        source_done_ = true;
        converted_frames_ = (*reached * to * 2 + from) / (2 * from);
        return converted_frames_;
    }
    source_done_ = false;
    converted_frames_ = start * to / from;  // exact: start is a whole number of periods

    const std::uint64_t skip = frame - converted_frames_;
    while (!source_done_ && pending_frames() <= skip) convert_block();
    const auto dropped = static_cast<std::size_t>(std::min<std::uint64_t>(skip, pending_frames()));
    pending_.erase(pending_.begin(),
                   pending_.begin() + static_cast<std::ptrdiff_t>(target_.samples(dropped)));
    return next_frame();
}
