#pragma once
// The channels of a clip as the detail timeline and the inspector list them: numbered from 1
// over every recording in match order, with each channel's role and whether it is active in
// the exported clip.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/models/sync_group.h"
#include "core/services/smart_audio/smart_audio_model.h"

namespace korvel {

struct TrackEntry {
    int64_t id = 0;           // running channel number over all recordings, from 1
    int64_t fileIdx = 0;      // the recording's position among the matches, from 0
    int64_t trackInFile = 0;  // channel within its recording, from 1
    std::string fileName;
    std::string role;  // the iXML track name, else Mix, Boom, Lav 1, Lav 2…

    friend bool operator==(const TrackEntry&, const TrackEntry&) = default;
};

namespace TrackEntries {

// The role of channel `c` of a recording without a name for it: "Mix", "Boom", "Lav <c−2>".
std::string defaultRole(int64_t channelInFile);
// One entry per channel of every match; a recording without a channel count, or with fewer
// than 2, counts as one channel.
std::vector<TrackEntry> of(const SyncGroup& group);

// Whether a channel is active: hand-chosen channels when there are any, else the channels the
// result's blocks route, else every channel without a best channel, else the best channel.
bool isActive(int64_t track, const SyncGroup& group, const SmartAudioResult* result);
// The same from the hand-chosen channels alone (a view that holds no whole group).
bool isActive(int64_t track, const std::set<int64_t>& manualActiveTracks, const SmartAudioResult* result);
// Share (0…100) of the summed block durations routed to the channel; 0 without blocks.
double coverage(int64_t track, const SmartAudioResult* result);

}  // namespace TrackEntries
}  // namespace korvel

namespace korvel::OffspeedText {
// The playback speed of a clip shot at `sensor` fps in a `project` fps timeline, in whole
// percent truncated (60 in 23.976 reads 39); none when either rate gives no finite figure.
std::optional<int64_t> speedPercent(double sensor, double project);
// "Shot at 120fps for project — plays at 20% speed"; none without a speed.
std::optional<std::string> rateLine(double sensor, double project);
}  // namespace korvel::OffspeedText
