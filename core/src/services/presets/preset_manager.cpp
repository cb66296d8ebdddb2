#include "core/services/presets/preset_manager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <system_error>

#include "core/platform/file_access.h"
#include "core/platform/json_coding.h"
#include "core/platform/json_numbers.h"
#include "core/platform/json_file.h"
#include "core/utilities/app_storage_helper.h"

namespace korvel {
namespace {

using Kind = PresetManager::ValueKind;

bool holdsNull(const nlohmann::json& value) {
    if (value.is_null()) return true;
    if (value.is_structured()) {
        for (const auto& element : value)
            if (holdsNull(element)) return true;
    }
    return false;
}

std::optional<nlohmann::json> asBoolean(const nlohmann::json& value) {
    if (value.is_boolean()) return value;
    if (value.is_number() && (value == 0 || value == 1)) return value != 0;
    return std::nullopt;
}

std::optional<nlohmann::json> asInteger(const nlohmann::json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (const std::optional<int64_t> number = jsonWholeNumber(value)) return *number;
    return std::nullopt;
}

std::optional<nlohmann::json> asNumber(const nlohmann::json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_number()) {
        const double number = value.get<double>();
        if (std::isfinite(number)) return number;
    }
    return std::nullopt;
}

std::optional<nlohmann::json> asTextMap(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    for (const auto& [key, entry] : value.items())
        if (!entry.is_string()) return std::nullopt;
    return value;
}

// The value as its key's kind, or none when it does not convert.
std::optional<nlohmann::json> asKind(const nlohmann::json& value, Kind kind) {
    switch (kind) {
        case Kind::text:
            if (value.is_string()) return value;
            return std::nullopt;
        case Kind::boolean:
            return asBoolean(value);
        case Kind::integer:
            return asInteger(value);
        case Kind::number:
            return asNumber(value);
        case Kind::textMap:
            return asTextMap(value);
        case Kind::any:
            if (value.is_primitive() && !value.is_null()) return value;
            return std::nullopt;
    }
    return std::nullopt;
}

const PresetManager::ManagedKey* managedKey(std::string_view key) {
    for (const PresetManager::ManagedKey& managed : PresetManager::managedKeys)
        if (managed.key == key) return &managed;
    return nullptr;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

AnyCodable AnyCodable::decode(const nlohmann::json& json) {
    if (holdsNull(json)) throw PresetError("AnyCodable: unsupported type");
    return AnyCodable{json};
}

// clang-format off
const std::array<PresetManager::ManagedKey, 73> PresetManager::managedKeys = {{
    // Export and naming
    {"eventName", Kind::text}, {"generateSyncClips", Kind::boolean},
    {"generateMulticam", Kind::boolean}, {"project.targetFrameRate", Kind::number},
    {"clipNamingSource", Kind::text}, {"customNamingPattern", Kind::text},
    {"namingSeparator", Kind::text}, {"videoResolution", Kind::text},
    {"alternateWidth", Kind::integer}, {"alternateHeight", Kind::integer},
    {"container.aspectRatio", Kind::text}, {"spatialConform", Kind::text},
    {"overrideAnamorphic", Kind::boolean}, {"trimMode", Kind::text},
    {"notes.source", Kind::text}, {"notes.videoPrefix", Kind::text},
    {"notes.audioPrefix", Kind::text}, {"multicam.codec", Kind::text},
    // Export options
    {"export.wrapMOSInSyncClip", Kind::boolean}, {"export.splitEventsByScene", Kind::boolean},
    {"export.eventNamePattern", Kind::text}, {"export.experimentalVolumeKeyframes", Kind::boolean},
    {"export.generateRawMediaEvent", Kind::boolean}, {"export.rawMediaEventName", Kind::text},
    // Offspeed clips
    {"offspeed.generateNativeMOS", Kind::boolean}, {"offspeed.suffix", Kind::text},
    {"offspeed.separateEvent", Kind::boolean}, {"offspeed.eventName", Kind::text},
    {"offspeed.generateProjectRate", Kind::boolean}, {"offspeed.projectRateSuffix", Kind::text},
    {"offspeed.projectRateSeparateEvent", Kind::boolean},
    {"offspeed.projectRateEventName", Kind::text},
    {"offspeed.wrapNativeMOSInSyncClip", Kind::boolean}, {"offspeed.autoKeyword", Kind::boolean},
    // Production metadata
    {"ale.matchField", Kind::text}, {"ale.matchColumn", Kind::text},
    {"lockit.fieldMapping.v1", Kind::textMap}, {"lockit.fieldMapping.customKeys.v1", Kind::textMap},
    // Audio roles
    {"audioBaseRole", Kind::text}, {"defaultSubrole1", Kind::text}, {"defaultSubrole2", Kind::text},
    {"defaultSubrole3", Kind::text}, {"defaultSubrole4", Kind::text}, {"defaultSubrole5", Kind::text},
    {"defaultSubrole6", Kind::text}, {"defaultSubrole7", Kind::text}, {"defaultSubrole8", Kind::text},
    {"useIXMLTrackNames", Kind::boolean},
    // Smart Audio and playback
    {"smartAudioMode", Kind::text}, {"bestChannelMode", Kind::text},
    {"smartAudio.voiceIso", Kind::number}, {"smartAudio.voiceIsoSNR", Kind::number},
    {"smartAudio.loudness", Kind::number}, {"smartAudio.loudnessUniformity", Kind::number},
    {"smartAudio.humFreq", Kind::integer}, {"smartAudio.autoHum", Kind::boolean},
    {"smartAudio.aggressiveness", Kind::text}, {"smartAudio.blockMode", Kind::text},
    {"smartAudio.loudnessTargetDB", Kind::number}, {"smartAudio.targetLUFS", Kind::number},
    {"smartAudio.preset", Kind::text}, {"smartAudio.banditEnabled", Kind::boolean},
    {"playback.applySmartAudio", Kind::boolean}, {"playback.audioScrubbing", Kind::boolean},
    // Audio offset, timecode and room tone
    {"globalAudioOffset.frames", Kind::integer}, {"globalAudioOffset.startMode", Kind::text},
    {"globalAudioOffset.startFromFilename", Kind::text}, {"globalAudioOffset.startFromTC", Kind::text},
    {"ltc.enabled", Kind::boolean}, {"ltc.channelIndex", Kind::integer},
    {"atmo.duration", Kind::number}, {"atmo.audioRole", Kind::text},
    {"atmo.includeInExport", Kind::any},
}};
// clang-format on

std::vector<uint8_t> PresetManager::snapshotData(const UserDefaults& defaults) const {
    nlohmann::json snapshot = nlohmann::json::object();
    for (const ManagedKey& managed : managedKeys) {
        const std::optional<nlohmann::json> stored = defaults.object(managed.key);
        if (!stored) continue;
        if (std::optional<nlohmann::json> value = asKind(*stored, managed.kind))
            snapshot[std::string(managed.key)] = std::move(*value);
    }
    const std::string text = formatJson(snapshot, JsonStyle::compact);
    return {text.begin(), text.end()};
}

void PresetManager::applySnapshot(std::span<const uint8_t> snapshot,
                                  UserDefaults& defaults) const {
    nlohmann::json object;
    try {
        // Bounded nesting: the checks below recurse once per level.
        object = parseJsonText(std::string_view(reinterpret_cast<const char*>(snapshot.data()), snapshot.size()));
    } catch (const JsonFileError& error) {
        throw PresetError(std::string("The settings snapshot is not JSON: ") + error.what());
    }
    if (!object.is_object()) throw PresetError("The settings snapshot is not a JSON object");
    std::vector<std::pair<std::string_view, nlohmann::json>> writes;
    for (const auto& [key, member] : object.items()) {
        std::optional<AnyCodable> value;
        try {
            value = AnyCodable::decode(member);
        } catch (const PresetError& error) {
            throw PresetError("The settings snapshot holds a null value at \"" + key +
                              "\", which no setting takes (" + error.what() + ")");
        }
        const ManagedKey* managed = managedKey(key);
        if (managed == nullptr) continue;
        if (std::optional<nlohmann::json> typed = asKind(value->value, managed->kind))
            writes.emplace_back(managed->key, std::move(*typed));
    }
    for (auto& [key, value] : writes) defaults.set(key, std::move(value));
}

std::filesystem::path PresetManager::presetsDirectory() {
    return AppStorageHelper::presetsDirectory();
}

std::filesystem::path PresetManager::presetFile(std::string_view name) {
    std::string fileName(name);
    std::replace(fileName.begin(), fileName.end(), '/', '-');
    std::replace(fileName.begin(), fileName.end(), ':', '-');
    return presetsDirectory() / (fileName + ".json");
}

void PresetManager::save(std::string_view name, const UserDefaults& defaults) const {
    const std::vector<uint8_t> snapshot = snapshotData(defaults);
    writeFileAtomically(presetFile(name), std::string(snapshot.begin(), snapshot.end()));
}

void PresetManager::load(std::string_view name, UserDefaults& defaults) const {
    const std::filesystem::path file = presetFile(name);
    std::string text;
    try {
        // A regular file of settings' size only: a pipe in the folder is not waited on.
        text = readRegularFile(file, kSettingsFileMaxBytes);
    } catch (const FileReadError& error) {
        throw JsonFileError(error.what());
    }
    try {
        applySnapshot(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), defaults);
    } catch (const PresetError& error) {
        throw PresetError("The preset \"" + std::string(name) + "\" (" + file.string() + ") cannot be used. " +
                          error.what() + ". The settings stay as they were.");
    }
}

void PresetManager::remove(std::string_view name) const {
    const std::filesystem::path file = presetFile(name);
    std::error_code error;
    if (!std::filesystem::remove(file, error)) {
        if (!error) error = std::make_error_code(std::errc::no_such_file_or_directory);
        throw std::filesystem::filesystem_error("Cannot remove preset", file, error);
    }
}

bool PresetManager::exists(std::string_view name) const {
    std::error_code error;
    return std::filesystem::exists(presetFile(name), error);
}

std::vector<std::string> PresetManager::list() const {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(presetsDirectory(), error), end;
         !error && it != end; it.increment(error)) {
        const std::filesystem::path& entry = it->path();
        if (entry.extension() == ".json" && entry.stem() != "")
            names.push_back(entry.stem().string());
    }
    std::sort(names.begin(), names.end(), standardNameLess);
    return names;
}

bool PresetManager::standardNameLess(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t endA = i, endB = j;
            while (endA < a.size() && isDigit(a[endA])) ++endA;
            while (endB < b.size() && isDigit(b[endB])) ++endB;
            // Compare the runs by value: without leading zeros, the longer run is larger.
            std::string_view runA = a.substr(i, endA - i), runB = b.substr(j, endB - j);
            runA.remove_prefix(std::min(runA.find_first_not_of('0'), runA.size()));
            runB.remove_prefix(std::min(runB.find_first_not_of('0'), runB.size()));
            if (runA.size() != runB.size()) return runA.size() < runB.size();
            if (runA != runB) return runA < runB;
            i = endA;
            j = endB;
            continue;
        }
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[j]));
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
    return a < b;  // names equal but for case or leading zeros: a fixed order all the same
}

}  // namespace korvel
