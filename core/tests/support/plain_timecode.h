#pragma once
// Timecode counted plainly, for tests that check placements against their own arithmetic
// rather than the program's: the frames from 00:00:00:00 to a label, by SMPTE ST 12-1's
// drop-frame rule, at an exact rational rate.
#include <cstdint>
#include <cstdio>
#include <string>

namespace korvel::testing {

struct PlainRate {
    const char* name;
    int64_t numerator, denominator;
    bool dropFrame;
    // Frame numbers per timecode second: 30 at 29.97.
    int64_t nominal() const { return (numerator + denominator - 1) / denominator; }
};

struct Label {
    int hours, minutes, seconds, frames;
};

// Frames from 00:00:00:00 to a label. At drop-frame rates the first two frame numbers (four at
// 59.94) of every minute but each tenth are not counted.
inline int64_t framesTo(const Label& label, const PlainRate& rate) {
    const int64_t minutes = label.hours * 60 + label.minutes;
    const int64_t skipped = rate.dropFrame ? rate.nominal() / 15 * (minutes - minutes / 10) : 0;
    return (minutes * 60 + label.seconds) * rate.nominal() + label.frames - skipped;
}

inline int64_t framesPerDay(const PlainRate& rate) { return framesTo({24, 0, 0, 0}, rate); }

// The label as a camera writes it: ";" before the frames at drop-frame rates.
inline std::string labelText(const Label& label, const PlainRate& rate) {
    char out[16];
    std::snprintf(out, sizeof out, "%02d:%02d:%02d%c%02d", label.hours, label.minutes,
                  label.seconds, rate.dropFrame ? ';' : ':', label.frames);
    return out;
}

// The time reference of a recording that starts at a label, at a sample rate: the sample in
// which that frame begins (at 29.97 a frame begins part-way through a sample).
inline int64_t timeReferenceAt(const Label& start, const PlainRate& rate, int64_t sampleRate) {
    return framesTo(start, rate) * sampleRate * rate.denominator / rate.numerator;
}

}  // namespace korvel::testing
