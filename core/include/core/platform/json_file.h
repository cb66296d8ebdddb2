#pragma once

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/file_access.h"

// JSON files on disk and the date forms stored records use.
namespace korvel {

using Date = std::chrono::system_clock::time_point;

// A file that could not be read, parsed or written; the message names the file and the cause.
class JsonFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class JsonStyle {
    pretty,   // two-space indentation, keys sorted
    compact,  // no white space, keys sorted
    // pretty, and every "/" written as "\/" (the form of session and project files; readers
    // accept both)
    prettyEscapedSlashes,
};

// The deepest nesting of arrays and objects that JSON text may have: writing, copying and
// comparing a value recurse once per level, so a deeper value read from a file would crash them.
inline constexpr size_t kMaxJsonNesting = 256;

// Parses JSON text; refuses text nested deeper than kMaxJsonNesting. Throws JsonFileError with
// the reason.
nlohmann::json parseJsonText(std::string_view text);

// Reads (a regular file of at most `maxBytes`, see readRegularFile) and parses a JSON file.
// Throws JsonFileError naming the file when it cannot be read or parsed.
nlohmann::json readJsonFile(const std::filesystem::path& file,
                            uint64_t maxBytes = kStoredJsonMaxBytes);

// Whether the value holds a number that is not finite, at any depth (JSON has no form for it).
bool holdsNonFiniteNumber(const nlohmann::json& value);

// The text of a JSON value in the given style. Throws JsonFileError for a number that is not
// finite (JSON has no form for it) instead of writing null.
std::string formatJson(const nlohmann::json& value, JsonStyle style);
// Appends the pretty text of `value` as it stands `indent` spaces in, inside a larger document:
// what formatJson gives with every line after the first moved in by `indent`, without the copy.
void appendPrettyJson(std::string& out, const nlohmann::json& value, unsigned int indent);
// Appends `text` with a backslash before every "/", as the style `prettyEscapedSlashes` writes
// JSON text (a "/" can only stand inside a string there).
void appendEscapingSlashes(std::string& out, std::string_view text);

// "Cannot write <file>: <reason>": the message of a file that could not be written.
std::string cannotWriteMessage(const std::filesystem::path& file, std::string_view reason);
// The reason alone of such a message about `file` (for a text that names the file already);
// any other message as it is.
std::string cannotWriteReason(std::string_view message, const std::filesystem::path& file);

// Writes text to a file atomically: a temporary file in the same folder is written, flushed
// to disk (fsync) and renamed over the target, so a reader sees the old or the new content,
// never a torn one. Missing parent folders are created. Throws JsonFileError on failure,
// leaving any earlier file untouched. The temporary file is named after the file and the
// writing process (".<name>.tmp-<pid>-XXXXXX"); each write first removes those of processes
// that no longer run, the remains of writes that were killed.
// A replaced file keeps its permissions (and, where allowed, its owner); a new file gets
// 0666 less the umask. A symbolic link to a regular file stays a link: the file it leads to is
// replaced. A FIFO, device, socket or folder at the path (or behind the link) is refused.
void writeFileAtomically(const std::filesystem::path& file, std::string_view text);
// The same with the text given in pieces, written one after the other: a large document made
// piece by piece is never joined into one block of memory.
void writeFileAtomically(const std::filesystem::path& file, const std::vector<std::string>& pieces);

// formatJson + writeFileAtomically.
void writeJsonFileAtomically(const std::filesystem::path& file, const nlohmann::json& value,
                             JsonStyle style);

// ISO-8601 in UTC without fractions: "2024-03-01T12:00:00Z" (sub-seconds are dropped).
std::string formatIso8601(Date date);
// Reads "2024-03-01T12:00:00Z", with optional fractional seconds and a "Z" or ±HH:MM offset.
std::optional<Date> parseIso8601(std::string_view text);

// Seconds since 2001-01-01 00:00:00 UTC (the reference date of the probe cache form).
double secondsSinceReferenceDate(Date date);
Date dateFromReferenceSeconds(double seconds);

}  // namespace korvel
