#pragma once

// Room tone scene by scene: the session's matched groups bucketed by scene, each scene's
// recordings scanned for quiet stretches, and one room-tone file built per scene. The
// command line's export and the session controller's room-tone drivers share these steps.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/models/sync_group.h"
#include "core/models/wild_track.h"
#include "core/services/room_tone/quiet_ambient_generator.h"

namespace korvel::SceneRoomTone {

inline constexpr double defaultTargetSeconds = 60.0;
inline constexpr const char* defaultAudioRole = "effects.atmosphere";

// The scene key of a group: the leading run of letters and digits (Unicode) of its Lockit
// "scene", else its ALE "Scene", else the iXML scene of its primary recording (the first not
// empty); "Unscened" without one or when the run is empty.
std::string sceneKey(const SyncGroup& group);

// The distinct recordings of each scene's groups whose match status is matched, split
// recording, MOS or manual, in first-seen order; scenes without a recording are left out.
std::map<std::string, std::vector<std::filesystem::path>> sceneRecordings(
    const std::vector<SyncGroup>& groups);

// Every scene's candidates, longest first (equal lengths keep the scan's order); a scene
// whose recordings hold no quiet stretch maps to an empty list.
std::map<std::string, std::vector<AtmoCandidate>> scanSceneCandidates(
    const std::vector<SyncGroup>& groups);

// The file scene name of a scene: every "/" and "\" replaced by "-".
std::string fileSceneName(const std::string& scene);

// One scene's build: the result, or the reason it has none.
struct SceneBuild {
    std::string scene;
    std::optional<AtmoResult> result;
    std::string error;  // empty when `result` is present
    // The scene had quiet stretches but its file could not be written (a full disk, a folder
    // that refuses it): a failure, where a scene without quiet stretches is not.
    bool notWritten = false;
    // When a file stopped the build: which (the room tone, or a recording being read), whether
    // it was being read, and why, without the file's name.
    std::optional<std::filesystem::path> failedFile;
    bool failedReading = false;
    std::string reason;
};

// Scans every scene and builds each scene's room tone from all its candidates in list order
// into `outputDirectory` ("<scene>=Atmo.wav"); scenes in key order. A scene without quiet
// stretches comes back without a result and with the generator's message.
std::vector<SceneBuild> buildSceneRoomTones(const std::vector<SyncGroup>& groups,
                                            const std::filesystem::path& outputDirectory,
                                            double targetSeconds = defaultTargetSeconds,
                                            const std::string& audioRole = defaultAudioRole);

// Puts a built room tone into a wild-track list: removes every wild track of a file with the
// result's file name (the scene's earlier room tone) and appends an approved one for the
// result's file, with the file's length, rate and channels.
void replaceRoomToneWildTrack(std::vector<WildTrack>& wildTracks, const AtmoResult& result);

}  // namespace korvel::SceneRoomTone
