#include "core/controllers/import_controller.h"

namespace korvel {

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

void ImportController::registerRestoreStep(const std::string& actionName,
                                           std::vector<SyncGroup> snapshot) {
    // The renames and approvals of wild tracks are steps of the wild-track list: theirs comes
    // back with them. Every other step restores the groups alone (a recording attached from
    // the wild tracks does not return to them).
    std::optional<std::vector<WildTrack>> tracks;
    if (actionName == "Rename Wild Track" || actionName == "Toggle Wild Track Approved") tracks = *wildTracks;
    undoManager.registerUndo(actionName, [this, actionName, snapshot = std::move(snapshot),
                                          tracks = std::move(tracks)]() mutable {
        restore(actionName, std::move(snapshot));
        if (tracks) wildTracks.set(std::move(*tracks));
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
