// Where a time falls in a list of keys, as the post-processing curve and the tracks both read
// their keys: in list order, neither sorted nor checked, so the first/last tests go by position
// and equal times form a step. Pure, header-only: the key type only needs a float `time`.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

struct KeyPosition {
    std::size_t key = 0;
    // Set when t lies between key `key` and key `key + 1`: how far along, 0 <= f < 1. Unset,
    // the value of key `key` holds as it is.
    std::optional<float> f;
};

// `keys` must not be empty. At or before the first key: the first; at or after the last: the
// last (the first test wins, so one key holds everywhere); else the first adjacent pair with
// a.time <= t < b.time; else (an unordered list, or a NaN time) the first key.
template <typename Key>
KeyPosition locate_key(std::span<const Key> keys, float t) {
    const std::size_t last = keys.size() - 1;
    if (t <= keys.front().time) return {0, std::nullopt};
    if (t >= keys.back().time) return {last, std::nullopt};
    for (std::size_t i = 0; i < last; ++i) {
        const Key& a = keys[i];
        const Key& b = keys[i + 1];
        // A zero-length pair can never hold t, so the division below never sees zero.
        if (a.time <= t && t < b.time) return {i, (t - a.time) / (b.time - a.time)};
    }
    return {0, std::nullopt};
}
