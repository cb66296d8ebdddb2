#pragma once
// The three stored settings that name a clip without a manual name.
#include <string>

#include "core/utilities/group_naming.h"

namespace korvel {

class UserDefaults;

struct NamingSettings {
    GroupNaming::Source source = GroupNaming::Source::sceneTake;
    std::string customPattern = "{scene}-{take}";
    std::string separator = "-";

    // Reads `clipNamingSource` (any text but the four raw values counts as scene and take),
    // `customNamingPattern` and `namingSeparator`, each with its default when unset.
    static NamingSettings fromDefaults(const UserDefaults& defaults);
    // The source a stored `clipNamingSource` stands for: scene and take for any text that is not
    // exactly one of the four raw values ("Video" included).
    static GroupNaming::Source sourceFromSetting(const std::string& stored);
};

}  // namespace korvel
