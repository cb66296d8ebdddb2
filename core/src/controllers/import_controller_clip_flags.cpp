// Per-clip flags, anchors and names: each edit one undo step.
#include <algorithm>
#include <charconv>

#include "core/controllers/import_controller.h"
#include "core/utilities/filename_utils.h"
#include "core/utilities/sync_clustering.h"
#include "services/metadata/metadata_text.h"

namespace korvel {

namespace {

// A whole decimal integer: an optional sign and digits, nothing else.
std::optional<int64_t> wholeTakeNumber(const std::string& text) {
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return negative ? -value : value;
}

struct SceneTake {
    std::string scene;
    int64_t take;
};

// The iXML scene and numeric take of the clip's primary recording.
std::optional<SceneTake> sceneTake(const SyncGroup& group) {
    const auto recording = group.primaryAudio();
    if (!recording || !recording->ixmlData) return std::nullopt;
    const auto& ixml = *recording->ixmlData;
    if (!ixml.scene || !ixml.take) return std::nullopt;
    const auto take = wholeTakeNumber(*ixml.take);
    if (!take) return std::nullopt;
    return SceneTake{*ixml.scene, *take};
}

void lock(SyncGroup& group) {
    group.isLocked = true;
    group.lockedAtAudioAnchor = group.audioAnchorOffsetInAudioSeconds;
    group.lockedAtPictureAnchor = group.pictureClapAnchorSeconds;
    group.lockedAtManualOffset = group.manualAudioOffsetSeconds;
}

void unlock(SyncGroup& group) {
    group.isLocked = false;
    group.lockedAtAudioAnchor.reset();
    group.lockedAtPictureAnchor.reset();
    group.lockedAtManualOffset.reset();
}

}  // namespace

void ImportController::setAudioAnchor(const Uuid& groupID, std::optional<double> secondsInAudio) {
    editGroup("Set Audio Anchor", nudgeWindow, groupID,
              [&](SyncGroup& group) { group.audioAnchorOffsetInAudioSeconds = secondsInAudio; });
}

void ImportController::adjustAudioOffset(const Uuid& groupID, double deltaSeconds) {
    editGroup("Adjust Audio Offset", nudgeWindow, groupID,
              [&](SyncGroup& group) { group.manualAudioOffsetSeconds += deltaSeconds; });
}

void ImportController::resetAudioOffset(const Uuid& groupID) {
    editGroup("Reset Audio Offset", 0, groupID,
              [](SyncGroup& group) { group.manualAudioOffsetSeconds = 0; });
}

void ImportController::toggleApproved(const Uuid& groupID) {
    editGroup("Toggle Approved", 0, groupID,
              [](SyncGroup& group) { group.isApproved = !group.isApproved; });
}

void ImportController::setManualClipName(const Uuid& groupID,
                                         const std::optional<std::string>& name) {
    editGroup("Rename Clip", renameWindow, groupID,
              [&](SyncGroup& group) { group.manualClipName = storedClipName(name); });
}

void ImportController::togglePickup(const Uuid& groupID) {
    editGroup("Toggle Pickup", 0, groupID,
              [](SyncGroup& group) { group.isPickup = !group.isPickup; });
}

void ImportController::markScenePickupFromHere(const Uuid& groupID) {
    withUndo("Mark Scene Pickups", 0, [&] {
        const SyncGroup* reference = findGroup(groupID);
        const auto from = reference ? sceneTake(*reference) : std::nullopt;
        if (!from) return;
        changeGroups([&](std::vector<SyncGroup>& groups) {
            for (auto& group : groups) {
                const auto own = sceneTake(group);
                if (own && own->scene == from->scene && own->take >= from->take) {
                    group.isPickup = true;
                }
            }
        });
    });
}

void ImportController::toggleMOS(const Uuid& groupID) {
    editGroup("Toggle MOS", 0, groupID, [](SyncGroup& group) {
        if (!group.audioMatches.empty()) return;
        group.matchStatus = group.matchStatus.kind == MatchStatus::Case::mos
                                ? MatchStatus::unmatched()
                                : MatchStatus::mos();
    });
}

void ImportController::toggleExcludedFromExport(const Uuid& groupID) {
    editGroup("Toggle Excluded", 0, groupID,
              [](SyncGroup& group) { group.isExcludedFromExport = !group.isExcludedFromExport; });
}

void ImportController::toggleExcludedFromMulticam(const Uuid& groupID) {
    editGroup("Toggle Multicam Exclude", 0, groupID, [](SyncGroup& group) {
        group.isExcludedFromMulticamFlag = !group.isExcludedFromMulticam();
    });
}

void ImportController::toggleLocked(const Uuid& groupID) {
    editGroup("Toggle Lock", 0, groupID, [](SyncGroup& group) {
        if (group.isLocked) {
            unlock(group);
        } else {
            lock(group);
        }
    });
}

void ImportController::lockAllInCluster(const Uuid& groupID, GroupNaming::Source source,
                                        const std::optional<std::string>& customPattern) {
    withUndo("Lock Cluster", 0, [&] {
        const SyncGroup* reference = findGroup(groupID);
        if (!reference) return;
        const auto key = SyncClustering::clusterKey(*reference, source, customPattern);
        changeGroups([&](std::vector<SyncGroup>& groups) {
            for (auto& group : groups) {
                if (!group.isLocked &&
                    SyncClustering::clusterKey(group, source, customPattern) == key) {
                    lock(group);
                }
            }
        });
    });
}

namespace {

// The wild track with the identifier, changed in place as one published change.
template <typename Change>
void changeWildTrack(Published<std::vector<WildTrack>>& wildTracks, const Uuid& id,
                     Change&& change) {
    const auto& tracks = *wildTracks;
    if (std::none_of(tracks.begin(), tracks.end(),
                     [&](const WildTrack& track) { return track.id() == id; })) {
        return;
    }
    wildTracks.modify([&](std::vector<WildTrack>& list) {
        for (auto& track : list) {
            if (track.id() == id) {
                change(track);
                return;
            }
        }
    });
}

}  // namespace

void ImportController::renameWildTrack(const Uuid& wildTrackID, const std::string& name) {
    withUndo("Rename Wild Track", renameWindow, [&] {
        changeWildTrack(wildTracks, wildTrackID, [&](WildTrack& track) {
            std::string trimmed = metadata_text::trimWhitespace(name);
            if (trimmed.empty()) {
                trimmed = FilenameUtils::deletingPathExtension(track.audio().filename());
            }
            track.customName = std::move(trimmed);
        });
    });
}

void ImportController::toggleWildTrackApproved(const Uuid& wildTrackID) {
    withUndo("Toggle Wild Track Approved", 0, [&] {
        changeWildTrack(wildTracks, wildTrackID,
                        [](WildTrack& track) { track.isApproved = !track.isApproved; });
    });
}

void ImportController::setSyncMethod(const Uuid& groupID, SyncMethod method) {
    editGroup("Change Sync Method", 0, groupID,
              [&](SyncGroup& group) { group.syncMethod = method; });
}

void ImportController::setGenerateNativeMOS(const Uuid& groupID, bool enabled) {
    editGroup("Toggle Native MOS", 0, groupID,
              [&](SyncGroup& group) { group.generateNativeMOSClip = enabled; });
}

void ImportController::setGenerateProjectRateClip(const Uuid& groupID, bool enabled) {
    editGroup("Toggle Project Rate Clip", 0, groupID,
              [&](SyncGroup& group) { group.generateProjectRateClipFlag = enabled; });
}

}  // namespace korvel
