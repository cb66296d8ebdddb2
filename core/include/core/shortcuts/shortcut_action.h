#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string_view>

#include "core/shortcuts/shortcut.h"

// The fixed list of the 37 things a person can put on a key, in catalogue order (the order of
// the keyboard settings, and the order that decides which action a shared key runs), with
// their labels, help texts and factory bindings. Constant data.
namespace korvel {

enum class ShortcutAction {
    playPause,
    shuttleForward,
    shuttleReverse,
    shuttleStop,
    stepForward,
    stepBackward,
    stepForward5,
    stepBackward5,
    slowMoForward,
    slowMoReverse,
    jumpPrevEdit,
    jumpNextEdit,
    audioOffsetPlus,
    audioOffsetMinus,
    audioOffsetPlus5,
    audioOffsetMinus5,
    nudgeCommaMinus,
    nudgePeriodPlus,
    nudgeCommaMinus10,
    nudgePeriodPlus10,
    nextGroup,
    prevGroup,
    toggleApproved,
    clearLoop,
    toggleAudioExpand,
    toggleFullscreen,
    zoomIn,
    zoomOut,
    zoomFit,
    clapCheck,
    updateClapPoint,
    lockCurrent,
    lockAllInCluster,
    undo,
    redo,
    openProject,
    saveProject,
};

inline constexpr size_t kShortcutActionCount = 37;

// The sections of the keyboard settings, in this order.
enum class ShortcutCategory { playback, audioOffset, navigation, zoom, sync, editFile };

struct ShortcutCategoryInfo {
    ShortcutCategory category;
    std::string_view rawValue;  // "audioOffset"
    std::string_view label;     // "Audio Offset"
};

struct ShortcutActionInfo {
    ShortcutAction action;
    std::string_view rawValue;  // the name binding files use: "playPause"
    ShortcutCategory category;
    std::string_view label;
    std::string_view helpText;
    std::string_view defaultKey;  // empty: unbound by default
    int64_t defaultModifiers;
    // Acts again on every auto-repeat of its held key (steps and nudges).
    bool repeatsWhenHeld;
    // Delivered to the timeline views by the key monitor; undo, redo, open and save act only
    // through their menu commands.
    bool reachesTimeline;
};

namespace ShortcutCatalogue {

// Every action, in catalogue order.
std::span<const ShortcutActionInfo, kShortcutActionCount> actions();
const ShortcutActionInfo& info(ShortcutAction action);
std::span<const ShortcutCategoryInfo, 6> categories();
const ShortcutCategoryInfo& info(ShortcutCategory category);

// The action of a raw value; none for any other text (labels are not raw values).
std::optional<ShortcutAction> actionNamed(std::string_view rawValue);
std::optional<ShortcutCategory> categoryNamed(std::string_view rawValue);

Shortcut defaultBinding(ShortcutAction action);

}  // namespace ShortcutCatalogue

// A binding set: the shortcut of each action that has an entry. Ordered by catalogue position,
// which makes files, lookups and conflicts independent of hashing.
using BindingSet = std::map<ShortcutAction, Shortcut>;

namespace ShortcutCatalogue {
// All 37 actions with their factory bindings (the four audio-offset nudges unbound).
BindingSet defaultBindings();
}  // namespace ShortcutCatalogue

}  // namespace korvel
