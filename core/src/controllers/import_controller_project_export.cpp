// Project files, production metadata and export through the session controller.

#include <system_error>
#include <utility>

#include "core/controllers/domain_error.h"
#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "core/services/export/fcpxml_exporter.h"
#include "core/services/metadata/lockit_oauth_service.h"
#include "core/services/metadata/lockit_sync.h"

namespace korvel {

namespace fs = std::filesystem;

namespace {
// For a controller that has no sign-in service (the command line).
constexpr const char* notSignedInToLockit =
    "Not signed in to LockitNetwork. Settings → Metadata → “Sign In with LockitNetwork”.";
}  // namespace

// ---- Project files ------------------------------------------------------------------------------

void ImportController::saveProject(const fs::path& file) {
    const KorvelSyncProject record =
        projectService_.snapshot(*videoFolderURL, *audioFolderURL, *aleFileURL, *syncGroups);
    projectService_.save(record, file);
    project.currentURL.set(file);
    project.hasUnsavedChanges.set(false);
}

std::optional<fs::path> ImportController::resolveProjectFolder(
    const std::optional<std::vector<uint8_t>>& bookmark, const std::optional<std::string>& path) {
    // Sessions and projects keep their folders alike.
    return SessionManager::resolveBookmark(bookmark, path);
}

namespace {

// Why the folders of a project cannot be scanned; empty when they can.
std::string folderProblem(const std::optional<fs::path>& video, const std::optional<fs::path>& audio) {
    if (!video && !audio) return "The project names no camera folder and no sound folder.";
    for (const auto& [folder, role] : {std::pair{&video, "camera"}, std::pair{&audio, "sound"}}) {
        if (!*folder) continue;
        const std::string start = std::string("The project's ") + role + " folder ";
        std::error_code error;
        const fs::file_status status = fs::status(**folder, error);
        if (fs::is_directory(status)) continue;
        if (fs::exists(status)) return start + "is not a folder: " + (*folder)->string();
        if (error && error != std::errc::no_such_file_or_directory)
            return start + "cannot be reached (" + error.message() + "): " + (*folder)->string();
        return start + "is missing: " + (*folder)->string();
    }
    return {};
}

// A relative path in a project file names a place beside the file, wherever the program was
// started; an absolute or empty path stays as it is.
std::optional<std::string> besideProject(const std::optional<std::string>& path,
                                         const fs::path& projectFile) {
    if (!path || path->empty() || fs::path(*path).is_absolute()) return path;
    std::error_code error;
    const fs::path folder = fs::absolute(projectFile, error).parent_path();
    return (folder / *path).lexically_normal().string();
}

}  // namespace

void ImportController::loadProject(const fs::path& file, std::function<void()> done) {
    auto record = std::make_shared<KorvelSyncProject>(projectService_.load(file));
    const auto video = resolveProjectFolder(record->videoFolderBookmark,
                                            besideProject(record->videoFolderPath, file));
    const auto audio = resolveProjectFolder(record->audioFolderBookmark,
                                            besideProject(record->audioFolderPath, file));
    // A project that cannot be scanned changes nothing: the open session stays as it was.
    if (const std::string problem = folderProblem(video, audio); !problem.empty())
        throw DomainError(DomainError::korvelSyncDomain, DomainError::notFound, problem);

    // The project becomes a session of its own, so the session it was opened over keeps its
    // groups and neither history reaches into the other.
    if (newSessionHandler_) newSessionHandler_();
    reset();
    clearUndoHistory();
    videoFolderURL.set(video);
    audioFolderURL.set(audio);
    if (const auto metadata = besideProject(record->aleFilePath, file)) loadALE(fs::path(*metadata));
    startScan([this, record, file, done = std::move(done)] {
        changeGroups(
            [&](std::vector<SyncGroup>& groups) { projectService_.applyEdits(*record, groups); });
        project.currentURL.set(file);
        project.hasUnsavedChanges.set(false);
        if (done) done();
    });
}

void ImportController::setNewSessionHandler(std::function<void()> handler) {
    newSessionHandler_ = std::move(handler);
}

// ---- Production metadata --------------------------------------------------------------------------

void ImportController::loadALE(const fs::path& file) {
    ALEFile parsed;
    try {
        parsed = aleParser_.parse(file);
    } catch (const std::exception& error) {
        aleFile.set(std::nullopt);
        aleFileURL.set(std::nullopt);
        aleImportError.set(file.filename().string() + ": " + error.what());
        aleMatchStatus.set(std::nullopt);
        return;
    }
    aleFile.set(std::move(parsed));
    aleFileURL.set(file);
    aleImportError.set(std::nullopt);
    aleMatchStatus.set(std::nullopt);
    if (syncGroups->empty()) return;  // the next scan merges it
    const ALEMatchStrategy strategy = aleMatchStrategyFromDefaults();
    const auto result = changeGroups([&](std::vector<SyncGroup>& groups) {
        return metadataMerger_.merge(**aleFile, groups, strategy);
    });
    aleMatchStatus.set(aleMatchStatusMessage(result, strategy, (*aleFile)->encoding));
}

std::string ImportController::aleMatchStatusMessage(const MetadataMerger::MergeResult& result,
                                                    const ALEMatchStrategy& strategy,
                                                    std::optional<TextEncoding> encoding) {
    return MetadataMerger::statusMessage(result, strategy, encoding);
}

int64_t ImportController::applyLockitMatches(const ClipMatchResponse& response) {
    if (!response.matches || syncGroups->empty()) return 0;
    return changeGroups([&](std::vector<SyncGroup>& groups) {
        return LockitSync::applyLockitMatches(response, groups);
    });
}

void ImportController::setLockitAccess(LockitAccess access) { lockitAccess_ = std::move(access); }

void ImportController::syncLockitNetwork(std::function<void()> done) {
    auto finish = [this, &done] {
        if (done) executor_.post(std::move(done));
    };
    const std::optional<std::string> projectID =
        lockitAccess_.projectID ? lockitAccess_.projectID() : std::nullopt;
    LockitOAuthService* service = lockitAccess_.service;
    // Without a project or a sign-in the sync says why and does not start; the sync's own
    // checks give the texts and send nothing.
    if (!service) {
        lockitSyncStatus.set(notSignedInToLockit);
        return finish();
    }
    if (!projectID || projectID->empty() || !service->revalidateSignInState()) {
        std::vector<SyncGroup> none;
        lockitSyncStatus.set(LockitSync::run(*service, projectID, none));
        return finish();
    }
    isSyncingLockit.set(true);
    // The requests run in the background on a copy; what they wrote reaches the groups that
    // are still there when the sync ends.
    runInBackground(
        [service, projectID, groups = *syncGroups]() mutable {
            const std::string status = LockitSync::run(*service, projectID, groups);
            return std::pair{status, std::move(groups)};
        },
        [this, before = *syncGroups, done = std::move(done)](
            std::pair<std::string, std::vector<SyncGroup>> outcome) {
            applyLockitMetadata(before, outcome.second);
            lockitSyncStatus.set(outcome.first);
            isSyncingLockit.set(false);
            if (done) done();
        });
}

void ImportController::applyLockitMetadata(const std::vector<SyncGroup>& before,
                                           const std::vector<SyncGroup>& after) {
    std::map<Uuid, std::optional<std::map<std::string, std::string>>> written;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (after[i].lockitMetadata != before[i].lockitMetadata)
            written.emplace(after[i].id, after[i].lockitMetadata);
    if (written.empty()) return;
    changeGroups([&](std::vector<SyncGroup>& groups) {
        for (SyncGroup& group : groups)
            if (const auto found = written.find(group.id); found != written.end())
                group.lockitMetadata = found->second;
    });
}

// ---- Export ---------------------------------------------------------------------------------------

ExportResult ImportController::exportFCPXML(const ExportSettings& settings) const {
    // Every camera clip goes to the export: the ones that cannot be placed are named in its
    // warnings and listed with the source media rather than vanishing without a word.
    return FCPXMLExporter::exportDocument(*syncGroups, *wildTracks, settings, defaults_);
}

ExportResult ImportController::exportSingleClip(const Uuid& groupID,
                                                const ExportSettings& settings) const {
    const SyncGroup* group = findGroup(groupID);
    if (!group)
        throw DomainError(DomainError::korvelSyncDomain, DomainError::notFound, "Group not found");
    ExportSettings single = settings;
    single.generateMulticam = false;
    return FCPXMLExporter::exportDocument({*group}, {}, single, defaults_);
}

}  // namespace korvel
