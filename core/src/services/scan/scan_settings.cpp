#include "core/services/scan/scan_settings.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/platform/user_defaults.h"
#include "core/services/export/export_settings.h"
#include "core/services/presets/preset_manager.h"
#include "core/services/smart_audio/smart_audio_block_model.h"
#include "core/services/smart_audio/smart_audio_model.h"
#include "core/shortcuts/binding_store.h"
#include "utilities/ascii_text.h"

namespace korvel {
namespace {

// A setting's text is a name, a pattern or a role: far below this. Longer texts would end in
// attribute values that FCPXML readers refuse.
constexpr size_t kMaxSettingTextBytes = 64 * 1024;

KnownSetting::Type typeOf(PresetManager::ValueKind kind) {
    switch (kind) {
        case PresetManager::ValueKind::text:
            return KnownSetting::Type::text;
        case PresetManager::ValueKind::boolean:
            return KnownSetting::Type::boolean;
        case PresetManager::ValueKind::integer:
            return KnownSetting::Type::integer;
        case PresetManager::ValueKind::number:
            return KnownSetting::Type::number;
        case PresetManager::ValueKind::textMap:
            return KnownSetting::Type::textMap;
        case PresetManager::ValueKind::any:
            return KnownSetting::Type::any;
    }
    return KnownSetting::Type::any;
}

template <typename T>
std::function<bool(std::string_view)> exportOption() {
    return [](std::string_view text) { return optionFromRawValue<T>(text).has_value(); };
}

// Texts that name options, with the readers that take them.
struct Options {
    std::function<bool(std::string_view)> accepts;
    std::string expected;
};

const std::map<std::string, Options, std::less<>>& optionSettings() {
    static const std::map<std::string, Options, std::less<>> options = {
        {"smartAudioMode",
         {[](std::string_view text) {
              // The export reads the mode in any letter case.
              std::string word = ascii::lowerCased(std::string(text));
              if (!word.empty()) word[0] = static_cast<char>(std::toupper(word[0]));
              return smartAudioModeFromRaw(word).has_value();
          },
          "off, standard, studio, cinematic or custom"}},
        {"smartAudio.blockMode",
         {[](std::string_view text) { return blockModeFromRaw(text).has_value(); },
          "adaptive, fine, standard or coarse"}},
        {"smartAudio.aggressiveness",
         {[](std::string_view text) { return aggressivenessFromRaw(text).has_value(); },
          "conservative, balanced or inclusive"}},
        {"spatialConform", {exportOption<SpatialConformType>(), "fill, fit or none"}},
        {"trimMode", {exportOption<TrimMode>(), "common, video or none"}},
        {"notes.source", {exportOption<NotesSource>(), "video, audio, both or none"}},
    };
    return options;
}

const std::map<std::string, std::string, std::less<>>& helpLines() {
    static const std::map<std::string, std::string, std::less<>> lines = {
        {"ltc.enabled",
         "read linear timecode where a recording has no bext time reference (false)"},
        {"ltc.channelIndex", "the channel that carries linear timecode, counted from 0 (0)"},
        {"ale.matchField", "\"column\": rows by ale.matchColumn, else by Name (name)"},
        {"ale.matchColumn", "the metadata column compared with camera file names (Tape)"},
        {"smartAudioMode", "export: off, standard, studio, cinematic or custom (off)"},
        {"generateMulticam", "export: multicam clips of takes filmed by several cameras (true)"},
        {"eventName", "export: the name of the event (Synced)"},
    };
    return lines;
}

bool isWholeNumber(const nlohmann::json& value) {
    if (value.is_number_integer()) return true;
    if (!value.is_number_float()) return false;
    const double number = value.get<double>();
    return std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.2e18;
}

}  // namespace

const std::vector<KnownSetting>& knownSettings() {
    static const std::vector<KnownSetting> settings = [] {
        std::vector<KnownSetting> all;
        const auto add = [&](std::string_view key, KnownSetting::Type type) {
            KnownSetting setting{std::string(key), type, {}, {}, {}};
            if (const auto found = optionSettings().find(key); found != optionSettings().end()) {
                setting.accepts = found->second.accepts;
                setting.expected = found->second.expected;
            }
            if (const auto found = helpLines().find(key); found != helpLines().end())
                setting.meaning = found->second;
            all.push_back(std::move(setting));
        };
        for (const PresetManager::ManagedKey& managed : PresetManager::managedKeys)
            add(managed.key, typeOf(managed.kind));
        for (const char* key : {"lockit.apiBaseURL", "lockit.clientID", "lockit.clientSecret"})
            add(key, KnownSetting::Type::text);
        // What the desktop application keeps beside them for itself: the commands read none of
        // these, and take them without a word.
        add(BindingStore::kSchemaVersionKey, KnownSetting::Type::integer);
        add("developerMode", KnownSetting::Type::boolean);
        add("fullscreen.preferredScreen", KnownSetting::Type::integer);
        for (const char* key : {"update.feedURL", "calib.inputAudioURL", "atmo.outputPath"})
            add(key, KnownSetting::Type::text);
        std::sort(all.begin(), all.end(),
                  [](const KnownSetting& a, const KnownSetting& b) { return a.key < b.key; });
        return all;
    }();
    return settings;
}

std::optional<std::string> settingProblem(std::string_view key, const nlohmann::json& value) {
    const auto& known = knownSettings();
    const auto setting = std::lower_bound(
        known.begin(), known.end(), key,
        [](const KnownSetting& s, std::string_view wanted) { return s.key < wanted; });
    const std::string name(key);
    if (setting == known.end() || setting->key != key) {
        if (value.is_object()) {
            return "setting '" + name +
                   "' is a nested object and is ignored: settings are flat dotted keys such "
                   "as \"ltc.enabled\"";
        }
        return "unknown setting '" + name + "' is ignored";
    }
    std::string expected;
    bool fits = false;
    switch (setting->type) {
        case KnownSetting::Type::boolean:
            fits = value.is_boolean();
            expected = "true or false";
            break;
        case KnownSetting::Type::integer:
            fits = isWholeNumber(value);
            expected = "a whole number";
            break;
        case KnownSetting::Type::number:
            fits = value.is_number();
            expected = "a number";
            break;
        case KnownSetting::Type::text:
            fits = value.is_string();
            expected = "a text";
            break;
        case KnownSetting::Type::textMap:
            fits = value.is_object() && std::all_of(value.begin(), value.end(),
                                                    [](const auto& v) { return v.is_string(); });
            expected = "an object of texts";
            break;
        case KnownSetting::Type::any:
            fits = value.is_primitive() && !value.is_null();
            expected = "a text, number or true/false";
            break;
    }
    if (!fits) return "setting '" + name + "' is not " + expected + " and is ignored";
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text.size() > kMaxSettingTextBytes) {
            return "setting '" + name + "' is longer than " +
                   std::to_string(kMaxSettingTextBytes) + " bytes and is ignored";
        }
        if (setting->accepts && !setting->accepts(text)) {
            return "setting '" + name + "' is not one of " + setting->expected +
                   " and is ignored";
        }
    }
    return std::nullopt;
}

std::vector<ScanWarning> checkSettings(const UserDefaults& defaults) {
    std::vector<ScanWarning> warnings;
    if (defaults.loadProblem()) warnings.push_back({defaults.file(), *defaults.loadProblem()});
    for (const std::string& key : defaults.storedKeys()) {
        const std::optional<nlohmann::json> value = defaults.object(key);
        if (!value) continue;
        if (auto problem = settingProblem(key, *value))
            warnings.push_back({defaults.file(), std::move(*problem)});
    }
    return warnings;
}

nlohmann::json usableSettings(const nlohmann::json& values) {
    nlohmann::json usable = nlohmann::json::object();
    if (!values.is_object()) return usable;
    for (const auto& [key, value] : values.items())
        if (!settingProblem(key, value)) usable[key] = value;
    return usable;
}

}  // namespace korvel
