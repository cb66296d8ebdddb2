#pragma once
// File-system work shared by the local document sources: URL texts, confinement of resource
// paths to the document's folder, and whole-file reads and replacing writes.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zephrane/source/fcpxml_source.h"

namespace zephrane::local_files {

// The scheme of an absolute URL text ("file", "http"), or nothing for a relative reference.
std::optional<std::string> urlScheme(std::string_view text);

// Whether a URL scheme is "file" (schemes ignore letter case).
bool isFileScheme(const std::string& scheme);

// The local path of a "file:" URL (file:///a/b, file://localhost/a/b, file:/a/b),
// percent-decoded; nothing for other URLs, remote hosts and malformed escapes.
std::optional<std::filesystem::path> filePathOfURL(std::string_view url);

// The file URL of an absolute path ("file:///x/A%20B.fcpxml").
std::string fileURLOf(const std::filesystem::path& path);

// `relativePath` below `base`, refused when it would leave it: an absolute path gives
// pathMustBeRelative; an empty path, a "." or ".." component, a NUL, or a symbolic link that
// leads outside gives pathOutsideSource.
std::filesystem::path confinedPath(const std::filesystem::path& base,
                                   std::string_view relativePath);

// A URL text resolved against the folder `base` of the document: relative references and file
// URLs inside `base` only; other schemes and network references give mustBeLocalFile,
// malformed texts invalidURL.
std::filesystem::path confinedURLPath(const std::filesystem::path& base, std::string_view url);

// The whole content of a file; std::filesystem::filesystem_error when it cannot be read.
ResourceData readFile(const std::filesystem::path& path);

// The whole text of a document file. One larger than xmlReadLimits.documentBytes is refused
// (XMLParseError) from the size the open file has, before anything of it is read or held.
std::string readDocumentText(const std::filesystem::path& path);

// Replaces the file with `data` through a temporary file in the same folder and a rename, so a
// failed write never leaves a half-written file; the folder is not created.
void writeFileReplacing(const std::filesystem::path& path, std::string_view data);
/// The same, with the content handed piece by piece to the writer `produce` is given; an
/// exception from `produce` leaves the file as it was and is passed on.
void writeFileReplacing(
    const std::filesystem::path& path,
    const std::function<void(const std::function<void(std::string_view)>&)>& produce);

}  // namespace zephrane::local_files
