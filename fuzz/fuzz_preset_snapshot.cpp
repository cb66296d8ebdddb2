// Feeds arbitrary bytes to the settings snapshot reader (presets and the folders' settings)
// and applies what it accepts to a settings store: a snapshot taken afterwards must apply
// again without error.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "core/services/presets/preset_manager.h"

namespace {

// The run's settings folder, removed when the run ends (after the store made in it).
struct SettingsFolder {
    std::filesystem::path path;
    SettingsFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-presets-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
    }
    ~SettingsFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

korvel::UserDefaults& store() {
    static const SettingsFolder folder;
    static korvel::UserDefaults defaults(folder.path / "settings.json");
    return defaults;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const korvel::PresetManager presets;
    korvel::UserDefaults& defaults = store();
    try {
        presets.applySnapshot(std::span(data, size), defaults);
    } catch (const korvel::PresetError&) {
        return 0;
    }
    const std::vector<std::uint8_t> snapshot = presets.snapshotData(defaults);
    presets.applySnapshot(snapshot, defaults);
    if (presets.snapshotData(defaults) != snapshot) std::abort();
    return 0;
}
