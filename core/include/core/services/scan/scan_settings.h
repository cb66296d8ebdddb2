#pragma once

#include <string>
#include <vector>

#include "core/services/scan/scan_pipeline.h"

namespace korvel {

class UserDefaults;

// A user default that the scan reads.
struct ScanSetting {
    enum class Type { boolean, integer };

    std::string key;
    Type type;
    std::string meaning;  // one line for help texts
};

// Every setting the scan reads: `ltc.enabled` and `ltc.channelIndex`.
const std::vector<ScanSetting>& scanSettings();

// What a user should hear about the settings before a scan: a settings file that could not be
// used, each stored key the scan does not read (a nested object is named as such, since keys
// are flat dotted names), and each setting whose value does not read as its type. The warning's
// path is the settings file.
std::vector<ScanWarning> checkScanSettings(const UserDefaults& defaults);

}  // namespace korvel
