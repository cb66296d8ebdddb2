#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The timecode facility: SMPTE ST 12-1 timecode at video frame rates, computed with exact
// integer rationals so that frame counts, texts and real times convert without drift.
//
// Settings shared by every conversion: sub-frames count in hundredths of a frame, the clock
// runs from 00:00:00:00 up to (not including) 24 hours and wraps around, and the components
// of a parsed text are taken as they stand (no clamping, no range errors).
namespace korvel {

// A timecode rate: an exact rational frame rate plus the drop-frame flag.
struct TimecodeRate {
    int64_t numerator = 24;
    int64_t denominator = 1;
    bool dropFrame = false;

    static const TimecodeRate fps23_976;
    static const TimecodeRate fps24;
    static const TimecodeRate fps24_98;
    static const TimecodeRate fps25;
    static const TimecodeRate fps29_97;
    static const TimecodeRate fps29_97DF;
    static const TimecodeRate fps30;
    static const TimecodeRate fps30DF;
    static const TimecodeRate fps47_952;
    static const TimecodeRate fps48;
    static const TimecodeRate fps50;
    static const TimecodeRate fps59_94;
    static const TimecodeRate fps59_94DF;
    static const TimecodeRate fps60;
    static const TimecodeRate fps60DF;
    static const TimecodeRate fps90;
    static const TimecodeRate fps95_904;
    static const TimecodeRate fps96;
    static const TimecodeRate fps100;
    static const TimecodeRate fps119_88;
    static const TimecodeRate fps119_88DF;
    static const TimecodeRate fps120;
    static const TimecodeRate fps120DF;

    // Every rate the facility knows, slowest first (non-drop before drop at equal speed).
    static std::span<const TimecodeRate> all();

    // The facility's rate whose rational rate equals numerator/denominator (compared as
    // fractions, so 60000/2002 finds 29.97) with the given drop flag; none when there is none.
    static std::optional<TimecodeRate> find(int64_t numerator, int64_t denominator, bool dropFrame);

    // This rate with the requested drop-frame numbering where the facility has that variant
    // (29.97 and 30 have both; 25 has no drop-frame form and stays as it is).
    TimecodeRate withDropFrame(bool drop) const;

    double framesPerSecond() const;
    // Frames counted per timecode second: the rate rounded to a whole number (30 for 29.97).
    int64_t timebase() const;
    // Frame numbers skipped at each minute not divisible by ten (0 at non-drop rates).
    int64_t droppedFramesPerMinute() const;
    // Number of frames in 24 hours of timecode at this rate.
    int64_t framesPerDay() const;
    // Real seconds those frames last (86,486.4 at 29.97, where a timecode day runs long).
    double secondsPerDay() const;
    // "29.97 DF", "24", "23.976": for messages and logs.
    std::string name() const;

    friend bool operator==(const TimecodeRate&, const TimecodeRate&) = default;
};

// One timecode value: components as they stand plus the rate they count at.
struct Timecode {
    int64_t hours = 0;
    int64_t minutes = 0;
    int64_t seconds = 0;
    int64_t frames = 0;
    int64_t subFrames = 0;  // hundredths of a frame
    TimecodeRate rate;

    // Reads "HH:MM:SS:FF" with ":" or ";" (also "." or ",") between the components and an
    // optional ".SS" sub-frame suffix. Components are not range-checked. None when the text
    // is not four groups of digits.
    static std::optional<Timecode> parse(std::string_view text, TimecodeRate rate);

    // Reads a text the way it was written: a ";" (or "." or ",") before the frames means
    // drop-frame numbering and ":" throughout means non-drop, wherever `rate` has that variant
    // (30 read as "01:00:00;00" counts drop-frame; 25 has no drop-frame form and stays 25).
    // None when the text is not a timecode (see parse).
    static std::optional<Timecode> read(std::string_view text, TimecodeRate rate);
    // Whether a text was written with drop-frame numbering: a separator other than ":" before
    // the frames (a fourth separator, before sub-frames, does not count).
    static bool writtenDropFrame(std::string_view text);

    // The timecode of a frame count since 00:00:00:00 (drop-frame numbering at drop rates);
    // counts outside one day wrap around the 24-hour clock.
    static Timecode fromFrames(int64_t frameCount, TimecodeRate rate);

    // The timecode of the frame in progress at a real time in seconds since 00:00:00:00: the
    // elapsed frames, seconds × rate computed exactly from the double, rounded DOWN, except that
    // a time within a millionth of a frame below a frame boundary counts as that boundary
    // (3599.99999999 s at 25 fps is 01:00:00:00, 3599.99 s is 00:59:59:24). Times that are not
    // finite give 00:00:00:00.
    static Timecode fromSeconds(double seconds, TimecodeRate rate);

    // The timecode of the frame that holds a sample (a bext time reference) at a sample rate.
    // With a whole sample rate it is exact in integers: the frame in progress at the sample,
    // samples × rate numerator ÷ (sample rate × rate denominator) rounded down, where a frame
    // boundary that falls inside the sample (between it and the next one, as at 29.97 fps,
    // where frames start at fractional sample positions) counts as begun: a recorder starting
    // at a frame writes the whole sample below its boundary. Other sample rates go through
    // fromSeconds.
    static Timecode fromSamples(uint64_t samples, double sampleRate, TimecodeRate rate);

    // Seconds of a sample count at a sample rate (no guard: a rate of 0 gives no finite time).
    static double secondsOfSamples(uint64_t samples, double sampleRate);

    // Frames counted from 00:00:00:00 by the rate's numbering; sub-frames are not counted.
    int64_t frameCount() const;

    // Real time since 00:00:00:00: (frames + subFrames/100) × the frame duration.
    double realTimeSeconds() const;

    // Default text form "HH:MM:SS:FF", with ";" before the frames at drop-frame rates and
    // three frame digits at rates above 100 frames per second. Sub-frames are not written.
    std::string text() const;

    friend bool operator==(const Timecode&, const Timecode&) = default;
};

}  // namespace korvel
