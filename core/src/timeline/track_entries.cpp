#include "core/timeline/track_entries.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace korvel::TrackEntries {

std::string defaultRole(int64_t channelInFile) {
    if (channelInFile <= 1) return "Mix";
    if (channelInFile == 2) return "Boom";
    return "Lav " + std::to_string(channelInFile - 2);
}

namespace {
std::string roleOf(const MediaAsset& recording, int64_t channel) {
    if (recording.ixmlData) {
        for (const auto& track : recording.ixmlData->tracks) {
            if (track.channelIndex != channel) continue;
            if (!track.name.empty()) return track.name;
            break;
        }
    }
    return defaultRole(channel);
}
}  // namespace

std::vector<TrackEntry> of(const SyncGroup& group) {
    std::vector<TrackEntry> entries;
    int64_t running = 1;
    for (std::size_t index = 0; index < group.audioMatches.size(); ++index) {
        const MediaAsset& recording = group.audioMatches[index].audio;
        const int64_t channels = std::max<int64_t>(recording.channelCount.value_or(1), 1);
        for (int64_t channel = 1; channel <= (channels < 2 ? 1 : channels); ++channel) {
            entries.push_back(TrackEntry{running++, static_cast<int64_t>(index), channel,
                                         recording.filename(), roleOf(recording, channel)});
        }
    }
    return entries;
}

bool isActive(int64_t track, const SyncGroup& group, const SmartAudioResult* result) {
    return isActive(track, group.manualActiveTracks, result);
}

bool isActive(int64_t track, const std::set<int64_t>& manualActiveTracks, const SmartAudioResult* result) {
    if (!manualActiveTracks.empty()) return manualActiveTracks.contains(track);
    const std::set<int64_t> routed = result ? result->tracksToKeepActive() : std::set<int64_t>{};
    if (!routed.empty()) return routed.contains(track);
    if (!result || !result->bestTrackIndex) return true;
    return *result->bestTrackIndex == track;
}

double coverage(int64_t track, const SmartAudioResult* result) {
    if (!result || result->blocks.empty()) return 0;
    double total = 0;
    double own = 0;
    for (const auto& block : result->blocks) {
        total += block.durationSeconds();
        if (block.activeTrack == track) own += block.durationSeconds();
    }
    return total > 0 ? own / total * 100 : 0;
}

}  // namespace korvel::TrackEntries

namespace korvel::OffspeedText {

std::optional<int64_t> speedPercent(double sensor, double project) {
    if (!(sensor > 0) || !(project > 0) || !std::isfinite(sensor) || !std::isfinite(project)) {
        return std::nullopt;
    }
    const double percent = std::trunc(100 / (sensor / project));
    if (!std::isfinite(percent) || std::abs(percent) > 9.2e18) return std::nullopt;
    return static_cast<int64_t>(percent);
}

std::optional<std::string> rateLine(double sensor, double project) {
    const auto speed = speedPercent(sensor, project);
    if (!speed) return std::nullopt;
    return "Shot at " + std::to_string(static_cast<long long>(std::trunc(sensor))) +
           "fps for project \u2014 plays at " + std::to_string(*speed) + "% speed";
}

}  // namespace korvel::OffspeedText
