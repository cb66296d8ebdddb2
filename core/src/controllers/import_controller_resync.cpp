// Taking clips back toward what automatic matching gives: resetting hand-made decisions,
// matching again against every available recording, and filling a missing audio anchor from
// the clap in the recording.
#include <algorithm>
#include <map>

#include "core/controllers/import_controller.h"
#include "core/services/detection/slate_detector.h"
#include "core/services/models/model_manager.h"

namespace korvel {

void ImportController::dropManualSync(SyncGroup& group) {
    group.manualActiveTracks.clear();
    group.tracksManuallyEdited = false;
    group.manualAudioOffsetSeconds = 0;
    group.audioAnchorOffsetInAudioSeconds.reset();
    group.pictureClapAnchorSeconds.reset();
    group.isLocked = false;
    group.lockedAtAudioAnchor.reset();
    group.lockedAtPictureAnchor.reset();
    group.lockedAtManualOffset.reset();
    group.isApproved = false;
}

void ImportController::resetClipToAutoSync(const Uuid& groupID) {
    withUndo("Reset Clip", 0, [&] {
        const bool found = changeGroup(groupID, [](SyncGroup& group) {
            dropManualSync(group);
            group.manualBlockOverrides.clear();
            group.algorithmExcludedTracks.clear();
        });
        if (!found) return;
        removeSmartAudioEntries(groupID, {SmartAudioEntry::results, SmartAudioEntry::mixdown,
                                          SmartAudioEntry::soloURL, SmartAudioEntry::soloTrack});
    });
}

void ImportController::resyncClip(const Uuid& groupID) {
    withUndo("Re-sync Clip", 0, [&] {
        const SyncGroup* group = findGroup(groupID);
        if (!group) return;
        const auto pool = availableAudioPool();
        if (pool.empty()) return;
        const auto matched = syncEngine_.match({group->video}, pool);
        if (matched.empty()) return;
        changeGroup(groupID, [&](SyncGroup& g) {
            g.audioMatches = matched.front().audioMatches;
            g.matchStatus = matched.front().matchStatus;
        });
        removeSmartAudioEntries(groupID, {SmartAudioEntry::results, SmartAudioEntry::mixdown,
                                          SmartAudioEntry::soloURL, SmartAudioEntry::soloTrack});
    });
}

void ImportController::resyncAllClips() {
    withUndo("Re-sync All Clips", 0, [&] {
        const auto pool = availableAudioPool();
        if (pool.empty()) return;
        std::vector<MediaAsset> videos;
        for (const auto& group : *syncGroups) videos.push_back(group.video);
        const auto matched = syncEngine_.match(videos, pool);
        // Keyed by the video's path; two groups of one file both take the first result.
        std::map<std::string, const SyncGroup*> byPath;
        for (const auto& result : matched) byPath.try_emplace(result.video.url().string(), &result);
        changeGroups([&](std::vector<SyncGroup>& groups) {
            for (auto& group : groups) {
                const auto found = byPath.find(group.video.url().string());
                if (found == byPath.end()) continue;
                group.audioMatches = found->second->audioMatches;
                group.matchStatus = found->second->matchStatus;
            }
        });
        // The same Smart Audio state a restored list makes stale.
        invalidateCachesAfterUndo();
    });
}

void ImportController::autoDetectAudioAnchorIfMissing(const Uuid& groupID,
                                                      std::function<void()> done) {
    auto finish = [done] {
        if (done) done();
    };
    const SyncGroup* group = findGroup(groupID);
    if (!group || group->isLocked || group->audioAnchorOffsetInAudioSeconds ||
        group->audioMatches.empty()) {
        executor_.post(finish);
        return;
    }
    const auto recording = group->audioMatches.front().audio.url();
    const auto model = models_.localURL("cinemaCLIP");
    runInBackground(
        [recording, model]() -> std::optional<double> {
            SlateDetector detector(model);
            return detector.detectClapPoint(recording);
        },
        [this, groupID, finish](std::optional<double> clap) {
            if (clap) {
                const SyncGroup* current = findGroup(groupID);
                if (current && !current->isLocked && !current->audioAnchorOffsetInAudioSeconds) {
                    changeGroup(groupID,
                                [&](SyncGroup& g) { g.audioAnchorOffsetInAudioSeconds = *clap; });
                }
            }
            finish();
        });
}

}  // namespace korvel
