#pragma once
// Sync groups built in memory for the export's tests.
#include <optional>
#include <string>

#include "core/models/sync_group.h"

namespace korvel {

// A matched group of a camera file; with a scene, take or recording name, one recording with
// iXML data (or, given only a recording name, one without).
inline SyncGroup exportGroup(const std::string& videoName,
                             std::optional<std::string> scene = std::nullopt,
                             std::optional<std::string> take = std::nullopt,
                             std::optional<std::string> audioName = std::nullopt,
                             std::optional<std::string> tape = std::nullopt) {
    MediaAsset video(Uuid::random(), "/camera/" + videoName, AssetKind::video);
    video.frameRate = 24;
    video.durationSeconds = 10;
    video.startTimecode = StartTimecode("10:00:00:00");
    std::vector<AudioMatch> matches;
    if (scene || take || audioName || tape) {
        MediaAsset audio(Uuid::random(), "/sound/" + audioName.value_or("T001.WAV"),
                         AssetKind::audio);
        audio.sampleRate = 48000;
        audio.channelCount = 2;
        audio.durationSeconds = 12;
        audio.startTimecode = StartTimecode("09:59:59:00");
        if (scene || take || tape) {
            IXMLData ixml;
            ixml.scene = scene;
            ixml.take = take;
            ixml.tape = tape;
            audio.ixmlData = ixml;
        }
        matches.emplace_back(Uuid::random(), audio, -1.0, 10.0);
    }
    SyncGroup group(Uuid::random(), video, matches,
                    matches.empty() ? MatchStatus::mos() : MatchStatus::matched());
    return group;
}

}  // namespace korvel
