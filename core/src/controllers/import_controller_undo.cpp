#include "core/controllers/import_controller.h"

#include <algorithm>

namespace korvel {

namespace {

bool heldByAny(const std::vector<SyncGroup>& groups, const Uuid& recording) {
    return std::any_of(groups.begin(), groups.end(), [&](const SyncGroup& group) {
        return std::any_of(group.audioMatches.begin(), group.audioMatches.end(),
                           [&](const AudioMatch& match) { return match.audio.id() == recording; });
    });
}

bool listed(const std::vector<WildTrack>& tracks, const Uuid& id) {
    return std::any_of(tracks.begin(), tracks.end(), [&](const WildTrack& track) { return track.id() == id; });
}

// The wild tracks that go with restored clips. A recording moves between the clips and the wild
// tracks through undo steps (attached from the wild tracks, released to them) and outside them
// (a room-tone build adds one, a rebuild replaces it). So the step's wild tracks come back, names
// and approval included, except one that has left the wild tracks since without going to a clip;
// and a wild track made since, which the restored clips do not hold, stays after them.
std::vector<WildTrack> restoredWildTracks(const std::vector<WildTrack>& snapshot,
                                          const std::vector<WildTrack>& current,
                                          const std::vector<SyncGroup>& currentGroups,
                                          const std::vector<SyncGroup>& restoredGroups) {
    std::vector<WildTrack> tracks;
    for (const WildTrack& track : snapshot) {
        if (listed(tracks, track.id())) continue;
        if (!listed(current, track.id()) && !heldByAny(currentGroups, track.id())) continue;
        tracks.push_back(track);
    }
    for (const WildTrack& track : current) {
        if (listed(tracks, track.id()) || listed(snapshot, track.id())) continue;
        if (heldByAny(restoredGroups, track.id())) continue;
        tracks.push_back(track);
    }
    return tracks;
}

}  // namespace

void ImportController::withUndo(const std::string& actionName, double coalescingWindow,
                                const std::function<void()>& mutation) {
    sessionNeeded();
    const Date now = clock_.now();
    const bool merged = coalescingWindow > 0 && lastUndoActionName_ == actionName &&
                        secondsBetween(lastUndoRegistrationTime_, now) < coalescingWindow;
    if (!merged) {
        registerRestoreStep(actionName, *syncGroups);
        lastUndoActionName_ = actionName;
    }
    lastUndoRegistrationTime_ = now;
    mutation();
}

// A step holds the clips and the wild tracks together: a recording attached from the wild
// tracks, or released to them, is in exactly one of the two before and after every undo and redo.
void ImportController::registerRestoreStep(const std::string& actionName,
                                           std::vector<SyncGroup> snapshot) {
    undoManager.registerUndo(actionName, [this, actionName, snapshot = std::move(snapshot),
                                          tracks = *wildTracks]() mutable {
        std::vector<WildTrack> restored = restoredWildTracks(tracks, *wildTracks, *syncGroups, snapshot);
        restore(actionName, std::move(snapshot));  // the opposite step takes the wild tracks as they are
        if (restored != *wildTracks) wildTracks.set(std::move(restored));
    });
    undoManager.setActionName(actionName);
}

// Undo and redo both land here: the list being replaced becomes the opposite step.
void ImportController::restore(const std::string& actionName, std::vector<SyncGroup> snapshot) {
    registerRestoreStep(actionName, *syncGroups);
    // An edit right after an undo or redo starts a step of its own: merging it would fold it
    // into the step that was just undone (or redone) and leave a redo step that no longer fits.
    lastUndoActionName_.reset();
    lastUndoRegistrationTime_ = clock_.now();
    syncGroups.set(std::move(snapshot));
    invalidateCachesAfterUndo();
}

void ImportController::invalidateCachesAfterUndo() {
    smartAudio.results.set({});
    smartAudio.mixdownURLs.set({});
    smartAudio.soloMonitorURLs.set({});
    smartAudio.soloMonitorTracks.set({});
}

void ImportController::clearUndoHistory() {
    undoManager.removeAllActions();
    lastUndoActionName_.reset();
    lastUndoRegistrationTime_ = distantPast;
}

}  // namespace korvel
