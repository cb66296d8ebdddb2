#pragma once
// What the mini timeline's audio lanes show of a group, read from the controller's state and
// the settings, and the way back: the lanes' requests become the controller's undo steps.
#include <functional>
#include <optional>

#include "core/models/sync_group.h"
#include "timeline/mini_timeline_view.h"

namespace korvel {
class ImportController;
class SmartAudioState;
class UserDefaults;
}  // namespace korvel

namespace korvel::app {

// Fills the channel rows' and alternate lanes' part of `content` (the Smart Audio result,
// hand-chosen and soloed channels, developer mode, best-channel mode, loudness target, block
// mode, the routing strip's blocks and labels, the further recordings).
void fillLaneContent(MiniTimelineView::Content& content, const korvel::SyncGroup& group,
                     const korvel::SmartAudioState& smartAudio, const korvel::UserDefaults& defaults);

// The group's manual range override whose bounds both lie within 0.01 s of the given ones.
std::optional<korvel::Uuid> overrideMatching(const korvel::SyncGroup& group, double startSeconds, double endSeconds);

// Routes the view's requests to the controller for the group `currentGroup` names when they
// come (none: they are dropped). The chosen block mode is stored as `smartAudio.blockMode`.
void connectLaneRequests(MiniTimelineView& view, korvel::ImportController& controller,
                         std::function<std::optional<korvel::Uuid>()> currentGroup);

}  // namespace korvel::app
