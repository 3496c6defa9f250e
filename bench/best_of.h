// The benchmarks' timing: the best of a few runs of some work, the run least disturbed by the
// rest of the machine. Header-only, as the benchmarks share no library of their own.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>

// The least that `clock_seconds` advanced over one run of `work`, of `runs` runs.
inline double best_of(const std::function<void()>& work, const std::function<double()>& clock_seconds,
                      int runs = 3) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double start = clock_seconds();
        work();
        best = std::min(best, clock_seconds() - start);
    }
    return best;
}

// In wall time (the steady clock).
inline double best_seconds(const std::function<void()>& work, int runs = 3) {
    return best_of(work, [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }, runs);
}
