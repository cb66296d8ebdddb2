#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/models/block_override.h"
#include "core/models/record_field.h"
#include "core/models/sync_group.h"
#include "core/platform/json_file.h"
#include "core/platform/uuid.h"

// The project file: a save the user places where they choose (extension "korvelsync"). It
// holds where the media came from and, per camera clip, the edits the user made; opening it
// scans the folders again and lays the edits onto the fresh groups by the camera file's path,
// so nothing a scan computes is stored and files added since the save do no harm.
namespace korvel {

// The edits of one camera clip, keyed by the plain path of its camera file. `id`,
// `audioPaths`, `matchStatusRaw` and `syncOffsetSeconds` are written for information only.
struct PersistedGroup {
    Uuid id;
    std::string videoPath;
    std::vector<std::string> audioPaths;  // plain paths of the matched recordings, in order
    std::string clipName;
    double manualAudioOffsetSeconds = 0;
    std::optional<double> audioAnchorOffsetInAudioSeconds;
    std::vector<int64_t> manualActiveTracks;  // ascending
    std::vector<BlockOverride> manualBlockOverrides;
    std::vector<int64_t> algorithmExcludedTracks;  // ascending
    bool isApproved = false;
    std::optional<std::string> manualClipName;
    bool isPickup = false;
    bool isExcludedFromExport = false;
    bool isExcludedFromMulticam = false;
    std::string matchStatusRaw;                // ProjectService::matchStatusToRaw
    std::optional<double> syncOffsetSeconds;  // of the first match; absent without matches

    // The record of a group as the project file keeps it.
    static PersistedGroup from(const SyncGroup& group);

    friend bool operator==(const PersistedGroup&, const PersistedGroup&) = default;

    // The stored fields, once each, in the order of the file's table (see RecordField).
    // Reading is lenient for the flags and the track lists (a member that does not read gives
    // false or an empty list) and strict for everything else.
    template <typename Visit, typename... Groups>
    static void forEachField(Visit&& visit, Groups&... groups);
};

// The whole project file.
struct KorvelSyncProject {
    static constexpr int64_t currentVersion = 1;

    int64_t version = currentVersion;
    Date savedAt;  // when the record was built; stored to whole seconds
    std::optional<std::string> videoFolderPath;
    std::optional<std::string> audioFolderPath;
    std::optional<std::string> aleFilePath;
    std::vector<PersistedGroup> groups;
    // Bookmarks of the two folders (core/platform/folder_bookmark.h); the caller resolves
    // them and falls back to the paths.
    std::optional<std::vector<uint8_t>> videoFolderBookmark;
    std::optional<std::vector<uint8_t>> audioFolderBookmark;

    // A record of the current version, saved now.
    KorvelSyncProject(std::optional<std::string> videoFolderPath,
                      std::optional<std::string> audioFolderPath,
                      std::optional<std::string> aleFilePath, std::vector<PersistedGroup> groups,
                      std::optional<std::vector<uint8_t>> videoFolderBookmark = std::nullopt,
                      std::optional<std::vector<uint8_t>> audioFolderBookmark = std::nullopt);

    friend bool operator==(const KorvelSyncProject&, const KorvelSyncProject&) = default;

    template <typename Visit, typename... Projects>
    static void forEachField(Visit&& visit, Projects&... projects);
};

class ProjectError : public std::runtime_error {
  public:
    enum class Kind { unsupportedVersion, invalidFile };

    // "Project version 2 is not supported (current: 1)".
    static ProjectError unsupportedVersion(int64_t version);
    // "File is not a valid .korvelsync project".
    static ProjectError invalidFile();

    Kind kind() const { return kind_; }
    // The file's version, for `unsupportedVersion`.
    int64_t version() const { return version_; }

  private:
    ProjectError(Kind kind, int64_t version, const std::string& message)
        : std::runtime_error(message), kind_(kind), version_(version) {}
    Kind kind_;
    int64_t version_;
};

// Throws JsonDecodeError (dataCorrupted at `field`) for an offset no recording can have: one
// that is not finite or lies beyond ProjectService::kLargestOffsetSeconds either way. Project
// files and stored sessions hold their offsets to it.
void requireUsableOffset(const std::string& field, double seconds);

// Builds, writes, reads and applies project files. Holds nothing; every operation runs on the
// caller's thread.
class ProjectService {
  public:
    // The record of the given folders, metadata file and groups, with bookmarks of the two
    // folders where they can be made. Never fails.
    KorvelSyncProject snapshot(const std::optional<std::filesystem::path>& videoFolder,
                               const std::optional<std::filesystem::path>& audioFolder,
                               const std::optional<std::filesystem::path>& aleFile,
                               const std::vector<SyncGroup>& groups) const;

    // Offsets a file may hold, in seconds either way; a file with a larger one (or one that is
    // not finite) is refused by `load`.
    static constexpr double kLargestOffsetSeconds = 1'000'000.0;

    // Writes the file atomically (an existing file stays whole when the write fails) into a
    // folder that exists: a missing folder is not created. Throws JsonFileError (naming the
    // reason) or JsonEncodeError.
    void save(const KorvelSyncProject& project, const std::filesystem::path& file) const;

    // Reads and checks a file. Throws JsonFileError (unreadable, not JSON), JsonDecodeError (a
    // missing or malformed member, a date with fractional seconds, an offset beyond
    // kLargestOffsetSeconds) or
    // ProjectError::unsupportedVersion when the file decodes but is not of version 1.
    KorvelSyncProject load(const std::filesystem::path& file) const;

    // Lays the edits of the project onto the groups whose camera file has the stored path
    // (the later of two records with one path wins); other groups stay as they are, and the
    // list keeps its length and order.
    void applyEdits(const KorvelSyncProject& project, std::vector<SyncGroup>& groups) const;

    // "matched", "ambiguous:3", "splitRecording:2", "unmatched", "mos", "manual".
    static std::string matchStatusToRaw(const MatchStatus& status);
    // The plain path of a location as the file stores it (not percent-encoded).
    static std::string plainPath(const std::filesystem::path& location);

    // The JSON text of a record and its reading back, without the file (the parts of save
    // and load that the fuzz target and the tests drive directly).
    static std::string encode(const KorvelSyncProject& project);
    static KorvelSyncProject decode(std::string_view text);
};

template <typename Visit, typename... Groups>
void PersistedGroup::forEachField(Visit&& visit, Groups&... groups) {
    using F = RecordField;
    visit(F{"id"}, groups.id...);
    visit(F{"videoPath"}, groups.videoPath...);
    visit(F{"audioPaths"}, groups.audioPaths...);
    visit(F{"clipName"}, groups.clipName...);
    visit(F{"manualAudioOffsetSeconds"}, groups.manualAudioOffsetSeconds...);
    visit(F{"audioAnchorOffsetInAudioSeconds"}, groups.audioAnchorOffsetInAudioSeconds...);
    visit(F{"manualActiveTracks"}, groups.manualActiveTracks...);
    visit(F{"manualBlockOverrides"}, groups.manualBlockOverrides...);
    visit(F{"algorithmExcludedTracks"}, groups.algorithmExcludedTracks...);
    visit(F{"isApproved"}, groups.isApproved...);
    visit(F{"manualClipName"}, groups.manualClipName...);
    visit(F{"isPickup"}, groups.isPickup...);
    visit(F{"isExcludedFromExport"}, groups.isExcludedFromExport...);
    visit(F{"isExcludedFromMulticam"}, groups.isExcludedFromMulticam...);
    visit(F{"matchStatusRaw"}, groups.matchStatusRaw...);
    visit(F{"syncOffsetSeconds"}, groups.syncOffsetSeconds...);
}

template <typename Visit, typename... Projects>
void KorvelSyncProject::forEachField(Visit&& visit, Projects&... projects) {
    using F = RecordField;
    visit(F{"version"}, projects.version...);
    visit(F{"savedAt"}, projects.savedAt...);
    visit(F{"videoFolderPath"}, projects.videoFolderPath...);
    visit(F{"audioFolderPath"}, projects.audioFolderPath...);
    visit(F{"aleFilePath"}, projects.aleFilePath...);
    visit(F{"groups"}, projects.groups...);
    visit(F{"videoFolderBookmark"}, projects.videoFolderBookmark...);
    visit(F{"audioFolderBookmark"}, projects.audioFolderBookmark...);
}

}  // namespace korvel
