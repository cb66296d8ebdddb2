#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/user_defaults.h"

// Settings snapshots and named presets. A snapshot is a compact JSON object from managed
// settings key to value; it serves the named presets (one file per preset in the presets
// folder) and the settings snapshot each session folder keeps.
//
// Only the managed keys travel, each as the kind of value its readers expect: a snapshot
// leaves out a stored value that is not of its key's kind, and applying one skips members
// that are not managed or not of their key's kind, so a snapshot written here can always be
// applied again.
namespace korvel {

// A settings value on its way through JSON. Null has no settings value: decoding it fails
// with "AnyCodable: unsupported type", at any depth.
struct AnyCodable {
    nlohmann::json value;

    static AnyCodable decode(const nlohmann::json& json);
};

// A snapshot or preset that cannot be read or applied.
class PresetError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class PresetManager {
  public:
    // The kind of value a managed key holds (`any` for a key no reader fixes).
    enum class ValueKind { text, boolean, integer, number, textMap, any };

    struct ManagedKey {
        std::string_view key;
        ValueKind kind;
    };

    static const std::array<ManagedKey, 73> managedKeys;

    // The managed keys the store holds a value for (a registered default counts), each as its
    // key's kind: a boolean setting stored as 0 or 1 becomes false or true, a number setting
    // stored as a boolean becomes 0 or 1; a value that does not convert is left out. The
    // members are in ascending key order, so equal settings give equal bytes.
    std::vector<uint8_t> snapshotData(const UserDefaults& defaults) const;

    // Writes every managed member of a snapshot of its key's kind into the store; managed keys
    // the snapshot does not hold keep their values. Throws PresetError, changing nothing, when
    // the bytes are not a JSON object (or nest deeper than kMaxJsonNesting) or hold a null;
    // throws JsonFileError when the store
    // cannot write its file.
    void applySnapshot(std::span<const uint8_t> snapshot, UserDefaults& defaults) const;

    // The presets folder: <application support>/Presets, created on use.
    static std::filesystem::path presetsDirectory();
    // "<name with every '/' and ':' replaced by '-'>.json" in the presets folder.
    static std::filesystem::path presetFile(std::string_view name);

    // Saves a snapshot of the store under the name, atomically, replacing any preset of that
    // name. Throws JsonFileError.
    void save(std::string_view name, const UserDefaults& defaults) const;
    // Applies a saved preset. Throws JsonFileError when the file cannot be read (a missing
    // preset included, or anything but a regular file of at most kSettingsFileMaxBytes) and
    // PresetError, naming the preset and its file, when it cannot be applied; the settings
    // stay as they were.
    void load(std::string_view name, UserDefaults& defaults) const;
    // Removes a preset; throws std::filesystem::filesystem_error when it cannot (also when it
    // does not exist).
    void remove(std::string_view name) const;
    bool exists(std::string_view name) const;
    // The names of the saved presets (file names ending exactly in ".json", without it), in
    // the order a file browser shows them: case-insensitive, digit runs by their value. An
    // unreadable folder gives none.
    std::vector<std::string> list() const;

    // The file browser's order of names (case-insensitive, runs of digits compared by value).
    static bool standardNameLess(std::string_view a, std::string_view b);
};

}  // namespace korvel
