#include "core/services/presets/preset_chip.h"

#include <algorithm>

namespace korvel {

PresetChip PresetChip::make(const std::optional<std::string>& folder, const std::optional<SessionFolderInfo>& record,
                            const std::vector<std::string>& presetNames,
                            const std::optional<std::string>& loadError) {
    PresetChip chip;
    const std::optional<std::string> name =
        folder && record ? record->activePresetName : std::optional<std::string>();
    const bool hasSnapshot = folder && record && record->activeSettingsSnapshot.has_value();
    chip.presetIsMissing = name && std::find(presetNames.begin(), presetNames.end(), *name) == presetNames.end();
    chip.offersClear = name.has_value() && !presetNames.empty();
    chip.checkedName = name;

    if (name)
        chip.label = *name + (chip.presetIsMissing ? " \u26A0\uFE0E" : "");
    else if (hasSnapshot)
        chip.label = "Custom";
    else
        chip.label = presetNames.empty() ? "No Presets" : "No Preset";

    if (loadError || chip.presetIsMissing)
        chip.tone = Tone::warning;
    else if (!folder)
        chip.tone = Tone::noFolder;
    else if (name || hasSnapshot)
        chip.tone = Tone::active;
    else
        chip.tone = Tone::none;

    const std::string quoted = folder ? "\u201C" + *folder + "\u201D" : std::string();
    if (loadError)
        chip.tooltip = "Could not load preset: " + *loadError;
    else if (!folder)
        chip.tooltip =
            "Pick a Settings preset to apply it now. Assign this session to a project folder (Sessions sidebar) to "
            "have Settings remembered automatically per project.";
    else if (chip.presetIsMissing)
        chip.tooltip = "\u201C" + *name + "\u201D was deleted from Settings \u2192 Presets. Pick another preset for project " +
                       quoted + ".";
    else if (name)
        chip.tooltip = "Settings preset for project " + quoted +
                       ". Pick a different one to apply it now \u2014 or just keep editing Settings directly, changes "
                       "are remembered for this project automatically.";
    else if (hasSnapshot)
        chip.tooltip = "Project " + quoted +
                       " has its own Settings, saved automatically as you edit them \u2014 no named preset picked here "
                       "yet. Pick one to label this configuration or reuse it elsewhere.";
    else
        chip.tooltip = "No Settings chosen yet for project " + quoted +
                       ". Pick a preset, or just start editing Settings \u2014 either way it's remembered "
                       "automatically for this project from now on.";
    return chip;
}

}  // namespace korvel
