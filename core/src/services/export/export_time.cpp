// Times, rates and roles of the export.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

#include "core/platform/timecode.h"
#include "core/services/export/fcpxml_exporter.h"
#include "core/utilities/timecode_utils.h"

namespace korvel {
namespace {

using zephrane::Time;

struct Grid {
    int64_t nominal;  // the rate rounded to a whole number
    bool ntsc;        // the 1000/1001 variant of `nominal`
};

Grid gridOf(double fps) {
    if (!std::isfinite(fps) || fps < 0.5) return {24, false};
    const int64_t nominal = std::llround(fps);
    return {nominal, std::fabs(fps - static_cast<double>(nominal)) > 0.01};
}

// Frames per second of the grid, exactly.
mpq_class gridRate(const Grid& grid) {
    mpq_class rate = grid.ntsc ? mpq_class(grid.nominal * 1000, 1001) : mpq_class(grid.nominal);
    rate.canonicalize();
    return rate;
}

// Nearest whole number, halves away from zero.
int64_t roundHalfAway(const mpq_class& value) {
    mpq_class magnitude = abs(value) + mpq_class(1, 2);
    mpz_class whole = magnitude.get_num() / magnitude.get_den();
    if (sgn(value) < 0) whole = -whole;
    return zephrane::toInt64(whole).value_or(0);
}

// The export converts a few times per clip; the exact fractions involved fit machine integers
// for any real recording, so these work on them and leave GMP to the values that do not.
// Machine integers up to this size multiply in 128 bits without overflow.
constexpr int64_t smallLimit = int64_t{1} << 40;

bool isSmall(int64_t value) { return value > -smallLimit && value < smallLimit; }

// numerator / denominator (denominator > 0) to the nearest whole number, halves away from zero.
int64_t roundHalfAway(__int128 numerator, __int128 denominator) {
    const bool negative = numerator < 0;
    const __int128 magnitude =
        (2 * (negative ? -numerator : numerator) + denominator) / (2 * denominator);
    if (magnitude > std::numeric_limits<int64_t>::max()) return 0;  // as the GMP path does
    return static_cast<int64_t>(negative ? -magnitude : magnitude);
}

// The grid's rate as numerator / denominator frames per second.
std::pair<int64_t, int64_t> gridFraction(const Grid& grid) {
    return grid.ntsc ? std::pair{grid.nominal * 1000, int64_t{1001}}
                     : std::pair{grid.nominal, int64_t{1}};
}

// numerator / denominator seconds (denominator > 0), both small.
Time exactTime(int64_t numerator, int64_t denominator) {
    const int64_t divisor = std::gcd(numerator, denominator);
    return Time(mpq_class(numerator / divisor, denominator / divisor));
}

}  // namespace

Time FCPXMLExporter::frameDurationTime(double fps) {
    const Grid grid = gridOf(fps);
    return grid.ntsc ? Time(1001, grid.nominal * 1000) : Time(1, grid.nominal);
}

int64_t FCPXMLExporter::frameCount(double seconds, double fps) {
    if (!std::isfinite(seconds)) return 0;
    const Grid grid = gridOf(fps);
    // The product in doubles is within 1e-7 of the exact one below 1e8 frames: when it lies
    // farther than that from a half frame, it rounds to the same whole frame.
    const auto [rateNumerator, rateDenominator] = gridFraction(grid);
    const double frames =
        seconds * (static_cast<double>(rateNumerator) / static_cast<double>(rateDenominator));
    if (std::fabs(frames) < 1e8 && std::fabs(std::fabs(frames - std::trunc(frames)) - 0.5) > 1e-6)
        return std::llround(frames);
    return roundHalfAway(mpq_class(seconds) * gridRate(grid));
}

int64_t FCPXMLExporter::wholeFrames(double seconds, double fps) {
    if (!std::isfinite(seconds)) return 0;
    const Grid grid = gridOf(fps);
    const auto [rateNumerator, rateDenominator] = gridFraction(grid);
    // A length that is a whole number of frames comes out of the file a hair short in doubles
    // (10.01 s at 23.976 is 239.9999…): a millionth of a frame, far below one sample, counts
    // as the whole frame.
    constexpr double tolerance = 1e-6;
    const double frames =
        seconds * (static_cast<double>(rateNumerator) / static_cast<double>(rateDenominator));
    if (std::fabs(frames) < 1e8) return static_cast<int64_t>(std::floor(frames + tolerance));
    const mpq_class exact = mpq_class(seconds) * gridRate(grid) + mpq_class(1, 1000000);
    mpz_class whole;
    mpz_fdiv_q(whole.get_mpz_t(), exact.get_num_mpz_t(), exact.get_den_mpz_t());
    return zephrane::toInt64(whole).value_or(0);
}

Time FCPXMLExporter::timeFromFrames(int64_t frames, double fps) {
    const Grid grid = gridOf(fps);
    const auto [rateNumerator, rateDenominator] = gridFraction(grid);
    if (isSmall(frames) && isSmall(rateNumerator))
        return exactTime(frames * rateDenominator, rateNumerator);
    return frameDurationTime(fps) * frames;
}

std::optional<Time> FCPXMLExporter::timecodeToTime(const std::optional<std::string>& text,
                                                   double fps) {
    if (!text) return std::nullopt;
    return timecodeToTime(StartTimecode(*text), fps);
}

std::optional<Time> FCPXMLExporter::timecodeToTime(const std::optional<StartTimecode>& start,
                                                   double fps) {
    if (!start) return std::nullopt;
    // The label is read at the rate and numbering it was written at when it carries them.
    const TimecodeRate rate = start->rate.value_or(TimecodeUtils::frameRate(fps));
    const auto timecode = start->rate ? Timecode::parse(start->text, rate)
                                      : Timecode::read(start->text, rate);
    if (!timecode) return std::nullopt;
    // The timecode's real time, exactly, then the nearest frame of the export's grid: the same
    // frame whenever the timecode counts at that grid's rate.
    const int64_t labelFrames = timecode->frameCount();
    const auto [gridNumerator, gridDenominator] = gridFraction(gridOf(fps));
    if (isSmall(labelFrames) && isSmall(rate.numerator) && rate.numerator > 0 &&
        isSmall(rate.denominator) && isSmall(gridNumerator)) {
        const __int128 numerator =
            static_cast<__int128>(labelFrames) * rate.denominator * gridNumerator;
        const __int128 denominator = static_cast<__int128>(rate.numerator) * gridDenominator;
        return timeFromFrames(roundHalfAway(numerator, denominator), fps);
    }
    const mpq_class seconds =
        mpq_class(timecode->frameCount()) * mpq_class(rate.denominator, rate.numerator);
    return timeFromFrames(roundHalfAway(seconds * gridRate(gridOf(fps))), fps);
}

std::optional<Time> FCPXMLExporter::durationTime(std::optional<double> seconds, double fps) {
    if (!seconds || !(*seconds > 0)) return std::nullopt;
    // A camera file shorter than one frame still shows the frame it holds: it lasts that frame,
    // not a clip of no length that the editor refuses. (Recordings are declared to the sample.)
    return timeFromFrames(std::max<int64_t>(wholeFrames(*seconds, fps), 1), fps);
}

Time FCPXMLExporter::manualOffsetTime(double seconds, double fps) {
    if (!(std::fabs(seconds) >= 0.0001)) return Time();
    return timeFromFrames(frameCount(seconds, fps), fps);
}

std::optional<Time> FCPXMLExporter::audioStartTime(const MediaAsset& audio) {
    if (audio.bextTimeReference && *audio.bextTimeReference != 0) {
        double rate = audio.sampleRate.value_or(48000);
        if (!std::isfinite(rate) || rate < 1) rate = 48000;
        mpq_class start(mpz_class(std::to_string(*audio.bextTimeReference)),
                        mpz_class(static_cast<long>(std::trunc(rate))));
        start.canonicalize();
        return Time(start);
    }
    if (!audio.startTimecode) return std::nullopt;
    // A start measured finer than a frame (linear timecode) is placed to the sample.
    if (const auto exact = audio.startTimecode->exactSeconds; exact && std::isfinite(*exact)) {
        double rate = audio.sampleRate.value_or(48000);
        if (!std::isfinite(rate) || rate < 1) rate = 48000;
        const auto whole = static_cast<long>(std::trunc(rate));
        const auto samples = static_cast<long>(std::llround(*exact * static_cast<double>(whole)));
        return Time(mpq_class(samples, whole));
    }
    return timecodeToTime(audio.startTimecode, audio.frameRate.value_or(24));
}

bool FCPXMLExporter::isDropFrame(double fps) {
    const Grid grid = gridOf(fps);
    return grid.ntsc && (grid.nominal == 30 || grid.nominal == 60);
}

std::string FCPXMLExporter::defaultSubrole(int64_t track) {
    if (track == 1) return "Mix";
    if (track == 2) return "Boom";
    return "Lav " + std::to_string(track - 2);
}

std::optional<std::string> FCPXMLExporter::recorderTrackName(int64_t track,
                                                             const MediaAsset& audio) {
    if (!audio.ixmlData) return std::nullopt;
    for (const IXMLTrack& t : audio.ixmlData->tracks) {
        if (t.channelIndex != track) continue;
        if (t.name.empty()) return std::nullopt;
        return t.name;
    }
    return std::nullopt;
}

bool FCPXMLExporter::carriesTimecode(int64_t track, const MediaAsset& audio,
                                     const ExportSettings& settings) {
    if (const auto name = recorderTrackName(track, audio)) {
        // The name's words in lower case: "LTC", "TC In", "Timecode", "Time Code", "SMPTE-LTC".
        std::vector<std::string> words(1);
        for (const char c : *name) {
            if (std::isalnum(static_cast<unsigned char>(c))) {
                words.back() += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            } else if (!words.back().empty()) {
                words.emplace_back();
            }
        }
        const auto has = [&](std::string_view word) {
            return std::find(words.begin(), words.end(), word) != words.end();
        };
        if (has("ltc") || has("tc") || has("timecode") || has("smpte") ||
            (has("time") && has("code")))
            return true;
    }
    // The channel the start was decoded from: only a recording without a time reference is
    // read that way, and its start is measured finer than a frame.
    return settings.ltcChannel && *settings.ltcChannel == track &&
           audio.bextTimeReference.value_or(0) == 0 && audio.startTimecode &&
           audio.startTimecode->exactSeconds;
}

std::string FCPXMLExporter::audioRoleName(int64_t track, const MediaAsset& audio,
                                          const ExportSettings& settings) {
    if (carriesTimecode(track, audio, settings))
        return std::string(kTimecodeRole) + "." + recorderTrackName(track, audio).value_or("LTC");
    if (const auto name = recorderTrackName(track, audio)) return settings.audioBaseRole + "." + *name;
    const auto it = settings.subroleMap.find(track);
    const std::string subrole = it != settings.subroleMap.end() ? it->second : defaultSubrole(track);
    return settings.audioBaseRole + "." + subrole;
}

}  // namespace korvel
