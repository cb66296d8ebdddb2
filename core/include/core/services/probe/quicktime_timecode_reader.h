#pragma once

// Start timecode of a QuickTime-family movie (mov, mp4, m4v) from its first timecode track, read
// by walking the atom tree of the file directly (moov -> trak -> mdia -> hdlr/minf -> stbl ->
// stsd/stco/co64/stsz) and reading the track's first sample, a frame number. Only atom headers and
// a few fields are read; every atom size is clamped to the bytes left in its parent and in the
// file, and each level's walk stops after 10,000 headers. Nothing here throws: a file without a
// usable timecode track gives no result. Calls share no state and may run on any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/platform/timecode.h"

namespace korvel {

struct QuickTimeTimecode {
    // Start timecode text, "HH:MM:SS:FF", or "HH:MM:SS;FF" when the track is drop-frame.
    std::string timecode;
    // Timescale / frame duration of the timecode description; absent when either is 0 or the rate
    // is above 240 (the text then counts the frame number at 24 frames per second, and the probe
    // takes the rate for unusable: the clip has no start timecode).
    std::optional<double> projectFrameRate;
    // The timecode rate the text counts at (absent with projectFrameRate).
    std::optional<TimecodeRate> timecodeRate;
    // The timecode description's timescale and frame duration, whose quotient is the rate (0
    // where the track has no description).
    std::uint32_t timescale = 0;
    std::uint32_t frameDuration = 0;
    // The drop-frame flag (bit 0 of the timecode description's flags).
    bool dropFrame = false;
    // The first sample's frame number (its magnitude).
    std::uint32_t frameNumber = 0;
    // Nominal frames per second byte of the timecode description (e.g. 30 for 29.97), 0 if unset.
    std::uint8_t framesPerSecond = 0;
};

class QuickTimeTimecodeReader {
  public:
    // The start timecode of the file's first timecode track with a chunk offset, or nothing.
    static std::optional<QuickTimeTimecode> read(const std::filesystem::path& file);
};

}  // namespace korvel
