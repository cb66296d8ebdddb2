#pragma once
// A shooting day of matched groups built in memory, for the benchmarks that export one: two
// cameras on every take, each take one 4-channel Broadcast Wave recording with iXML scene and
// take.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/services/export/fcpxml_exporter.h"

namespace korvel::bench {

inline std::string timecodeAt(int64_t seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld:00",
                  static_cast<long long>(seconds / 3600 % 24),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

// Take t of the day rolls at 08:00 + 40 s × t for 30 s; the sound rolls 2 s before. A day too
// short for that starts earlier, and then the takes follow closer (34 s apart at the least,
// so that recordings never overlap): every take stays within one day.
inline std::vector<SyncGroup> shootingDay(int64_t groupCount) {
    constexpr int64_t kDay = 24 * 3600, kRecording = 34, kPreRoll = 2;
    const int64_t takes = std::max<int64_t>(groupCount / 2, 1);
    const int64_t spacing =
        std::max<int64_t>(kRecording, std::min<int64_t>(40, (kDay - kRecording) / takes));
    const int64_t firstStart = std::max<int64_t>(
        kPreRoll, std::min<int64_t>(8 * 3600, kDay - kRecording - spacing * (takes - 1)));
    std::vector<SyncGroup> groups;
    groups.reserve(static_cast<size_t>(groupCount));
    for (int64_t t = 0; t < groupCount / 2; ++t) {
        const int64_t start = firstStart + spacing * t;
        const std::string scene = std::to_string(1 + t / 8) + "A";
        const std::string take = std::to_string(1 + t % 8);
        MediaAsset audio(Uuid::random(), "/day/sound/T" + std::to_string(t) + ".WAV",
                         AssetKind::audio);
        audio.sampleRate = 48000;
        audio.channelCount = 4;
        audio.durationSeconds = 34;
        audio.bextTimeReference = static_cast<uint64_t>(start - 2) * 48000;
        IXMLData ixml;
        ixml.scene = scene;
        ixml.take = take;
        ixml.tape = "DAY1";
        audio.ixmlData = ixml;
        for (const char camera : {'A', 'B'}) {
            char name[32];
            std::snprintf(name, sizeof name, "%c001C%04lld.mov", camera, static_cast<long long>(t));
            MediaAsset video(Uuid::random(), std::filesystem::path("/day/camera") / name,
                             AssetKind::video);
            video.frameRate = 24;
            video.projectFrameRate = 24;
            video.width = 3840;
            video.height = 2160;
            video.durationSeconds = 30;
            video.startTimecode = StartTimecode(timecodeAt(start));
            groups.emplace_back(
                Uuid::random(), video,
                std::vector<AudioMatch>{AudioMatch(Uuid::random(), audio, -2.0, 30.0)},
                MatchStatus::matched());
        }
    }
    return groups;
}

}  // namespace korvel::bench
