#include "core/naming/naming_settings.h"

#include "core/platform/user_defaults.h"

namespace korvel {

NamingSettings NamingSettings::fromDefaults(const UserDefaults& defaults) {
    NamingSettings settings;
    settings.source = sourceFromSetting(defaults.stringValue("clipNamingSource", "sceneTake"));
    settings.customPattern = defaults.stringValue("customNamingPattern", settings.customPattern);
    settings.separator = defaults.stringValue("namingSeparator", settings.separator);
    return settings;
}

GroupNaming::Source NamingSettings::sourceFromSetting(const std::string& stored) {
    return GroupNaming::sourceFromRawValue(stored).value_or(GroupNaming::Source::sceneTake);
}

}  // namespace korvel
