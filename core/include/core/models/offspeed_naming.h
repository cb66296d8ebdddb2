#pragma once

#include <string>
#include <string_view>

// Names of the extra offspeed clips of the export, from a suffix template with "{fps}".
namespace korvel::OffspeedNaming {

// "{fps}" in the template becomes the rate (48 → "48", 23.976 → "24", 59.94 → "59.9"); the
// result is appended directly when empty or starting with "_", "-", " " or ".", otherwise
// after one blank: ("A001C003", "{fps}fps", 24) → "A001C003 24fps".
std::string resolveSuffixedName(std::string_view baseName, std::string_view suffix, double fps);
std::string resolveNativeMOSName(std::string_view baseName, std::string_view suffix,
                                 double sensorFps);
std::string resolveProjectRateName(std::string_view baseName, std::string_view suffix,
                                   double projectFps);

}  // namespace korvel::OffspeedNaming
