// Renaming many clips at once: the batch renamer's "Apply" and the clearing of every manual name.
#include "core/controllers/import_controller.h"

namespace korvel {

std::optional<std::string> ImportController::storedClipName(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    std::string trimmed = GroupNaming::trimSpacesAndTabs(*name);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

void ImportController::renameClips(const std::vector<std::pair<Uuid, std::optional<std::string>>>& names) {
    if (names.empty()) return;
    // One step without merging: undo gives back every name of this pass and nothing older.
    withUndo("Rename Clip", 0, [&] {
        changeGroups([&](std::vector<SyncGroup>& groups) {
            for (const auto& [id, name] : names) {
                for (SyncGroup& group : groups) {
                    if (group.id != id) continue;
                    group.manualClipName = storedClipName(name);
                    break;
                }
            }
        });
    });
}

void ImportController::clearAllManualClipNames() {
    std::vector<std::pair<Uuid, std::optional<std::string>>> cleared;
    for (const SyncGroup& group : *syncGroups) {
        if (group.manualClipName) cleared.emplace_back(group.id, std::nullopt);
    }
    renameClips(cleared);
}

}  // namespace korvel
