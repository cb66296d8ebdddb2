#pragma once

// Groups and files shared by the session store and project file tests.

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/models/sync_group.h"
#include "support/scoped_temp_folder.h"

namespace korvel::testing {

inline MediaAsset cameraClip(const std::filesystem::path& path) {
    MediaAsset asset(Uuid::random(), path, AssetKind::video);
    asset.frameRate = 25;
    return asset;
}

inline AudioMatch recording(const std::filesystem::path& path, double offset) {
    MediaAsset audio(Uuid::random(), path, AssetKind::audio);
    audio.sampleRate = 48000;
    return AudioMatch(Uuid::random(), audio, offset, 10);
}

// A group whose every edit differs from a fresh group's.
inline SyncGroup editedGroup(const std::filesystem::path& video) {
    SyncGroup group(Uuid::random(), cameraClip(video),
                    {recording("/sound/SC1 T1.wav", 3.5), recording("/sound/SC1 T1_2.wav", 1)},
                    MatchStatus::ambiguous(3), "1-3");
    group.manualAudioOffsetSeconds = -0.04;
    group.audioAnchorOffsetInAudioSeconds = 2.25;
    group.manualActiveTracks = {3, 1, 2};
    group.manualBlockOverrides = {BlockOverride{Uuid::random(), 1.5, 4.25, 2}};
    group.algorithmExcludedTracks = {4};
    group.isApproved = true;
    group.manualClipName = "Hero";
    group.isPickup = true;
    group.isExcludedFromExport = true;
    group.isExcludedFromMulticamFlag = true;
    group.isLocked = true;
    group.masterGainDB = -3;
    return group;
}

inline void writeText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

}  // namespace korvel::testing
