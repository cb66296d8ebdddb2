#include "core/services/scan/scan_settings.h"

#include <algorithm>

#include "core/platform/user_defaults.h"

namespace korvel {

const std::vector<ScanSetting>& scanSettings() {
    static const std::vector<ScanSetting> settings = {
        {"ltc.enabled", ScanSetting::Type::boolean,
         "read linear timecode where a recording has no bext time reference (false)"},
        {"ltc.channelIndex", ScanSetting::Type::integer,
         "the channel that carries linear timecode, counted from 0 (0)"},
    };
    return settings;
}

std::vector<ScanWarning> checkScanSettings(const UserDefaults& defaults) {
    std::vector<ScanWarning> warnings;
    if (defaults.loadProblem()) warnings.push_back({defaults.file(), *defaults.loadProblem()});
    const auto& known = scanSettings();
    for (const std::string& key : defaults.storedKeys()) {
        const auto setting = std::find_if(known.begin(), known.end(),
                                          [&](const ScanSetting& s) { return s.key == key; });
        const auto value = defaults.object(key);
        if (setting == known.end()) {
            const bool nested = value && value->is_object();
            warnings.push_back(
                {defaults.file(),
                 nested ? "setting '" + key +
                              "' is a nested object and is ignored: settings are flat dotted "
                              "keys such as \"ltc.enabled\""
                        : "unknown setting '" + key + "' is ignored"});
            continue;
        }
        // A value that does not convert answers with the fallback, whichever it is.
        const bool converts = setting->type == ScanSetting::Type::boolean
                                  ? defaults.boolValue(key, false) == defaults.boolValue(key, true)
                                  : defaults.intValue(key, 0) == defaults.intValue(key, 1);
        if (!converts) {
            warnings.push_back({defaults.file(), "setting '" + key + "' is not " +
                                                     (setting->type == ScanSetting::Type::boolean
                                                          ? "true or false"
                                                          : "a whole number") +
                                                     " and is ignored"});
        }
    }
    return warnings;
}

}  // namespace korvel
