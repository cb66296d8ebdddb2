#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// File locations in their URL text form ("file:///Volumes/A%20B/clip.mov"), the form the
// stored records use for locations.
namespace korvel {

// The absolute "file://" URL of a path; characters outside the URL path set (blanks, "%",
// "#", "?", non-ASCII bytes…) are percent-encoded. A relative path is made absolute first.
std::string fileUrlFromPath(const std::filesystem::path& path);

// The path of a "file:" URL (percent-decoded; "file:///a", "file://localhost/a" and
// "file:/a"), or of a plain absolute path text. None for other schemes, remote hosts,
// empty texts and malformed percent escapes.
std::optional<std::filesystem::path> pathFromFileUrl(std::string_view url);

}  // namespace korvel
