#pragma once
// What the results toolbar's preset chip shows for the current session's project folder: its
// label, its colour and its help text, from the folder, the folder's record, the names of the
// saved presets and the last failed apply. Kept apart from the widget so every case is tested
// without a display.
#include <optional>
#include <string>
#include <vector>

#include "core/models/session_records.h"

namespace korvel {

struct PresetChip {
    // The colour roles of the chip; the widget maps them to the design's tokens.
    enum class Tone {
        warning,        // a failed apply or a preset that is gone
        noFolder,       // tertiary text at half opacity
        active,         // accent: the folder has a preset or its own settings
        none,           // tertiary text
    };

    std::string label;
    Tone tone = Tone::none;
    std::string tooltip;
    // The folder's preset was deleted (or the names are not read yet).
    bool presetIsMissing = false;
    // The menu offers "Clear for this project".
    bool offersClear = false;
    // The preset the menu checks, when the folder has one.
    std::optional<std::string> checkedName;

    static PresetChip make(const std::optional<std::string>& folder, const std::optional<SessionFolderInfo>& record,
                           const std::vector<std::string>& presetNames, const std::optional<std::string>& loadError);
};

}  // namespace korvel
