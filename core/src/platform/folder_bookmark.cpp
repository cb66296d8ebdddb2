#include "core/platform/folder_bookmark.h"

#include <string>
#include <system_error>

#include "core/platform/file_access.h"

namespace korvel::FolderBookmark {

namespace {

// Whether the location exists; a location whose file system does not answer counts as there:
// it is a share that is silent now, not one that is gone.
bool existsOrIsSilent(const std::filesystem::path& location) {
    return existsWithin(location, kInterfaceLookLimit).value_or(true);
}

}  // namespace

std::optional<std::vector<uint8_t>> create(const std::filesystem::path& location) {
    std::error_code error;
    if (location.empty() || !existsOrIsSilent(location)) return std::nullopt;
    const std::string path = std::filesystem::absolute(location, error).string();
    if (error) return std::nullopt;
    return std::vector<uint8_t>(path.begin(), path.end());
}

std::optional<Resolved> resolve(std::span<const uint8_t> bookmark) {
    const std::string text(bookmark.begin(), bookmark.end());
    if (text.empty() || text.front() != '/' || text.find('\0') != std::string::npos)
        return std::nullopt;
    if (!existsOrIsSilent(text)) return std::nullopt;
    return Resolved{std::filesystem::path(text), false};
}

bool startAccessing(const std::filesystem::path& location) { return existsOrIsSilent(location); }

void stopAccessing(const std::filesystem::path&) {}

}  // namespace korvel::FolderBookmark
