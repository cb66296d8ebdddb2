#include "core/platform/timecode.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace korvel {
namespace {

using Int128 = __int128;

// Floor division for a positive divisor.
Int128 floorDiv(Int128 a, Int128 b) {
    Int128 q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}

Int128 positiveModulo(Int128 a, Int128 b) {
    const Int128 r = a % b;
    return r < 0 ? r + b : r;
}

// ceil(a / b) for a positive divisor.
Int128 ceilDiv(Int128 a, Int128 b) { return -floorDiv(-a, b); }

// seconds × rate in frames, exact from the double's binary value, as the frame in progress:
// rounded down, except that a value within a millionth of a frame below a whole frame snaps up
// to it (times computed in floating point land just short of a boundary they mean).
// Absurdly large times (beyond 2^100 s) give 0.
Int128 frameInProgress(double seconds, const TimecodeRate& rate) {
    if (!std::isfinite(seconds) || seconds == 0) return 0;
    int exponent = 0;
    const double fraction = std::frexp(seconds, &exponent);  // seconds = fraction × 2^exponent
    const auto mantissa = static_cast<int64_t>(std::ldexp(fraction, 53));
    exponent -= 53;  // seconds = mantissa × 2^exponent, exactly
    Int128 numerator = static_cast<Int128>(mantissa) * rate.numerator;
    Int128 denominator = rate.denominator;
    if (exponent >= 0) {
        if (exponent > 48) return 0;
        numerator <<= exponent;
    } else {
        if (-exponent > 100) return 0;
        denominator <<= -exponent;
    }
    // frames = numerator / denominator; snap when the distance to the next whole frame is at
    // most 1e-6 frame: (next × denominator − numerator) × 10^6 ≤ denominator.
    const Int128 down = floorDiv(numerator, denominator);
    const Int128 shortfall = (down + 1) * denominator - numerator;
    constexpr Int128 kMillion = 1'000'000;
    return shortfall <= denominator / kMillion ? down + 1 : down;
}

constexpr int64_t kSecondsPerDay = 86400;

}  // namespace

const TimecodeRate TimecodeRate::fps23_976{24000, 1001, false};
const TimecodeRate TimecodeRate::fps24{24, 1, false};
const TimecodeRate TimecodeRate::fps24_98{25000, 1001, false};
const TimecodeRate TimecodeRate::fps25{25, 1, false};
const TimecodeRate TimecodeRate::fps29_97{30000, 1001, false};
const TimecodeRate TimecodeRate::fps29_97DF{30000, 1001, true};
const TimecodeRate TimecodeRate::fps30{30, 1, false};
const TimecodeRate TimecodeRate::fps30DF{30, 1, true};
const TimecodeRate TimecodeRate::fps47_952{48000, 1001, false};
const TimecodeRate TimecodeRate::fps48{48, 1, false};
const TimecodeRate TimecodeRate::fps50{50, 1, false};
const TimecodeRate TimecodeRate::fps59_94{60000, 1001, false};
const TimecodeRate TimecodeRate::fps59_94DF{60000, 1001, true};
const TimecodeRate TimecodeRate::fps60{60, 1, false};
const TimecodeRate TimecodeRate::fps60DF{60, 1, true};
const TimecodeRate TimecodeRate::fps90{90, 1, false};
const TimecodeRate TimecodeRate::fps95_904{96000, 1001, false};
const TimecodeRate TimecodeRate::fps96{96, 1, false};
const TimecodeRate TimecodeRate::fps100{100, 1, false};
const TimecodeRate TimecodeRate::fps119_88{120000, 1001, false};
const TimecodeRate TimecodeRate::fps119_88DF{120000, 1001, true};
const TimecodeRate TimecodeRate::fps120{120, 1, false};
const TimecodeRate TimecodeRate::fps120DF{120, 1, true};

std::span<const TimecodeRate> TimecodeRate::all() {
    static const std::array<TimecodeRate, 23> rates{
        fps23_976, fps24, fps24_98, fps25,     fps29_97,    fps29_97DF, fps30,   fps30DF,
        fps47_952, fps48, fps50,    fps59_94,  fps59_94DF,  fps60,      fps60DF, fps90,
        fps95_904, fps96, fps100,   fps119_88, fps119_88DF, fps120,     fps120DF};
    return rates;
}

TimecodeRate TimecodeRate::withDropFrame(bool drop) const {
    if (dropFrame == drop) return *this;
    return find(numerator, denominator, drop).value_or(*this);
}

std::optional<TimecodeRate> TimecodeRate::find(int64_t numerator, int64_t denominator,
                                               bool dropFrame) {
    if (numerator <= 0 || denominator <= 0) return std::nullopt;
    for (const TimecodeRate& rate : all()) {
        if (rate.dropFrame == dropFrame && static_cast<Int128>(rate.numerator) * denominator ==
                                               static_cast<Int128>(numerator) * rate.denominator) {
            return rate;
        }
    }
    return std::nullopt;
}

double TimecodeRate::framesPerSecond() const {
    return static_cast<double>(numerator) / static_cast<double>(denominator);
}

int64_t TimecodeRate::timebase() const { return (numerator + denominator / 2) / denominator; }

int64_t TimecodeRate::droppedFramesPerMinute() const {
    // Two frame numbers per minute at 30, four at 60, eight at 120.
    return dropFrame ? timebase() / 15 : 0;
}

int64_t TimecodeRate::framesPerDay() const {
    const int64_t perTenMinutes = timebase() * 600 - 9 * droppedFramesPerMinute();
    return perTenMinutes * (kSecondsPerDay / 600);
}

double TimecodeRate::secondsPerDay() const {
    return static_cast<double>(framesPerDay()) * static_cast<double>(denominator) /
           static_cast<double>(numerator);
}

std::string TimecodeRate::name() const {
    char buffer[32];
    if (denominator == 1) {
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(numerator));
    } else {
        std::snprintf(buffer, sizeof buffer, "%.3f", framesPerSecond());
        // 23.976, 29.970 → 29.97, 119.880 → 119.88
        std::string text = buffer;
        while (text.back() == '0') text.pop_back();
        std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    }
    return std::string(buffer) + (dropFrame ? " DF" : "");
}

std::optional<Timecode> Timecode::parse(std::string_view text, TimecodeRate rate) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    std::array<int64_t, 5> groups{};
    size_t count = 0;
    size_t digits = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (++digits > 9) return std::nullopt;  // keeps frame arithmetic far from overflow
            groups[count] = groups[count] * 10 + (c - '0');
        } else if (c == ':' || c == ';' || c == '.' || c == ',') {
            if (digits == 0 || ++count == groups.size()) return std::nullopt;
            digits = 0;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || count < 3) return std::nullopt;
    return Timecode{groups[0], groups[1], groups[2], groups[3], count == 4 ? groups[4] : 0, rate};
}

Timecode Timecode::fromFrames(int64_t frameCount, TimecodeRate rate) {
    int64_t frames = static_cast<int64_t>(positiveModulo(frameCount, rate.framesPerDay()));
    const int64_t base = rate.timebase();
    const int64_t dropped = rate.droppedFramesPerMinute();
    if (dropped > 0) {
        // Renumber: frame labels 00 and 01 (…) are skipped at every minute but each tenth.
        const int64_t perTenMinutes = base * 600 - 9 * dropped;
        const int64_t perMinute = base * 60 - dropped;
        const int64_t tens = frames / perTenMinutes;
        const int64_t rest = frames % perTenMinutes;
        frames += 9 * dropped * tens;
        if (rest > dropped) frames += dropped * ((rest - dropped) / perMinute);
    }
    Timecode tc;
    tc.rate = rate;
    tc.frames = frames % base;
    const int64_t totalSeconds = frames / base;
    tc.seconds = totalSeconds % 60;
    tc.minutes = (totalSeconds / 60) % 60;
    tc.hours = totalSeconds / 3600;
    return tc;
}

Timecode Timecode::fromSeconds(double seconds, TimecodeRate rate) {
    const Int128 frames = positiveModulo(frameInProgress(seconds, rate), rate.framesPerDay());
    return fromFrames(static_cast<int64_t>(frames), rate);
}

Timecode Timecode::fromSamples(uint64_t samples, double sampleRate, TimecodeRate rate) {
    const bool wholeRate = std::isfinite(sampleRate) && sampleRate >= 1 &&
                           sampleRate < 9007199254740992.0 && std::trunc(sampleRate) == sampleRate;
    if (!wholeRate) return fromSeconds(secondsOfSamples(samples, sampleRate), rate);
    // The last frame that has begun before the next sample: ceil((samples + 1) × num ÷
    // (sampleRate × den)) − 1. Equal to floor(samples × num ÷ (sampleRate × den)) unless a
    // boundary lies strictly between this sample and the next.
    const Int128 numerator = (static_cast<Int128>(samples) + 1) * rate.numerator;
    const Int128 denominator =
        static_cast<Int128>(static_cast<int64_t>(sampleRate)) * rate.denominator;
    const Int128 frames = positiveModulo(ceilDiv(numerator, denominator) - 1, rate.framesPerDay());
    return fromFrames(static_cast<int64_t>(frames), rate);
}

double Timecode::secondsOfSamples(uint64_t samples, double sampleRate) {
    return static_cast<double>(samples) / sampleRate;
}

bool Timecode::writtenDropFrame(std::string_view text) {
    // The third separator stands before the frames; a fourth one only before sub-frames.
    int separators = 0;
    for (char c : text) {
        if (c == ':' || c == ';' || c == '.' || c == ',') {
            if (++separators == 3) return c != ':';
        }
    }
    return false;
}

std::optional<Timecode> Timecode::read(std::string_view text, TimecodeRate rate) {
    return parse(text, rate.withDropFrame(writtenDropFrame(text)));
}

int64_t Timecode::frameCount() const {
    const int64_t base = rate.timebase();
    const int64_t totalMinutes = hours * 60 + minutes;
    const int64_t nominal = (totalMinutes * 60 + seconds) * base + frames;
    return nominal - rate.droppedFramesPerMinute() * (totalMinutes - totalMinutes / 10);
}

double Timecode::realTimeSeconds() const {
    // (frames + sub/100) × den / num, as an exact quotient and remainder.
    const Int128 numerator =
        (static_cast<Int128>(frameCount()) * 100 + subFrames) * rate.denominator;
    const Int128 denominator = static_cast<Int128>(rate.numerator) * 100;
    const Int128 whole = floorDiv(numerator, denominator);
    const Int128 rest = numerator - whole * denominator;
    return static_cast<double>(whole) +
           static_cast<double>(rest) / static_cast<double>(denominator);
}

std::string Timecode::text() const {
    const int frameDigits = rate.timebase() > 100 ? 3 : 2;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld%c%0*lld",
                  static_cast<long long>(hours), static_cast<long long>(minutes),
                  static_cast<long long>(seconds), rate.dropFrame ? ';' : ':', frameDigits,
                  static_cast<long long>(frames));
    return buffer;
}

}  // namespace korvel
