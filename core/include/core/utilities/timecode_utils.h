#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/platform/timecode.h"

// The one mapping from frames-per-second numbers to timecode rates, and every conversion
// between timecode text, real time, frame counts and Broadcast Wave sample counts.
// All functions are pure, thread-safe and never throw.
namespace korvel::TimecodeUtils {

// Tolerance within which a number counts as the whole rate rather than the 1000/1001 one.
inline constexpr double fractionalRateTolerance = 0.01;
inline constexpr double defaultFrameRate = 24.0;

// The timecode rate for a frames-per-second number: 23.976/23.98 → 23.976, 24 → 24,
// 25 → 25, 29.97 → 29.97 DF, 30 → 30, 48 → 48, 50 → 50, 59.94 → 59.94 DF, 60 → 60,
// anything else (also numbers that are not finite) → 24.
TimecodeRate frameRate(double fps);

// The same mapping, but none for numbers that are not finite or whose rounded value lies
// outside the 64-bit integer range (such numbers have no timecode rate).
std::optional<TimecodeRate> frameRateIfDefined(double fps);

// The facility's rate whose frames per second are `fps` (as `framesPerSecond()` gives them, so
// 29.97002997 finds 30000/1001) with the given numbering; none for any other number. Reads
// rates stored as numbers back into the rates they were.
std::optional<TimecodeRate> exactFrameRate(double fps, bool dropFrame);

// The timecode rate of an iXML TIMECODE_RATE text ("25", "29.97DF", "30000/1001", "25 FPS",
// "29.97NDF"…); none for absent, blank or unreadable texts and rates not above zero.
std::optional<TimecodeRate> timecodeFrameRate(std::optional<std::string_view> ixmlRate);

// Real time of a timecode text read at frameRate(fps); 0 when the text cannot be read.
// Texts are read with the numbering they were written in (see Timecode::read): ";" before
// the frames counts drop-frame, ":" non-drop, wherever the rate has both forms.
double tcToSeconds(std::string_view timecode, double fps);
// Real time of a timecode text read at the given rate (numbering as above); 0 when the text
// cannot be read.
double tcToSeconds(std::string_view timecode, const TimecodeRate& rate);

// Timecode text of the frame in progress at a real time (see Timecode::fromSeconds).
std::string secondsToTC(double seconds, const TimecodeRate& rate);
std::string secondsToTC(double seconds, double fps);

// Timecode text of a whole frame count.
std::string framesToTC(int64_t frames, const TimecodeRate& rate);

// Broadcast Wave time reference (samples since midnight) as seconds: reference ÷ sample rate.
double bextToSeconds(uint64_t timeReference, double sampleRate);
// Timecode text of the frame that holds a time reference's sample (exact in integers for whole
// sample rates; see Timecode::fromSamples).
std::string bextToTC(uint64_t timeReference, double sampleRate, const TimecodeRate& rate);
std::string bextToTC(uint64_t timeReference, double sampleRate, double fps);

}  // namespace korvel::TimecodeUtils
