// Wall time for the set-up logs and benchmarks: milliseconds since a moment of the steady clock,
// and a stopwatch whose laps add up to the whole.
#pragma once

#include <chrono>

inline double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

class Stopwatch {
public:
    // Milliseconds since the last lap (or the start), and a new lap begins now.
    double lap_ms() {
        const auto now = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - lap_start_).count();
        lap_start_ = now;
        return ms;
    }

private:
    std::chrono::steady_clock::time_point lap_start_ = std::chrono::steady_clock::now();
};
