#include "core/models/korvelsync_project.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "core/platform/folder_bookmark.h"
#include "core/platform/json_coding.h"
#include "models/store_record_json.h"

namespace korvel {
namespace {

std::optional<std::string> plainPathOf(const std::optional<std::filesystem::path>& location) {
    if (!location) return std::nullopt;
    return ProjectService::plainPath(*location);
}

std::optional<std::vector<uint8_t>> bookmarkOf(
    const std::optional<std::filesystem::path>& location) {
    if (!location) return std::nullopt;
    return FolderBookmark::create(*location);
}

}  // namespace

PersistedGroup PersistedGroup::from(const SyncGroup& group) {
    PersistedGroup record;
    record.id = group.id;
    record.videoPath = ProjectService::plainPath(group.video.url());
    for (const AudioMatch& match : group.audioMatches)
        record.audioPaths.push_back(ProjectService::plainPath(match.audio.url()));
    record.clipName = group.clipName;
    record.manualAudioOffsetSeconds = group.manualAudioOffsetSeconds;
    record.audioAnchorOffsetInAudioSeconds = group.audioAnchorOffsetInAudioSeconds;
    record.manualActiveTracks.assign(group.manualActiveTracks.begin(),
                                     group.manualActiveTracks.end());
    record.manualBlockOverrides = group.manualBlockOverrides;
    record.algorithmExcludedTracks.assign(group.algorithmExcludedTracks.begin(),
                                          group.algorithmExcludedTracks.end());
    record.isApproved = group.isApproved;
    record.manualClipName = group.manualClipName;
    record.isPickup = group.isPickup;
    record.isExcludedFromExport = group.isExcludedFromExport;
    record.isExcludedFromMulticam = group.isExcludedFromMulticam();
    record.matchStatusRaw = ProjectService::matchStatusToRaw(group.matchStatus);
    if (!group.audioMatches.empty())
        record.syncOffsetSeconds = group.audioMatches.front().syncOffsetSeconds;
    return record;
}

KorvelSyncProject::KorvelSyncProject(std::optional<std::string> videoFolderPath,
                                     std::optional<std::string> audioFolderPath,
                                     std::optional<std::string> aleFilePath,
                                     std::vector<PersistedGroup> groups,
                                     std::optional<std::vector<uint8_t>> videoFolderBookmark,
                                     std::optional<std::vector<uint8_t>> audioFolderBookmark)
    : savedAt(std::chrono::system_clock::now()),
      videoFolderPath(std::move(videoFolderPath)),
      audioFolderPath(std::move(audioFolderPath)),
      aleFilePath(std::move(aleFilePath)),
      groups(std::move(groups)),
      videoFolderBookmark(std::move(videoFolderBookmark)),
      audioFolderBookmark(std::move(audioFolderBookmark)) {}

ProjectError ProjectError::unsupportedVersion(int64_t version) {
    return ProjectError(Kind::unsupportedVersion, version,
                        "Project version " + std::to_string(version) +
                            " is not supported (current: " +
                            std::to_string(KorvelSyncProject::currentVersion) + ")");
}

ProjectError ProjectError::invalidFile() {
    return ProjectError(Kind::invalidFile, 0, "File is not a valid .korvelsync project");
}

KorvelSyncProject ProjectService::snapshot(const std::optional<std::filesystem::path>& videoFolder,
                                           const std::optional<std::filesystem::path>& audioFolder,
                                           const std::optional<std::filesystem::path>& aleFile,
                                           const std::vector<SyncGroup>& groups) const {
    std::vector<PersistedGroup> records;
    records.reserve(groups.size());
    for (const SyncGroup& group : groups) records.push_back(PersistedGroup::from(group));
    return KorvelSyncProject(plainPathOf(videoFolder), plainPathOf(audioFolder),
                             plainPathOf(aleFile), std::move(records), bookmarkOf(videoFolder),
                             bookmarkOf(audioFolder));
}

std::string ProjectService::encode(const KorvelSyncProject& project) {
    return formatJson(StoreJsonWriter::encode(project), JsonStyle::prettyEscapedSlashes) + "\n";
}

void requireUsableOffset(const std::string& field, double seconds) {
    if (std::isfinite(seconds) && std::fabs(seconds) <= ProjectService::kLargestOffsetSeconds) return;
    char detail[128];
    std::snprintf(detail, sizeof detail, "offset %g s is out of range (at most %.0f s either way)", seconds,
                  ProjectService::kLargestOffsetSeconds);
    throw JsonDecodeError(JsonDecodeError::Kind::dataCorrupted, field, detail);
}

KorvelSyncProject ProjectService::decode(std::string_view text) {
    nlohmann::json value;
    try {
        value = parseJsonText(text);
    } catch (const JsonFileError& error) {
        throw JsonDecodeError(JsonDecodeError::Kind::dataCorrupted, "",
                              std::string("not JSON: ") + error.what());
    }
    KorvelSyncProject project = StoreJsonReader::decode(
        value, KorvelSyncProject(std::nullopt, std::nullopt, std::nullopt, {}));
    if (project.version != KorvelSyncProject::currentVersion)
        throw ProjectError::unsupportedVersion(project.version);
    // An offset no recording can have (a damaged or hand-edited file) would reach the export
    // as some other number; the file is refused instead.
    for (size_t i = 0; i < project.groups.size(); ++i) {
        const PersistedGroup& group = project.groups[i];
        const std::string at = "groups[" + std::to_string(i) + "].";
        requireUsableOffset(at + "manualAudioOffsetSeconds", group.manualAudioOffsetSeconds);
        if (group.audioAnchorOffsetInAudioSeconds)
            requireUsableOffset(at + "audioAnchorOffsetInAudioSeconds", *group.audioAnchorOffsetInAudioSeconds);
    }
    return project;
}

void ProjectService::save(const KorvelSyncProject& project,
                          const std::filesystem::path& file) const {
    // The file goes into a folder that is there: a mistyped folder is not created.
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (!std::filesystem::is_directory(status)) {
        const std::string reason =
            std::filesystem::exists(status) ? "is not a folder"
            : error && error != std::errc::no_such_file_or_directory
                ? "cannot be reached (" + error.message() + ")"
                : "does not exist";
        throw JsonFileError(cannotWriteMessage(file, "the folder " + folder.string() + " " + reason));
    }
    writeFileAtomically(file, encode(project));
}

KorvelSyncProject ProjectService::load(const std::filesystem::path& file) const {
    std::string text;
    try {
        text = readRegularFile(file, kProjectFileMaxBytes);
    } catch (const FileReadError& error) {
        throw JsonFileError(error.what());
    }
    return decode(text);
}

void ProjectService::applyEdits(const KorvelSyncProject& project,
                                std::vector<SyncGroup>& groups) const {
    std::map<std::string, const PersistedGroup*> byPath;
    for (const PersistedGroup& record : project.groups) byPath[record.videoPath] = &record;
    for (SyncGroup& group : groups) {
        const auto found = byPath.find(plainPath(group.video.url()));
        if (found == byPath.end()) continue;
        const PersistedGroup& record = *found->second;
        group.manualAudioOffsetSeconds = record.manualAudioOffsetSeconds;
        group.audioAnchorOffsetInAudioSeconds = record.audioAnchorOffsetInAudioSeconds;
        group.manualActiveTracks = {record.manualActiveTracks.begin(),
                                    record.manualActiveTracks.end()};
        group.manualBlockOverrides = record.manualBlockOverrides;
        group.algorithmExcludedTracks = {record.algorithmExcludedTracks.begin(),
                                         record.algorithmExcludedTracks.end()};
        group.isApproved = record.isApproved;
        group.manualClipName = record.manualClipName;
        group.isPickup = record.isPickup;
        group.isExcludedFromExport = record.isExcludedFromExport;
        group.isExcludedFromMulticamFlag = record.isExcludedFromMulticam;
        group.clipName = record.clipName;
    }
}

std::string ProjectService::matchStatusToRaw(const MatchStatus& status) {
    using Case = MatchStatus::Case;
    switch (status.kind) {
        case Case::matched:
            return "matched";
        case Case::ambiguous:
            return "ambiguous:" + std::to_string(status.count);
        case Case::splitRecording:
            return "splitRecording:" + std::to_string(status.count);
        case Case::unmatched:
            return "unmatched";
        case Case::mos:
            return "mos";
        case Case::manual:
            return "manual";
    }
    return "unmatched";
}

std::string ProjectService::plainPath(const std::filesystem::path& location) {
    return location.string();
}

}  // namespace korvel
