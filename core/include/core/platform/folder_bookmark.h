#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

// Bookmarks of locations the user picked (camera and audio folders), kept in session and
// project files so the location can be reached again later. On this platform there is no
// sandbox: a bookmark holds the location's absolute path in UTF-8, resolving succeeds while
// something exists at that path, and access needs no grant. A location whose file system does
// not answer within a quarter of a second (a network share gone silent) counts as existing, so
// that a save or a load is never held by it.
namespace korvel::FolderBookmark {

struct Resolved {
    std::filesystem::path location;
    // Whether the bookmark should be made again (never here: a path does not go stale).
    bool isStale = false;
};

// None when nothing exists at the location (as a bookmark of a missing file cannot be made).
std::optional<std::vector<uint8_t>> create(const std::filesystem::path& location);
// None for bytes that are not an absolute path or whose location no longer exists.
std::optional<Resolved> resolve(std::span<const uint8_t> bookmark);

// Access to a resolved location: granted whenever the location exists.
bool startAccessing(const std::filesystem::path& location);
void stopAccessing(const std::filesystem::path& location);

}  // namespace korvel::FolderBookmark
