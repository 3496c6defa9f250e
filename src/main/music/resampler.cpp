/*
 * Wraps libsamplerate's sinc converter: create checks the ratio and allocates the converter,
 * process runs one src_process call at the fixed ratio, and reset clears the filter history; State
 * owns the converter and frees it when destroyed.
 */
#include "main/music/resampler.h"

#include <utility>

#include <samplerate.h>

namespace {

// A windowed-sinc filter whose passband reaches about 90 % of the lower Nyquist frequency: no
// audible loss for music, and cheap enough to run on the audio thread.
constexpr int kQuality = SRC_SINC_MEDIUM_QUALITY;

}  // namespace

struct Resampler::State {
    SRC_STATE* src = nullptr;
    ~State() {
        if (src != nullptr) src_delete(src);
    }
};

std::unique_ptr<Resampler> Resampler::create(double ratio, int channels, std::string& error) {
    // src_is_valid_ratio returns zero for a ratio outside libsamplerate's supported range, and
    // then no state is allocated.
    if (src_is_valid_ratio(ratio) == 0) {
        error = "the sample rates are too far apart to convert";
        return nullptr;
    }
    auto state = std::make_unique<State>();
    int code = 0;
    state->src = src_new(kQuality, channels, &code);
    // On failure src_new returns null and leaves the error code in code, which src_strerror turns
    // into text.
    if (state->src == nullptr) {
        error = src_strerror(code);
        return nullptr;
    }
    return std::unique_ptr<Resampler>(new Resampler(std::move(state), ratio));
}

Resampler::Resampler(std::unique_ptr<State> state, double ratio)
    : state_(std::move(state)), ratio_(ratio) {}

Resampler::~Resampler() = default;

Resampler::Step Resampler::process(const float* in, std::size_t in_frames, float* out,
                                   std::size_t out_frames, bool last) {
    SRC_DATA data{};
    data.data_in = in;
    data.input_frames = static_cast<long>(in_frames);
    data.data_out = out;
    data.output_frames = static_cast<long>(out_frames);
    data.end_of_input = last ? 1 : 0;
    data.src_ratio = ratio_;
    // A failed call returns zero frames used and produced, with failed set.
    if (src_process(state_->src, &data) != 0) return Step{.failed = true};
    return Step{.used = static_cast<std::size_t>(data.input_frames_used),
                .produced = static_cast<std::size_t>(data.output_frames_gen)};
}

void Resampler::reset() { src_reset(state_->src); }
