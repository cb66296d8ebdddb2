// The room-tone drivers of the session controller: the scene-by-scene scan for quiet
// stretches and the build of one scene's room tone into the wild tracks.

#include <utility>

#include "core/controllers/import_controller.h"
#include "core/services/room_tone/scene_room_tone.h"

namespace korvel {

void ImportController::scanAtmoCandidates(
    std::function<void(std::map<std::string, std::vector<AtmoCandidate>>)> done) {
    runInBackground([groups = *syncGroups] { return SceneRoomTone::scanSceneCandidates(groups); },
                    std::move(done));
}

void ImportController::buildAtmo(const std::string& scene, std::vector<AtmoCandidate> candidates,
                                 double targetDuration,
                                 std::optional<std::filesystem::path> outputDirectory,
                                 const std::string& audioRole,
                                 std::function<void(AtmoBuild)> done) {
    const std::string fileScene = SceneRoomTone::fileSceneName(scene);
    runInBackground(
        [candidates = std::move(candidates), targetDuration, fileScene,
         outputDirectory = std::move(outputDirectory), audioRole]() -> AtmoBuild {
            try {
                return {QuietAmbientGenerator().stitchCandidates(
                            candidates, targetDuration, fileScene, outputDirectory, audioRole),
                        {}};
            } catch (const std::exception& error) {
                return {std::nullopt, error.what()};
            }
        },
        [this, done = std::move(done)](AtmoBuild build) {
            if (build.result) {
                // The scene's earlier room tone is the wild track of the same file name.
                wildTracks.modify([&](std::vector<WildTrack>& tracks) {
                    SceneRoomTone::replaceRoomToneWildTrack(tracks, *build.result);
                });
            }
            if (done) done(std::move(build));
        });
}

}  // namespace korvel
