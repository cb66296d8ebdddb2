#include "core/controllers/session_manager.h"

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <regex>
#include <set>
#include <system_error>
#include <thread>

#include "core/controllers/import_controller.h"
#include "core/platform/folder_bookmark.h"
#include "core/platform/json_coding.h"
#include "core/platform/system_log.h"
#include "core/utilities/app_storage_helper.h"
#include "session_store_parts.h"

// The session folders of the sidebar: their names, their registry file, and the settings preset,
// Lockit project and metadata prefix each folder carries.
namespace korvel {
namespace {
namespace fs = std::filesystem;
}  // namespace

// ---- Session folders ------------------------------------------------------------------------------

void SessionManager::loadFolderInfos() {
    const fs::path registry = sessionsDir_ / session_store::kRegistryFile;
    std::error_code error;
    if (fs::exists(registry, error)) {
        try {
            folderInfos.set(FolderInfo::listFromJson(readJsonFile(registry)));
            return;
        } catch (const std::exception& failure) {
            lastLoadError.set(keepAside(registry, failure.what(),
                                        "the session folders and their settings start empty"));
        }
    }
    const fs::path older = sessionsDir_ / session_store::kOlderRegistryFile;
    try {
        const nlohmann::json names = readJsonFile(older);
        std::vector<FolderInfo> migrated;
        for (const nlohmann::json& name : names) migrated.push_back(FolderInfo::named(name.get<std::string>()));
        folderInfos.set(std::move(migrated));
        persistFolderInfos();
        fs::remove(older, error);
        return;
    } catch (const std::exception&) {
        // missing or unreadable as well
    }
    folderInfos.set({});
}

void SessionManager::persistFolderInfos() {
    std::vector<FolderInfo> sorted = *folderInfos;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const FolderInfo& a, const FolderInfo& b) { return a.name < b.name; });
    folderInfos.set(std::move(sorted));
    try {
        writeFileAtomically(sessionsDir_ / session_store::kRegistryFile, session_store::storeText(FolderInfo::listToJson(*folderInfos)));
    } catch (const std::exception& failure) {
        session_store::logError(std::string("Folder registry not written: ") + failure.what());
    }
}

std::vector<std::string> SessionManager::folderNames() const {
    std::set<std::string> names;
    for (const SessionInfo& info : *sessions)
        if (info.folder) names.insert(*info.folder);
    for (const FolderInfo& info : *folderInfos) names.insert(info.name);
    return {names.begin(), names.end()};
}

bool SessionManager::createFolder(std::string_view name) {
    const std::string folder = session_store::trimmed(name);
    if (folder.empty()) return false;
    const std::vector<std::string> existing = folderNames();
    if (std::find(existing.begin(), existing.end(), folder) != existing.end()) return false;
    folderInfos.modify([&](std::vector<FolderInfo>& infos) { infos.push_back(FolderInfo::named(folder)); });
    persistFolderInfos();
    return true;
}

bool SessionManager::renameFolder(std::string_view from, std::string_view to) {
    const std::string newName = session_store::trimmed(to);
    const std::vector<std::string> existing = folderNames();
    if (newName.empty() || newName == from ||
        std::find(existing.begin(), existing.end(), newName) != existing.end())
        return false;
    folderInfos.modify([&](std::vector<FolderInfo>& infos) {
        const auto record = std::find_if(infos.begin(), infos.end(),
                                         [&](const FolderInfo& info) { return info.name == from; });
        if (record != infos.end()) {
            record->name = newName;
        } else {
            infos.push_back(FolderInfo::named(newName));
        }
    });
    persistFolderInfos();
    const Date moment = now();
    std::vector<SessionInfo> moved;
    sessions.modify([&](std::vector<SessionInfo>& list) {
        for (SessionInfo& info : list) {
            if (info.folder != from) continue;
            info.folder = newName;
            info.modified = moment;
            moved.push_back(info);
        }
    });
    for (const SessionInfo& info : moved) persistSessionInfo(info);
    return true;
}

void SessionManager::deleteEmptyFolder(std::string_view name) {
    for (const SessionInfo& info : *sessions)
        if (info.folder == name) return;
    folderInfos.modify([&](std::vector<FolderInfo>& infos) {
        std::erase_if(infos, [&](const FolderInfo& info) { return info.name == name; });
    });
    persistFolderInfos();
}

void SessionManager::setFolder(const Uuid& sessionId, std::optional<std::string> folder) {
    if (findSession(sessionId) == nullptr) return;
    std::optional<SessionInfo> moved;
    sessions.modify([&](std::vector<SessionInfo>& list) {
        for (SessionInfo& info : list) {
            if (info.id != sessionId) continue;
            info.folder = session_store::trimmedOrNone(folder);
            info.modified = now();
            moved = info;
            return;
        }
    });
    persistSessionInfo(*moved);
}

std::optional<SessionManager::FolderInfo> SessionManager::folderInfo(std::string_view name) const {
    for (const FolderInfo& info : *folderInfos)
        if (info.name == name) return info;
    return std::nullopt;
}

void SessionManager::changeFolderInfo(std::string_view folder,
                                      const std::function<void(FolderInfo&)>& change) {
    folderInfos.modify([&](std::vector<FolderInfo>& infos) {
        const auto record = std::find_if(infos.begin(), infos.end(),
                                         [&](const FolderInfo& info) { return info.name == folder; });
        if (record != infos.end()) {
            change(*record);
        } else {
            FolderInfo added = FolderInfo::named(std::string(folder));
            change(added);
            infos.push_back(std::move(added));
        }
    });
    persistFolderInfos();
}

void SessionManager::setLockitProject(std::string_view folder, std::optional<std::string> projectID) {
    changeFolderInfo(folder, [&](FolderInfo& info) { info.lockitProjectID = std::move(projectID); });
}

void SessionManager::setMetadataPrefix(std::string_view folder, std::optional<std::string> prefix) {
    changeFolderInfo(folder, [&](FolderInfo& info) { info.metadataPrefix = session_store::trimmedOrNone(prefix); });
}

void SessionManager::setActivePreset(std::string_view folder, std::optional<std::string> presetName) {
    changeFolderInfo(folder,
                     [&](FolderInfo& info) { info.activePresetName = session_store::trimmedOrNone(presetName); });
}

std::optional<std::string> SessionManager::lockitProjectID(const Uuid& sessionId) const {
    const SessionInfo* session = findSession(sessionId);
    if (session == nullptr || !session->folder) return std::nullopt;
    const auto info = folderInfo(*session->folder);
    return info ? info->lockitProjectID : std::nullopt;
}

std::optional<std::string> SessionManager::metadataPrefix(const Uuid& sessionId) const {
    const SessionInfo* session = findSession(sessionId);
    if (session == nullptr || !session->folder) return std::nullopt;
    const auto info = folderInfo(*session->folder);
    return info ? info->metadataPrefix : std::nullopt;
}

std::optional<std::string> SessionManager::currentSessionFolderName() const {
    if (!currentSessionId->has_value()) return std::nullopt;
    const SessionInfo* session = findSession(**currentSessionId);
    return session != nullptr ? session->folder : std::nullopt;
}

void SessionManager::captureActiveSettingsSnapshot() {
    const std::optional<std::string> folder = currentSessionFolderName();
    if (!folder) return;
    std::vector<uint8_t> snapshot;
    try {
        snapshot = presetManager_.snapshotData(settingsDefaults_);
    } catch (const std::exception&) {
        return;
    }
    if (const auto info = folderInfo(*folder); info && info->activeSettingsSnapshot == snapshot)
        return;
    changeFolderInfo(*folder, [&](FolderInfo& info) { info.activeSettingsSnapshot = snapshot; });
}

void SessionManager::startObservingSettingsChanges() {
    settingsObservation_ = settingsDefaults_.observe(
        "", [weak = std::weak_ptr(self_), &executor = executor_](const std::string&) {
            executor.post([weak] {
                if (const auto self = weak.lock(); self && *self) (*self)->settingsChanged();
            });
        });
}

void SessionManager::settingsChanged() {
    const uint64_t generation = ++settingsChangeGeneration_;
    delayed_(settingsDebounce, [weak = std::weak_ptr(self_), generation] {
        const auto self = weak.lock();
        if (!self || !*self || (*self)->settingsChangeGeneration_ != generation) return;
        (*self)->captureActiveSettingsSnapshot();
    });
}

}  // namespace korvel
