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
        {"ale.matchField", ScanSetting::Type::text,
         "\"column\": rows by ale.matchColumn, else by Name (name)"},
        {"ale.matchColumn", ScanSetting::Type::text,
         "the metadata column compared with camera file names (Tape)"},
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
        bool converts = true;
        std::string expected;
        switch (setting->type) {
            case ScanSetting::Type::boolean:
                converts = defaults.boolValue(key, false) == defaults.boolValue(key, true);
                expected = "true or false";
                break;
            case ScanSetting::Type::integer:
                converts = defaults.intValue(key, 0) == defaults.intValue(key, 1);
                expected = "a whole number";
                break;
            case ScanSetting::Type::text:
                converts = defaults.stringValue(key, "a") == defaults.stringValue(key, "b");
                expected = "a text";
                break;
        }
        if (!converts) {
            warnings.push_back(
                {defaults.file(), "setting '" + key + "' is not " + expected + " and is ignored"});
        }
    }
    return warnings;
}

}  // namespace korvel
