// Sync edits of the detail view. Each one reads the clip as the controller holds it now, so a
// nudge or a drag piece adds to whatever offset a later edit left, and each one refuses a
// locked clip before an undo step is opened.
#include <algorithm>
#include <cmath>

#include "core/controllers/import_controller.h"
#include "core/timeline/offset_editing.h"

namespace korvel {

namespace {
ImportController::SyncEditOutcome refused(std::string reason) {
    ImportController::SyncEditOutcome outcome;
    outcome.refusal = std::move(reason);
    return outcome;
}
}  // namespace

std::optional<std::string> ImportController::syncEditRefusal(const Uuid& groupID) const {
    const SyncGroup* group = findGroup(groupID);
    if (!group) return std::string("Group not found");
    if (group->isLocked) return std::string(lockedSyncReason);
    return std::nullopt;
}

ImportController::SyncEditOutcome ImportController::nudgeAudioOffset(const Uuid& groupID,
                                                                     int64_t frames,
                                                                     double frameRate) {
    const double delta = OffsetEditing::nudgeSeconds(frames, frameRate);
    if (!std::isfinite(delta)) return {};
    return dragAudioOffset(groupID, delta);
}

ImportController::SyncEditOutcome ImportController::dragAudioOffset(const Uuid& groupID,
                                                                    double deltaSeconds) {
    if (auto reason = syncEditRefusal(groupID)) return refused(std::move(*reason));
    if (!std::isfinite(deltaSeconds) || deltaSeconds == 0) return {};
    adjustAudioOffset(groupID, deltaSeconds);
    SyncEditOutcome outcome;
    outcome.applied = true;
    const SyncGroup* group = findGroup(groupID);
    if (group && group->audioAnchorOffsetInAudioSeconds) {
        outcome.playheadSeconds = *group->audioAnchorOffsetInAudioSeconds +
                                  OffsetEditing::totalOffset(*group);
    }
    return outcome;
}

ImportController::SyncEditOutcome ImportController::applySiblingOffset(const Uuid& groupID,
                                                                       double siblingOffset) {
    const SyncGroup* group = findGroup(groupID);
    if (!group) return refused("Group not found");
    return dragAudioOffset(groupID, siblingOffset - group->manualAudioOffsetSeconds);
}

ImportController::SyncEditOutcome ImportController::setAudioAnchorAt(const Uuid& groupID,
                                                                     double secondsInAudio) {
    if (auto reason = syncEditRefusal(groupID)) return refused(std::move(*reason));
    const SyncGroup* group = findGroup(groupID);
    const auto recording = group->primaryAudio();
    if (!recording || !recording->durationSeconds || !std::isfinite(secondsInAudio)) return {};
    const double anchor = std::clamp(secondsInAudio, 0.0, std::max(*recording->durationSeconds, 0.0));
    setAudioAnchor(groupID, anchor);
    SyncEditOutcome outcome;
    outcome.applied = true;
    outcome.playheadSeconds = anchor + OffsetEditing::totalOffset(*findGroup(groupID));
    return outcome;
}

ImportController::SyncEditOutcome ImportController::overrideSensorFrameRate(
    const Uuid& groupID, std::optional<double> fps) {
    if (auto reason = syncEditRefusal(groupID)) return refused(std::move(*reason));
    setManualSensorFrameRate(groupID, fps);
    SyncEditOutcome outcome;
    outcome.applied = true;
    return outcome;
}

}  // namespace korvel
