#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/scan/scan_pipeline.h"

namespace korvel {

class UserDefaults;

// A setting the command line knows, with the kind of value it takes. The keys and kinds are
// those of the settings presets (every setting a user may set), plus the metadata service's
// connection keys; both commands check a settings file against this one table.
struct KnownSetting {
    enum class Type { boolean, integer, number, text, textMap, any };

    std::string key;
    Type type;
    // For a text that names one of a few options: whether the text is one of them.
    std::function<bool(std::string_view)> accepts;
    std::string expected;  // the options, for messages ("off, standard, studio, …")
    std::string meaning;   // one line for help texts; empty for a setting the help leaves out
};

// Every setting the command line knows, sorted by key.
const std::vector<KnownSetting>& knownSettings();

// Why `value` cannot serve the setting `key`: an unknown key, a nested object under an unknown
// key, a value of another kind, an option that does not exist, a text too long for a setting.
// None when it can.
std::optional<std::string> settingProblem(std::string_view key, const nlohmann::json& value);

// What a user should hear about the settings before a run: a settings file that could not be
// used, and each stored key with a problem (see settingProblem). The warning's path is the
// settings file.
std::vector<ScanWarning> checkSettings(const UserDefaults& defaults);

// The members of a JSON object that have no problem (see settingProblem).
nlohmann::json usableSettings(const nlohmann::json& values);

}  // namespace korvel
