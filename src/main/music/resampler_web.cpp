/*
 * Provides Resampler without a converter: create always fails with a reason, so callers get null
 * and never reach process or reset; State is empty.
 */
#include "main/music/resampler.h"

#include <utility>

struct Resampler::State {};

std::unique_ptr<Resampler> Resampler::create(double, int, std::string& error) {
    error = "this build plays and analyses the music at its own sample rate only";
    return nullptr;
}

Resampler::Resampler(std::unique_ptr<State> state, double ratio)
    : state_(std::move(state)), ratio_(ratio) {}

Resampler::~Resampler() = default;

// Never reached: create() makes none.
Resampler::Step Resampler::process(const float*, std::size_t, float*, std::size_t, bool) {
    return Step{.failed = true};
}

void Resampler::reset() {}
