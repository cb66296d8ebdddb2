#pragma once

#include <optional>
#include <string>
#include <utility>

#include "core/platform/timecode.h"

namespace korvel {

// Where a file starts on the timecode clock. The label text names the frame that holds the
// file's first sample, as recorders and sound reports name it; it travels with the rate and
// numbering it was written at, so that it is always read back the way it was written (a
// drop-frame text at 30 fps is never read as non-drop). A start measured finer than a frame
// (linear timecode found part-way into a file) also keeps its exact time for matching.
struct StartTimecode {
    StartTimecode() = default;
    explicit StartTimecode(std::string text, std::optional<TimecodeRate> rate = std::nullopt,
                           std::optional<double> exactSeconds = std::nullopt)
        : text(std::move(text)), rate(rate), exactSeconds(exactSeconds) {}

    // "HH:MM:SS:FF", with ";" before the frames at drop-frame rates.
    std::string text;
    // The rate and numbering the text counts at; absent when unknown (a text that came from
    // elsewhere), and readers then choose a rate.
    std::optional<TimecodeRate> rate;
    // Seconds since timecode midnight of the file's first sample, when measured finer than a
    // frame.
    std::optional<double> exactSeconds;

    // The label of a timecode value, at the value's own rate.
    static StartTimecode of(const Timecode& timecode,
                            std::optional<double> exactSeconds = std::nullopt);

    // Seconds since timecode midnight: `exactSeconds` when present, else the text read at its
    // own rate, or at `fallback` when it has none, with the numbering it was written in;
    // 0 for text that is no timecode.
    double seconds(const TimecodeRate& fallback) const;

    // The rate and numbering a clock running on from this start counts at: the start's own
    // rate when known, else `fallback` numbered as the text was written (a 29.97 text written
    // "11:12:00:00" counts non-drop, so its readout does not turn drop-frame and drift).
    TimecodeRate countingRate(const TimecodeRate& fallback) const;

    friend bool operator==(const StartTimecode&, const StartTimecode&) = default;
};

}  // namespace korvel
