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
    // The wild tracks go back with the groups: renames and approvals of wild tracks are steps
    // too, and a recording moved between a clip and the wild tracks belongs to both lists.
    undoManager.registerUndo(actionName, [this, actionName, snapshot = std::move(snapshot),
                                          tracks = *wildTracks]() mutable {
        restore(actionName, std::move(snapshot));
        wildTracks.set(std::move(tracks));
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
