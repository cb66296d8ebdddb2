#include "core/platform/storage_paths.h"

#include <cstdlib>
#include <system_error>

namespace korvel::StoragePaths {
namespace {

constexpr const char* kApplicationFolder = "KorvelSync";

// $variable when it is an absolute path, else $HOME/<homeRelative>, each + "/KorvelSync".
std::optional<std::filesystem::path> xdgFolder(const char* variable, const char* homeRelative) {
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
        return std::filesystem::path(value) / kApplicationFolder;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / homeRelative / kApplicationFolder;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> dataDirectory() {
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> cacheDirectory() {
    return xdgFolder("XDG_CACHE_HOME", ".cache");
}

std::optional<std::filesystem::path> configDirectory() {
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path temporaryDirectory() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : folder;
}

}  // namespace korvel::StoragePaths
