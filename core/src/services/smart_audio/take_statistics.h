#pragma once

// Order statistics over a take's measures in fixed memory: the values are visited again for each
// counting pass instead of being gathered, so a statistic over an hour of windows needs no more
// memory than one over a minute, and gives the same number as sorting them.
//
// `values` is any callable that calls its argument once for each value, the same values in the
// same order on every call.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvel::take_statistics {

// A key per value whose unsigned order is the values' order (−0 sorts before +0, which compare
// equal as values).
inline uint32_t orderKey(float value) {
    const auto bits = std::bit_cast<uint32_t>(value);
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}
inline float fromOrderKey(uint32_t key) {
    return std::bit_cast<float>((key & 0x80000000u) != 0 ? key & 0x7fffffffu : ~key);
}

namespace detail {
// Counting passes over the keys, a digit of the key at a time from the top.
constexpr int kDigitBits[] = {11, 11, 10};
}  // namespace detail

// The key of the value that `std::nth_element` puts at `position` (counted from 0) of the values
// whose key lies above `after` (none: of all values). `position` must be below their number.
template <typename Values>
uint32_t nthKey(size_t position, const Values& values, std::optional<uint32_t> after = {}) {
    uint32_t prefix = 0;  // the key's digits found so far
    int known = 0;        // how many of its top bits they are
    size_t skipped = 0;   // values with a smaller key
    std::array<size_t, size_t{1} << 11> counts;
    for (const int bits : detail::kDigitBits) {
        counts.fill(0);
        const int shift = 32 - known - bits;
        values([&](float value) {
            const uint32_t key = orderKey(value);
            if (after && key <= *after) return;
            if (known > 0 && (key >> (32 - known)) != prefix) return;
            ++counts[(key >> shift) & ((1u << bits) - 1)];
        });
        uint32_t digit = 0;
        while (skipped + counts[digit] <= position) skipped += counts[digit++];
        prefix = (prefix << bits) | digit;
        known += bits;
    }
    return prefix;
}

template <typename Values>
float nthSmallest(size_t position, const Values& values) {
    return fromOrderKey(nthKey(position, values));
}

// The sum of the `count` smallest values taken in ascending order, as `std::accumulate` gives it
// over the sorted values from 0.0f (`count` must not exceed their number). They are gathered a
// stretch of at most `stretch` values at a time.
template <typename Values>
float sumOfSmallest(size_t count, const Values& values, size_t stretch = 4096) {
    float sum = 0.0f;
    size_t done = 0;
    std::optional<uint32_t> last;  // every value up to this key is in the sum
    std::vector<float> gathered;
    while (done < count) {
        // The stretch ends at the key at `done + stretch − 1`: every copy of it joins the sum.
        const size_t position = std::min(count, done + stretch) - 1 - done;
        const uint32_t end = nthKey(position, values, last);
        gathered.clear();
        size_t copies = 0;
        values([&](float value) {
            const uint32_t key = orderKey(value);
            if ((last && key <= *last) || key > end) return;
            if (key == end) {
                ++copies;
            } else {
                gathered.push_back(value);
            }
        });
        std::sort(gathered.begin(), gathered.end());
        for (const float value : gathered) sum += value;
        done += gathered.size();
        const float value = fromOrderKey(end);
        for (; copies > 0 && done < count; --copies, ++done) sum += value;
        last = end;
    }
    return sum;
}

}  // namespace korvel::take_statistics
