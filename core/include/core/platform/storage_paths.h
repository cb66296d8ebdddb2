#pragma once

#include <filesystem>
#include <optional>

// The per-user folders of the XDG base directory convention, each with the application's
// own "KorvelSync" folder appended. Relative values of the XDG variables are ignored, as the
// convention requires. Nothing is created here.
namespace korvel::StoragePaths {

// $XDG_DATA_HOME/KorvelSync, else ~/.local/share/KorvelSync; none without either variable.
std::optional<std::filesystem::path> dataDirectory();
// $XDG_CACHE_HOME/KorvelSync, else ~/.cache/KorvelSync; none without either variable.
std::optional<std::filesystem::path> cacheDirectory();
// $XDG_CONFIG_HOME/KorvelSync, else ~/.config/KorvelSync; none without either variable.
std::optional<std::filesystem::path> configDirectory();
// The system's temporary folder ($TMPDIR, else /tmp).
std::filesystem::path temporaryDirectory();

}  // namespace korvel::StoragePaths
