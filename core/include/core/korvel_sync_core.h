#pragma once

#include <string_view>

// Module-wide constants of the core layer.
namespace korvel {

inline constexpr std::string_view kApplicationName = "KorvelSync";
inline constexpr std::string_view kCoreVersion = "0.1.0";

}  // namespace korvel

// The module's version under the name callers of the core use.
namespace korvel::KorvelSyncCore {

inline constexpr std::string_view version = kCoreVersion;

}  // namespace korvel::KorvelSyncCore
