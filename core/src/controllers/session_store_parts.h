#pragma once
// What the session manager's source files share: the names of the stored files, the log
// category, and the small text helpers of names and folders.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/controllers/session_manager.h"
#include "core/models/sync_group.h"
#include "core/models/wild_track.h"
#include "core/platform/json_coding.h"
#include "core/platform/json_file.h"
#include "core/platform/system_log.h"

namespace korvel::session_store {

namespace fs = std::filesystem;

constexpr std::string_view kLogCategory = "session";
constexpr std::string_view kSessionExtension = ".korvelsync";
constexpr std::string_view kSessionFile = "session.json";
constexpr std::string_view kGroupsFile = "groups.json";
constexpr std::string_view kFoldersFile = "folders.json";
// The recordings no clip claimed (a JSON array of WildTrack): the export's source media lists
// them, so a reopened session needs them. Sessions stored before it have none.
constexpr std::string_view kWildTracksFile = "wildtracks.json";
constexpr std::string_view kRegistryFile = "folders.json";
constexpr std::string_view kOlderRegistryFile = "empty_folders.json";
// Dates of the session files are ISO-8601 to whole seconds.
constexpr JsonDateForm kSessionDateForm = JsonDateForm::iso8601WholeSeconds;

inline void logError(const std::string& line) {
    SystemLog::write(kLogCategory, SystemLog::Level::error, line);
}

inline std::string storeText(const nlohmann::json& value) {
    return formatJson(value, JsonStyle::prettyEscapedSlashes) + "\n";
}

// The stored text of a list of records, made one record at a time and kept in pieces of about a
// megabyte (the file is their sequence): the same bytes as storeText of the whole list's tree,
// without holding that tree, a second copy of the text or the spare room of one growing block (a
// session of ten thousand clips is a tree of some hundred megabytes and a text of forty).
// Throws as storeText does.
template <typename Record, typename ToJson>
std::vector<std::string> storeListText(const std::vector<Record>& records, ToJson&& toJson) {
    constexpr size_t kPieceBytes = size_t(1) << 20;
    if (records.empty()) return {"[]\n"};
    std::vector<std::string> pieces(1, "[\n");
    std::string element;
    for (size_t i = 0; i < records.size(); ++i) {
        element.assign(2, ' ');
        appendPrettyJson(element, toJson(records[i]), 2);
        element += i + 1 < records.size() ? ",\n" : "\n";
        const size_t escaped = element.size() + size_t(std::count(element.begin(), element.end(), '/'));
        if (pieces.back().size() + escaped > kPieceBytes) {
            pieces.back().shrink_to_fit();
            pieces.emplace_back().reserve(std::max(kPieceBytes, escaped));
        }
        appendEscapingSlashes(pieces.back(), element);
    }
    pieces.back() += "]\n";
    return pieces;
}

// Leading and trailing white space and line breaks removed.
inline std::string trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

inline std::optional<std::string> trimmedOrNone(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string result = trimmed(*text);
    if (result.empty()) return std::nullopt;
    return result;
}

// The last path component of a folder, ignoring a trailing separator.
inline std::string lastComponent(const fs::path& folder) {
    const fs::path name = folder.has_filename() ? folder.filename() : folder.parent_path().filename();
    return name.string();
}

// The stored texts of the session's lists.
inline std::vector<std::string> groupsText(const std::vector<SyncGroup>& groups) {
    return storeListText(groups, [](const SyncGroup& group) { return group.toJson(kSessionDateForm); });
}
inline std::vector<std::string> wildTracksText(const std::vector<WildTrack>& tracks) {
    return storeListText(tracks, [](const WildTrack& track) { return track.toJson(kSessionDateForm); });
}

inline std::vector<WildTrack> wildTracksFromJson(const nlohmann::json& list) {
    if (!list.is_array()) throw std::runtime_error("not a list of wild tracks");
    std::vector<WildTrack> tracks;
    tracks.reserve(list.size());
    for (const nlohmann::json& item : list) tracks.push_back(WildTrack::fromJson(item, kSessionDateForm));
    return tracks;
}

inline void sortNewestFirst(std::vector<SessionInfo>& sessions) {
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const SessionInfo& a, const SessionInfo& b) { return a.created > b.created; });
}

}  // namespace korvel::session_store
