#include "core/platform/folder_bookmark.h"

#include <string>
#include <system_error>

namespace korvel::FolderBookmark {

std::optional<std::vector<uint8_t>> create(const std::filesystem::path& location) {
    std::error_code error;
    if (location.empty() || !std::filesystem::exists(location, error)) return std::nullopt;
    const std::string path = std::filesystem::absolute(location, error).string();
    if (error) return std::nullopt;
    return std::vector<uint8_t>(path.begin(), path.end());
}

std::optional<Resolved> resolve(std::span<const uint8_t> bookmark) {
    const std::string text(bookmark.begin(), bookmark.end());
    if (text.empty() || text.front() != '/' || text.find('\0') != std::string::npos)
        return std::nullopt;
    std::error_code error;
    if (!std::filesystem::exists(text, error)) return std::nullopt;
    return Resolved{std::filesystem::path(text), false};
}

bool startAccessing(const std::filesystem::path& location) {
    std::error_code error;
    return std::filesystem::exists(location, error);
}

void stopAccessing(const std::filesystem::path&) {}

}  // namespace korvel::FolderBookmark
