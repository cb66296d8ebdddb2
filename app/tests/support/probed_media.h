#pragma once
// What ffprobe reads of a media file, a clip's offset summed from its stored fields and
// timecode counted with plain integers: the values the window's figures are checked against,
// worked out apart from the program's own arithmetic.
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/models/sync_group.h"

namespace korvel::app::testing {

// ffprobe's answer for `arguments` (e.g. "-show_entries format_tags=time_reference") of `file`,
// the values alone, without a trailing line end.
inline std::string probed(const std::filesystem::path& file, const std::string& arguments) {
    const std::string command = "ffprobe -v error " + arguments + " -of csv=p=0 '" + file.string() + "'";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        ::pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ',')) out.pop_back();
    return out;
}

// A rate as a file declares it, "24000/1001".
struct ProbedRate {
    long long numerator = 0;
    long long denominator = 1;
    double frameSeconds() const { return static_cast<double>(denominator) / static_cast<double>(numerator); }
    // Frame numbers per timecode second: 24 at 23.976.
    long long nominal() const { return (numerator + denominator - 1) / denominator; }
};

// The picture's rate as its stream declares it; 0/1 when ffprobe reads none.
inline ProbedRate probedPictureRate(const std::filesystem::path& file) {
    ProbedRate rate;
    const std::string text = probed(file, "-select_streams v:0 -show_entries stream=r_frame_rate");
    if (std::sscanf(text.c_str(), "%lld/%lld", &rate.numerator, &rate.denominator) != 2 || rate.denominator <= 0) {
        return {};
    }
    return rate;
}

// The frame the picture's start timecode names, counted from 00:00:00:00 without dropped
// frames; -1 when the file carries none.
inline long long probedStartFrame(const std::filesystem::path& file, long long nominal) {
    const std::string text = probed(file, "-select_streams v:0 -show_entries stream_tags=timecode");
    int hours = 0, minutes = 0, seconds = 0, frames = 0;
    char separator = 0;
    if (std::sscanf(text.c_str(), "%d:%d:%d%c%d", &hours, &minutes, &seconds, &separator, &frames) != 5) return -1;
    return ((hours * 60LL + minutes) * 60 + seconds) * nominal + frames;
}

// A Broadcast Wave recording's first sample counted from midnight, and its sample rate.
inline long long probedTimeReference(const std::filesystem::path& file) {
    return std::stoll("0" + probed(file, "-show_entries format_tags=time_reference"));
}
inline long long probedSampleRate(const std::filesystem::path& file) {
    return std::stoll("0" + probed(file, "-select_streams a:0 -show_entries stream=sample_rate"));
}

// The frame a time lies in at `rate`, allowing a millionth of a frame for the rounding of
// seconds.
inline long long frameAt(double seconds, const ProbedRate& rate) {
    return static_cast<long long>(
        std::floor(seconds * static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator) + 1e-6));
}

// "HH:MM:SS:FF" of a frame counted from 00:00:00:00 at `nominal` frames a second, no frames
// dropped.
inline QString plainTimecode(long long frame, long long nominal) {
    return QString::asprintf("%02lld:%02lld:%02lld:%02lld", frame / (3600 * nominal) % 24, frame / (60 * nominal) % 60,
                             frame / nominal % 60, frame % nominal);
}

// The offset at which a group's recording plays under its picture, summed from the fields the
// group stores: the first match's offset and the hand-made one.
inline double storedTotalOffset(const korvel::SyncGroup& group) {
    const double automatic = group.audioMatches.empty() ? 0.0 : group.audioMatches.front().syncOffsetSeconds;
    return automatic + group.manualAudioOffsetSeconds;
}

}  // namespace korvel::app::testing
