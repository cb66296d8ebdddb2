#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace korvel {

// How a clip is aligned to its sound.
enum class SyncMethod { timecode, clap, manual };

inline constexpr std::array<SyncMethod, 3> allSyncMethods{SyncMethod::timecode, SyncMethod::clap,
                                                          SyncMethod::manual};

// "timecode", "clap", "manual".
std::string_view rawValue(SyncMethod method);
// Exactly the three raw texts, case-sensitive.
std::optional<SyncMethod> syncMethodFromRawValue(std::string_view text);
// "Timecode", "Clap-based", "Manual".
std::string_view label(SyncMethod method);
// One-line explanation for the inspector.
std::string_view description(SyncMethod method);

}  // namespace korvel
