#include "core/shortcuts/shortcut_action.h"

namespace korvel {
namespace {

using A = ShortcutAction;
using C = ShortcutCategory;
using M = Shortcut::ModifierSet;

constexpr std::array<ShortcutActionInfo, kShortcutActionCount> kActions{{
    {A::playPause, "playPause", C::playback, "Play / Pause", "Toggle play / pause.", "space", 0,
     false, true},
    {A::shuttleForward, "shuttleForward", C::playback, "Shuttle Forward",
     "Increase forward shuttle speed (J/L convention).", "l", 0, false, true},
    {A::shuttleReverse, "shuttleReverse", C::playback, "Shuttle Reverse",
     "Increase reverse shuttle speed.", "j", 0, false, true},
    {A::shuttleStop, "shuttleStop", C::playback, "Shuttle Stop",
     "Toggle play / pause via the K key (FCP convention).", "k", 0, false, true},
    {A::stepForward, "stepForward", C::playback, "Step Forward 1 Frame",
     "Right arrow — advance one frame (plays a short audio blip of that frame when scrubbing is "
     "on).",
     "arrowRight", 0, true, true},
    {A::stepBackward, "stepBackward", C::playback, "Step Backward 1 Frame",
     "Left arrow — retreat one frame (plays a short audio blip of that frame when scrubbing is "
     "on).",
     "arrowLeft", 0, true, true},
    {A::stepForward5, "stepForward5", C::playback, "Step Forward 5 Frames",
     "Shift + Right arrow — advance five frames.", "arrowRight", M::shift, true, true},
    {A::stepBackward5, "stepBackward5", C::playback, "Step Backward 5 Frames",
     "Shift + Left arrow — retreat five frames.", "arrowLeft", M::shift, true, true},
    {A::slowMoForward, "slowMoForward", C::playback, "Slow-Motion Scrub Forward",
     "Hold K and press L — play forward in slow motion with pitched/chopped audio.", "kHeldL", 0,
     false, true},
    {A::slowMoReverse, "slowMoReverse", C::playback, "Slow-Motion Scrub Reverse",
     "Hold K and press J — play backward in slow motion with pitched/chopped audio.", "kHeldJ", 0,
     false, true},
    {A::jumpPrevEdit, "jumpPrevEdit", C::playback, "Jump to Previous Edit Point",
     "Up arrow — jump the playhead to the previous edit point (detected onset).", "arrowUp", 0,
     false, true},
    {A::jumpNextEdit, "jumpNextEdit", C::playback, "Jump to Next Edit Point",
     "Down arrow — jump the playhead to the next edit point (detected onset).", "arrowDown", 0,
     false, true},
    {A::audioOffsetPlus, "audioOffsetPlus", C::audioOffset, "Nudge Audio +1 Frame",
     "Manual audio nudge — slip the audio container 1 frame forward in time.", "", 0, true, true},
    {A::audioOffsetMinus, "audioOffsetMinus", C::audioOffset, "Nudge Audio −1 Frame",
     "Manual audio nudge — slip the audio container 1 frame backward.", "", 0, true, true},
    {A::audioOffsetPlus5, "audioOffsetPlus5", C::audioOffset, "Nudge Audio +5 Frames",
     "Bigger nudge — slip the audio container 5 frames forward.", "", 0, true, true},
    {A::audioOffsetMinus5, "audioOffsetMinus5", C::audioOffset, "Nudge Audio −5 Frames",
     "Bigger nudge — slip the audio container 5 frames backward.", "", 0, true, true},
    {A::nudgeCommaMinus, "nudgeCommaMinus", C::audioOffset, "Nudge Clip −1 Frame",
     "Precise clip nudge — slip the audio container 1 frame backward (FCP-style , / . nudging).",
     ",", 0, true, true},
    {A::nudgePeriodPlus, "nudgePeriodPlus", C::audioOffset, "Nudge Clip +1 Frame",
     "Precise clip nudge — slip the audio container 1 frame forward (FCP-style , / . nudging).",
     ".", 0, true, true},
    {A::nudgeCommaMinus10, "nudgeCommaMinus10", C::audioOffset, "Nudge Clip −10 Frames",
     "Bigger precise nudge — slip the audio container 10 frames backward.", ",", M::shift, true,
     true},
    {A::nudgePeriodPlus10, "nudgePeriodPlus10", C::audioOffset, "Nudge Clip +10 Frames",
     "Bigger precise nudge — slip the audio container 10 frames forward.", ".", M::shift, true,
     true},
    {A::nextGroup, "nextGroup", C::navigation, "Next Clip",
     "] — jump to the next clip in the sidebar list.", "]", 0, false, true},
    {A::prevGroup, "prevGroup", C::navigation, "Previous Clip",
     "[ — jump to the previous clip in the sidebar list.", "[", 0, false, true},
    {A::toggleApproved, "toggleApproved", C::navigation, "Mark Synced",
     "Mark / unmark this clip as Synced (visible in the FCP Notes export).", "return", 0, false,
     true},
    {A::clearLoop, "clearLoop", C::navigation, "Clear Loop", "Cancel an active clap-check loop.",
     "escape", 0, false, true},
    {A::toggleAudioExpand, "toggleAudioExpand", C::navigation, "Toggle Audio Tracks",
     "Expand / collapse the per-channel audio rows.", "a", 0, false, true},
    {A::toggleFullscreen, "toggleFullscreen", C::navigation, "Fullscreen Player",
     "Send the video preview to a second display in fullscreen.", "f", 0, false, true},
    {A::zoomIn, "zoomIn", C::zoom, "Zoom In", "Zoom the timeline in.", "plus", 0, false, true},
    {A::zoomOut, "zoomOut", C::zoom, "Zoom Out", "Zoom the timeline out.", "minus", 0, false, true},
    {A::zoomFit, "zoomFit", C::zoom, "Zoom Fit",
     "Reset the timeline zoom to fit the clip duration.", "0", 0, false, true},
    {A::clapCheck, "clapCheck", C::sync, "Clap Check Loop",
     "Loop ±12 frames around the clap anchor for fine sync verification.", "c", 0, false, true},
    {A::updateClapPoint, "updateClapPoint", C::sync, "Update Clap Point",
     "Set the audio sync anchor (clap point) at the current playhead position — the keyboard "
     "equivalent of ⌘⌥-clicking the waveform there.",
     "c", M::shift, false, true},
    {A::lockCurrent, "lockCurrent", C::sync, "Lock Current Clip",
     "Verify and lock the current clip's sync — locked clips no longer auto-recompute.", "l",
     M::command, false, true},
    {A::lockAllInCluster, "lockAllInCluster", C::sync, "Lock All Cams in Cluster",
     "Lock every cam that shares this clip's scene/take.", "l", M::command | M::shift, false, true},
    {A::undo, "undo", C::editFile, "Undo", "Undo the last edit.", "z", M::command, false, false},
    {A::redo, "redo", C::editFile, "Redo", "Redo the previously undone edit.", "z",
     M::command | M::shift, false, false},
    {A::openProject, "openProject", C::editFile, "Open Project…", "Open a saved project file.", "o",
     M::command, false, false},
    {A::saveProject, "saveProject", C::editFile, "Save Project…",
     "Save the current project to disk.", "s", M::command, false, false},
}};

constexpr std::array<ShortcutCategoryInfo, 6> kCategories{{
    {C::playback, "playback", "Playback"},
    {C::audioOffset, "audioOffset", "Audio Offset"},
    {C::navigation, "navigation", "Navigation"},
    {C::zoom, "zoom", "Zoom"},
    {C::sync, "sync", "Sync & Lock"},
    {C::editFile, "editFile", "Edit & File"},
}};

// The table is indexed by the enumeration, so its rows must stand in declaration order.
constexpr bool rowsInDeclarationOrder() {
    for (size_t i = 0; i < kActions.size(); ++i) {
        if (static_cast<size_t>(kActions[i].action) != i) return false;
    }
    for (size_t i = 0; i < kCategories.size(); ++i) {
        if (static_cast<size_t>(kCategories[i].category) != i) return false;
    }
    return true;
}
static_assert(rowsInDeclarationOrder());

}  // namespace

namespace ShortcutCatalogue {

std::span<const ShortcutActionInfo, kShortcutActionCount> actions() { return kActions; }

const ShortcutActionInfo& info(ShortcutAction action) {
    return kActions[static_cast<size_t>(action)];
}

std::span<const ShortcutCategoryInfo, 6> categories() { return kCategories; }

const ShortcutCategoryInfo& info(ShortcutCategory category) {
    return kCategories[static_cast<size_t>(category)];
}

std::optional<ShortcutAction> actionNamed(std::string_view rawValue) {
    for (const ShortcutActionInfo& row : kActions) {
        if (row.rawValue == rawValue) return row.action;
    }
    return std::nullopt;
}

std::optional<ShortcutCategory> categoryNamed(std::string_view rawValue) {
    for (const ShortcutCategoryInfo& row : kCategories) {
        if (row.rawValue == rawValue) return row.category;
    }
    return std::nullopt;
}

Shortcut defaultBinding(ShortcutAction action) {
    const ShortcutActionInfo& row = info(action);
    return {std::string(row.defaultKey), Shortcut::ModifierSet(row.defaultModifiers)};
}

BindingSet defaultBindings() {
    BindingSet bindings;
    for (const ShortcutActionInfo& row : kActions) {
        bindings.emplace(row.action, defaultBinding(row.action));
    }
    return bindings;
}

}  // namespace ShortcutCatalogue
}  // namespace korvel
