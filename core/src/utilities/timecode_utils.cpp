#include "core/utilities/timecode_utils.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "utilities/ascii_text.h"

namespace korvel::TimecodeUtils {
namespace {

enum class DropFlag { unspecified, drop, nonDrop };

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isSpaceOrNewline(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string trimmed(std::string_view text, bool (*isTrimmed)(char)) {
    while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// Removes every occurrence of `token`; true when there was one.
bool removeAll(std::string& text, std::string_view token) {
    bool found = false;
    for (size_t pos = text.find(token); pos != std::string::npos; pos = text.find(token, pos)) {
        text.erase(pos, token.size());
        found = true;
    }
    return found;
}

// An optional sign and decimal digits only.
std::optional<int64_t> wholeDecimal(const std::string& text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return negative ? -value : value;
}

std::optional<TimecodeRate> fractionRate(const std::string& text, DropFlag& flag,
                                         std::optional<TimecodeRate>& nearest) {
    const std::vector<std::string_view> pieces = ascii::nonEmptyPieces(text, '/');
    if (pieces.size() != 2) return std::nullopt;
    const std::optional<int64_t> numerator = wholeDecimal(trimmed(pieces[0], isBlank));
    const std::optional<int64_t> denominator = wholeDecimal(trimmed(pieces[1], isBlank));
    if (!numerator || !denominator || *numerator < 1 || *denominator < 1) return std::nullopt;
    nearest =
        frameRateIfDefined(static_cast<double>(*numerator) / static_cast<double>(*denominator));
    if (!nearest) return std::nullopt;
    if (flag == DropFlag::unspecified)
        flag = nearest->dropFrame ? DropFlag::drop : DropFlag::nonDrop;
    return TimecodeRate::find(*numerator, *denominator, flag == DropFlag::drop);
}

}  // namespace

std::optional<TimecodeRate> frameRateIfDefined(double fps) {
    if (!std::isfinite(fps) || std::fabs(fps) >= 9.2e18) return std::nullopt;
    const long long whole = std::llround(fps);  // halves away from zero
    const bool fractional = std::fabs(fps - static_cast<double>(whole)) > fractionalRateTolerance;
    switch (whole) {
        case 24:
            return fractional ? TimecodeRate::fps23_976 : TimecodeRate::fps24;
        case 25:
            return TimecodeRate::fps25;
        case 30:
            return fractional ? TimecodeRate::fps29_97DF : TimecodeRate::fps30;
        case 48:
            return TimecodeRate::fps48;
        case 50:
            return TimecodeRate::fps50;
        case 60:
            return fractional ? TimecodeRate::fps59_94DF : TimecodeRate::fps60;
        default:
            return TimecodeRate::fps24;
    }
}

TimecodeRate frameRate(double fps) { return frameRateIfDefined(fps).value_or(TimecodeRate::fps24); }

std::optional<TimecodeRate> exactFrameRate(double fps, bool dropFrame) {
    if (!(fps > 0) || !std::isfinite(fps)) return std::nullopt;
    for (const TimecodeRate& rate : TimecodeRate::all()) {
        if (rate.dropFrame == dropFrame && std::fabs(rate.framesPerSecond() / fps - 1) < 1e-9)
            return rate;
    }
    return std::nullopt;
}

std::optional<TimecodeRate> timecodeFrameRate(std::optional<std::string_view> ixmlRate) {
    if (!ixmlRate) return std::nullopt;
    std::string text = ascii::upperCased(trimmed(*ixmlRate, isSpaceOrNewline));
    if (text.empty()) return std::nullopt;

    DropFlag flag = DropFlag::unspecified;
    if (removeAll(text, "NDF")) {
        flag = DropFlag::nonDrop;
    } else if (removeAll(text, "DF")) {
        flag = DropFlag::drop;
    }
    removeAll(text, "FPS");
    text = trimmed(text, isBlank);

    std::optional<TimecodeRate> nearest;
    if (text.find('/') != std::string::npos) {
        if (auto exact = fractionRate(text, flag, nearest)) return exact;
        if (!nearest) return std::nullopt;
    } else {
        if (text.empty()) return std::nullopt;
        char* end = nullptr;
        const double number = std::strtod(text.c_str(), &end);
        if (end != text.c_str() + text.size() || !(number > 0)) return std::nullopt;
        nearest = frameRateIfDefined(number);
        if (!nearest) return std::nullopt;
    }
    if (flag == DropFlag::unspecified) return nearest;
    return nearest->withDropFrame(flag == DropFlag::drop);
}

double tcToSeconds(std::string_view timecode, const TimecodeRate& rate) {
    const std::optional<Timecode> tc = Timecode::read(timecode, rate);
    return tc ? tc->realTimeSeconds() : 0.0;
}

double tcToSeconds(std::string_view timecode, double fps) {
    return tcToSeconds(timecode, frameRate(fps));
}

std::string secondsToTC(double seconds, const TimecodeRate& rate) {
    return Timecode::fromSeconds(seconds, rate).text();
}

std::string secondsToTC(double seconds, double fps) { return secondsToTC(seconds, frameRate(fps)); }

std::string framesToTC(int64_t frames, const TimecodeRate& rate) {
    return Timecode::fromFrames(frames, rate).text();
}

double bextToSeconds(uint64_t timeReference, double sampleRate) {
    return Timecode::secondsOfSamples(timeReference, sampleRate);
}

std::string bextToTC(uint64_t timeReference, double sampleRate, const TimecodeRate& rate) {
    return Timecode::fromSamples(timeReference, sampleRate, rate).text();
}

std::string bextToTC(uint64_t timeReference, double sampleRate, double fps) {
    return bextToTC(timeReference, sampleRate, frameRate(fps));
}

}  // namespace korvel::TimecodeUtils
