// Which recordings a clip holds: attaching, removing and confirming them, taking a clip out of
// the session, and the lists the user picks recordings from. Each change is one undo step and
// leaves a locked clip alone.
#include <algorithm>
#include <set>

#include "core/controllers/import_controller.h"
#include "core/services/sync/file_name_order.h"
#include "core/timeline/offset_editing.h"

namespace korvel {

namespace {

bool holdsRecording(const SyncGroup& group, const Uuid& assetID) {
    return std::any_of(group.audioMatches.begin(), group.audioMatches.end(),
                       [&](const AudioMatch& match) { return match.audio.id() == assetID; });
}

bool isWildTrack(const std::vector<WildTrack>& tracks, const Uuid& assetID) {
    return std::any_of(tracks.begin(), tracks.end(),
                       [&](const WildTrack& track) { return track.audio().id() == assetID; });
}

MatchStatus statusForCount(std::size_t matches) {
    if (matches == 0) return MatchStatus::unmatched();
    if (matches == 1) return MatchStatus::manual();
    return MatchStatus::ambiguous(static_cast<int64_t>(matches));
}

// The match a recording attached by hand gets: placed by its timecode against the clip's, on
// the clip's side of midnight when it rolled on the other, and covering what the two spans
// share (nothing, and at the clip's start, when either has no timecode).
AudioMatch handAttachedMatch(const SyncGroup& group, const MediaAsset& audio) {
    double offset = 0;
    double overlap = 0;
    const auto videoSpan = SyncEngine::tcRange(group.video);
    const auto audioSpan = SyncEngine::tcRange(audio);
    if (videoSpan && audioSpan) {
        const SyncEngine::TCRange placed = SyncEngine::onDayNearest(
            *audioSpan, videoSpan->startSeconds, SyncEngine::timecodeDaySeconds(audio));
        offset = placed.startSeconds - videoSpan->startSeconds;
        overlap = SyncEngine::overlapDuration(*videoSpan, placed).value_or(0);
    }
    return AudioMatch(Uuid::random(), audio, offset, overlap);
}

}  // namespace

std::vector<MediaAsset> ImportController::availableAudioPool() const {
    if (scanResult->has_value() && !(*scanResult)->audioAssets.empty()) {
        return (*scanResult)->audioAssets;
    }
    std::vector<MediaAsset> pool;
    std::set<Uuid> seen;
    auto add = [&](const MediaAsset& recording) {
        if (seen.insert(recording.id()).second) pool.push_back(recording);
    };
    for (const auto& group : *syncGroups) {
        for (const auto& match : group.audioMatches) add(match.audio);
    }
    for (const auto& track : *wildTracks) add(track.audio());
    return pool;
}

std::vector<MediaAsset> ImportController::rawFilesAvailableToAttach(
    const Uuid& excludingGroupID) const {
    std::set<Uuid> taken;
    if (const SyncGroup* group = findGroup(excludingGroupID)) {
        for (const auto& match : group->audioMatches) taken.insert(match.audio.id());
    }
    for (const auto& track : *wildTracks) taken.insert(track.audio().id());
    std::vector<MediaAsset> files;
    for (auto& recording : availableAudioPool()) {
        if (!taken.contains(recording.id())) files.push_back(std::move(recording));
    }
    std::stable_sort(files.begin(), files.end(), [](const MediaAsset& a, const MediaAsset& b) {
        return compareFileNames(a.filename(), b.filename()) < 0;
    });
    return files;
}

std::vector<std::string> ImportController::clipNames(const Uuid& usingAudioID) const {
    std::vector<std::string> names;
    for (const auto& group : *syncGroups) {
        if (holdsRecording(group, usingAudioID)) names.push_back(group.clipName);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void ImportController::attachAudioToGroup(const Uuid& groupID, const MediaAsset& audio) {
    withUndo("Attach Audio", 0, [&] {
        const SyncGroup* group = findGroup(groupID);
        if (!group || group->isLocked) return;
        if (holdsRecording(*group, audio.id())) {
            if (group->matchStatus.kind == MatchStatus::Case::ambiguous) {
                changeGroup(groupID, [](SyncGroup& g) { g.matchStatus = MatchStatus::manual(); });
            }
            return;
        }
        if (isWildTrack(*wildTracks, audio.id())) {
            wildTracks.modify([&](std::vector<WildTrack>& tracks) {
                std::erase_if(tracks, [&](const WildTrack& track) {
                    return track.audio().id() == audio.id();
                });
            });
        }
        AudioMatch match = handAttachedMatch(*group, audio);
        changeGroup(groupID, [&](SyncGroup& g) {
            g.audioMatches.push_back(std::move(match));
            g.matchStatus = MatchStatus::manual();
        });
        removeSmartAudioEntries(
            groupID, {SmartAudioEntry::results, SmartAudioEntry::mixdown, SmartAudioEntry::soloURL,
                      SmartAudioEntry::soloTrack, SmartAudioEntry::viProcessed});
    });
}

std::optional<std::string> ImportController::noOverlapIfAttached(const Uuid& groupID, const MediaAsset& audio) const {
    const SyncGroup* group = findGroup(groupID);
    if (!group || holdsRecording(*group, audio.id())) return std::nullopt;
    return OffsetEditing::noOverlapText(*group, handAttachedMatch(*group, audio));
}

void ImportController::removeAudioMatch(const Uuid& groupID, const Uuid& matchID) {
    withUndo("Remove Audio Match", 0, [&] {
        const SyncGroup* group = findGroup(groupID);
        if (!group || group->isLocked) return;
        std::optional<MediaAsset> removed;
        for (const auto& match : group->audioMatches) {
            if (match.id == matchID) {
                removed = match.audio;
                break;
            }
        }
        changeGroup(groupID, [&](SyncGroup& g) {
            std::erase_if(g.audioMatches,
                          [&](const AudioMatch& match) { return match.id == matchID; });
            g.matchStatus = statusForCount(g.audioMatches.size());
        });
        if (removed) releaseToWildTracks({*removed});
        removeSmartAudioEntries(groupID, {SmartAudioEntry::results, SmartAudioEntry::mixdown,
                                          SmartAudioEntry::soloURL, SmartAudioEntry::soloTrack});
    });
}

void ImportController::confirmAmbiguousMatch(const Uuid& groupID) {
    editGroup("Confirm Audio Matches", 0, groupID, [](SyncGroup& group) {
        if (!group.isLocked && group.matchStatus.kind == MatchStatus::Case::ambiguous) {
            group.matchStatus = MatchStatus::manual();
        }
    });
}

void ImportController::removeVideoFromSync(const Uuid& groupID) {
    withUndo("Remove Video From Sync", 0, [&] {
        const SyncGroup* group = findGroup(groupID);
        if (!group || group->isLocked) return;
        std::vector<MediaAsset> recordings;
        for (const auto& match : group->audioMatches) recordings.push_back(match.audio);
        removeSmartAudioEntries(
            groupID, {SmartAudioEntry::results, SmartAudioEntry::mixdown, SmartAudioEntry::soloURL,
                      SmartAudioEntry::soloTrack, SmartAudioEntry::viProcessed});
        changeGroups([&](std::vector<SyncGroup>& groups) {
            groups.erase(std::find_if(groups.begin(), groups.end(),
                                      [&](const SyncGroup& g) { return g.id == groupID; }));
        });
        releaseToWildTracks(recordings);
    });
}

void ImportController::releaseToWildTracks(const std::vector<MediaAsset>& recordings) {
    std::vector<WildTrack> released;
    for (const auto& recording : recordings) {
        const auto& groups = *syncGroups;
        const bool inUse =
            isWildTrack(*wildTracks, recording.id()) || isWildTrack(released, recording.id()) ||
            std::any_of(groups.begin(), groups.end(),
                        [&](const SyncGroup& g) { return holdsRecording(g, recording.id()); });
        if (!inUse) released.emplace_back(recording);
    }
    if (released.empty()) return;
    wildTracks.modify([&](std::vector<WildTrack>& tracks) {
        tracks.insert(tracks.end(), released.begin(), released.end());
    });
}

}  // namespace korvel
