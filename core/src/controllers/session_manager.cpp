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
#include "core/models/korvelsync_project.h"
#include "core/platform/file_write_error.h"
#include "core/platform/folder_bookmark.h"
#include "core/platform/json_coding.h"
#include "core/platform/system_log.h"
#include "core/utilities/app_storage_helper.h"
#include "session_store_parts.h"

namespace korvel {
namespace {
namespace fs = std::filesystem;
}  // namespace

// The per-session write tokens, shared with the writer thread. Checking a token and writing
// "session.json" happen under one lock, so a newer save or a rename that draws its token in
// between can never be overwritten by an older save.
//
// A record write (rename, move) stops older saves from writing "session.json" only: their data
// files are still the newest the session has, and dropping them would lose the last change
// until the next save.
struct SessionManager::Tokens {
    std::mutex mutex;
    std::map<Uuid, uint64_t> generation;   // the newest token of any write
    std::map<Uuid, uint64_t> newestSave;   // the token of the newest save
    std::map<Uuid, std::optional<SessionManager::SaveFailure>> saveOutcome;  // how the newest save failed, if it did

    static bool matches(const std::map<Uuid, uint64_t>& tokens, const Uuid& id, uint64_t token) {
        const auto entry = tokens.find(id);
        return entry != tokens.end() && entry->second == token;
    }
    bool isNewestSave(const Uuid& id, uint64_t token) const { return matches(newestSave, id, token); }
    bool isCurrent(const Uuid& id, uint64_t token) const { return matches(generation, id, token); }
};

struct SessionManager::SaveJob {
    Uuid id;
    uint64_t token = 0;
    fs::path sessionFile, groupsFile, foldersFile, wildTracksFile;
    // Each document in pieces written one after the other (the clip list's are about a megabyte).
    std::optional<std::vector<std::string>> sessionDocument, groupsDocument, foldersDocument, wildTracksDocument;
};

// One thread that runs the file writes in the order they were handed over.
class SessionManager::Writer {
  public:
    Writer() : thread_([this] { run(); }) {}
    ~Writer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void enqueue(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        changed_.notify_all();
    }

    void waitIdle() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
    }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, and every job written
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
            lock.unlock();
            job();
            lock.lock();
            busy_ = false;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

SessionManager::SessionManager(Environment environment)
    : executor_(environment.executor),
      settingsDefaults_(environment.settingsDefaults),
      clock_(environment.clock != nullptr ? *environment.clock : Clock::system()),
      delayed_(std::move(environment.delayed)),
      sessionsDir_(environment.sessionsDirectory ? *environment.sessionsDirectory
                                                 : AppStorageHelper::sessionsDirectory()),
      tokens_(std::make_shared<Tokens>()),
      writer_(std::make_unique<Writer>()),
      self_(std::make_shared<SessionManager*>(this)) {
    if (!delayed_) {
        Executor& executor = executor_;
        delayed_ = [&executor](std::chrono::milliseconds delay, Executor::Task task) {
            executor.runInBackground([&executor, delay, task = std::move(task)]() mutable {
                std::this_thread::sleep_for(delay);
                executor.post(std::move(task));
            });
        };
    }
    loadSessionList();
    loadFolderInfos();
}

SessionManager::~SessionManager() {
    *self_ = nullptr;
    writer_->waitIdle();
}

fs::path SessionManager::sessionDirectory(const Uuid& id) const {
    const fs::path canonical = sessionsDir_ / (id.toString() + std::string(session_store::kSessionExtension));
    std::error_code error;
    if (fs::is_directory(canonical, error)) return canonical;
    // The list takes an identifier in either case; the session it shows is opened, saved and
    // deleted in the directory it came from.
    for (fs::directory_iterator it(sessionsDir_, error), end; !error && it != end;
         it.increment(error)) {
        const fs::path& entry = it->path();
        if (entry.extension() == session_store::kSessionExtension && Uuid::parse(entry.stem().string()) == id &&
            it->is_directory(error))
            return entry;
    }
    return canonical;
}

Date SessionManager::now() const { return clock_.now(); }

const SessionInfo* SessionManager::findSession(const Uuid& id) const {
    for (const SessionInfo& info : *sessions)
        if (info.id == id) return &info;
    return nullptr;
}

// ---- Start-up connection ---------------------------------------------------------------------

void SessionManager::connect(ImportController& controller) {
    connectWithoutLoading(controller);
    loadMostRecentSession(controller);
}

void SessionManager::connectLoadingInBackground(ImportController& controller, std::function<void()> loaded) {
    connectWithoutLoading(controller);
    loadSessionList();
    if (sessions->empty()) {
        if (loaded) loaded();
        return;
    }
    const Uuid id = sessions->front().id;
    loading_ = true;
    deliver(
        executor_, [directory = sessionDirectory(id)] { return readStoredSession(directory); },
        [weak = std::weak_ptr(self_), id, &controller, loaded = std::move(loaded)](StoredSession stored) {
            const auto self = weak.lock();
            if (!self || !*self) return;
            SessionManager& store = **self;
            store.loading_ = false;
            if (!store.currentSessionId->has_value() && store.autosaveController_ == &controller)
                store.open(id, std::move(stored), controller);
            if (loaded) loaded();
        });
}

void SessionManager::connectWithoutLoading(ImportController& controller) {
    setAutosaveController(&controller);
    attachLifecycleObserversIfNeeded();
    scheduleTimer();
    startObservingSettingsChanges();
    controller.setSessionNeededHandler([weak = std::weak_ptr(self_), &controller] {
        if (const auto self = weak.lock(); self && *self) (*self)->ensureSession(controller);
    });
    // A project opens into a session of its own, never into the one open now.
    controller.setNewSessionHandler([weak = std::weak_ptr(self_), &controller] {
        if (const auto self = weak.lock(); self && *self) (*self)->newSession(controller);
    });
    groupsSubscription_ =
        controller.objectDidChange().subscribe([this](std::string_view field) {
            if (field == "syncGroups" || field == "wildTracks") saveAfterThisTurn();
        });
}

void SessionManager::disconnect() {
    groupsSubscription_.cancel();
    if (autosaveController_ != nullptr) {
        autosaveController_->setSessionNeededHandler({});
        autosaveController_->setNewSessionHandler({});
    }
    autosaveController_ = nullptr;
}

void SessionManager::saveAfterThisTurn() {
    saveDue_ = true;
    if (savePosted_) return;
    savePosted_ = true;
    executor_.post([weak = std::weak_ptr(self_)] {
        const auto self = weak.lock();
        if (!self || !*self) return;
        SessionManager& store = **self;
        store.savePosted_ = false;
        if (!store.saveDue_) return;  // saved already, as its session was left
        store.saveDue_ = false;
        if (store.autosaveController_ != nullptr) store.save(*store.autosaveController_);
    });
}

void SessionManager::saveBeforeLeaving() {
    if (!saveDue_) return;
    saveDue_ = false;
    if (autosaveController_ != nullptr) save(*autosaveController_);
}

// ---- Records and write tokens -------------------------------------------------------------------

uint64_t SessionManager::nextWriteToken(const Uuid& sessionId) {
    std::lock_guard lock(tokens_->mutex);
    return ++tokens_->generation[sessionId];
}

void SessionManager::persistSessionInfo(const SessionInfo& info) {
    std::lock_guard lock(tokens_->mutex);
    ++tokens_->generation[info.id];
    const fs::path directory = sessionDirectory(info.id);
    std::error_code error;
    if (!fs::is_directory(directory, error)) return;
    try {
        writeFileAtomically(directory / session_store::kSessionFile, session_store::storeText(info.toJson()));
    } catch (const std::exception& failure) {
        session_store::logError(std::string("Session record not written: ") + failure.what());
    }
}

// ---- Listing ------------------------------------------------------------------------------------

void SessionManager::loadSessionList() {
    std::vector<SessionInfo> found;
    std::error_code error;
    for (fs::directory_iterator it(sessionsDir_, error), end; !error && it != end;
         it.increment(error)) {
        const fs::path& entry = it->path();
        if (entry.extension() != session_store::kSessionExtension) continue;
        const std::optional<Uuid> id = Uuid::parse(entry.stem().string());
        if (!id) continue;
        // A session whose first save has not reached its record yet is simply not listed.
        std::error_code missing;
        if (fs::symlink_status(entry / session_store::kSessionFile, missing).type() == fs::file_type::not_found) continue;
        try {
            SessionInfo info = SessionInfo::fromJson(readJsonFile(entry / session_store::kSessionFile));
            info.id = *id;
            found.push_back(std::move(info));
        } catch (const std::exception& failure) {
            // Not listed. The record is kept aside, so that the user hears of it once; the
            // session's other files are left as they are.
            keepAside(entry / session_store::kSessionFile, failure.what(),
                      "its session is not listed, and the other files beside it are left as they are");
        }
    }
    session_store::sortNewestFirst(found);
    sessions.set(std::move(found));
}

// ---- Saving -------------------------------------------------------------------------------------

void SessionManager::save(ImportController& controller, std::optional<std::string> name) {
    if (!currentSessionId->has_value()) return;
    const Uuid id = **currentSessionId;
    const fs::path directory = sessionDirectory(id);
    std::error_code ignored;
    fs::create_directories(directory, ignored);

    const SessionInfo* existing = findSession(id);
    const bool nameAutoDerived = existing == nullptr || existing->nameAutoDerived;
    std::string sessionName = name                ? std::move(*name)
                              : nameAutoDerived   ? defaultSessionName(controller)
                                                  : existing->name;
    const Date moment = now();
    const std::vector<SyncGroup>& groups = *controller.syncGroups;
    SessionInfo info{id,
                     std::move(sessionName),
                     existing != nullptr ? existing->created : moment,
                     moment,
                     static_cast<int64_t>(groups.size()),
                     std::count_if(groups.begin(), groups.end(),
                                   [](const SyncGroup& group) { return group.isLocked; }),
                     existing != nullptr ? existing->folder : std::nullopt,
                     nameAutoDerived};

    SessionFolders folders;
    if (const auto& video = *controller.videoFolderURL) {
        folders.videoFolder = video->string();
        folders.videoBookmark = FolderBookmark::create(*video);
    }
    if (const auto& audio = *controller.audioFolderURL) {
        folders.audioFolder = audio->string();
        folders.audioBookmark = FolderBookmark::create(*audio);
    }

    auto encoded = [](const auto& makeText) -> std::optional<std::vector<std::string>> {
        try {
            return makeText();
        } catch (const std::exception& failure) {
            session_store::logError(std::string("Session document not encoded: ") + failure.what());
            return std::nullopt;
        }
    };
    const uint64_t token = nextWriteToken(id);
    {
        std::lock_guard lock(tokens_->mutex);
        tokens_->newestSave[id] = token;
    }
    SaveJob job{id,
                token,
                directory / session_store::kSessionFile,
                directory / session_store::kGroupsFile,
                directory / session_store::kFoldersFile,
                directory / session_store::kWildTracksFile,
                encoded([&] { return std::vector{session_store::storeText(info.toJson())}; }),
                encoded([&] { return session_store::groupsText(groups); }),
                encoded([&] { return std::vector{session_store::storeText(folders.toJson())}; }),
                encoded([&] { return session_store::wildTracksText(*controller.wildTracks); })};

    writer_->enqueue([job = std::move(job), tokens = tokens_,
                      weak = std::weak_ptr(self_), &executor = executor_] {
        // Each reason once, after the names of the files it kept from the disk, in the order
        // they were written: they share the session's folder, which is not repeated.
        std::vector<std::pair<std::string, std::string>> errors;  // file names, reason
        int systemError = 0;  // of the first file not written
        {
            std::lock_guard lock(tokens->mutex);
            if (!tokens->isNewestSave(job.id, job.token)) return;
        }
        auto write = [&errors, &systemError](const fs::path& file, const std::optional<std::vector<std::string>>& text) {
            if (!text) return;
            try {
                writeFileAtomically(file, *text);
            } catch (const std::exception& failure) {
                if (const auto* fileError = dynamic_cast<const FileWriteError*>(&failure); fileError && errors.empty())
                    systemError = fileError->systemError();
                const std::string name = file.filename().string();
                std::string reason = cannotWriteReason(failure.what(), file);
                // The alert names the session's folder already: a problem of that folder is
                // told without its path again.
                const std::string ownFolder = "its folder '" + file.parent_path().string() + "' ";
                if (reason.starts_with(ownFolder)) reason = "the folder " + reason.substr(ownFolder.size());
                const auto same = std::find_if(errors.begin(), errors.end(),
                                               [&](const auto& error) { return error.second == reason; });
                if (same != errors.end())
                    same->first += ", " + name;
                else
                    errors.emplace_back(name, reason);
            }
        };
        write(job.groupsFile, job.groupsDocument);
        write(job.foldersFile, job.foldersDocument);
        write(job.wildTracksFile, job.wildTracksDocument);
        // The record tells of the last save whose data files are all on disk.
        if (errors.empty()) {
            std::lock_guard lock(tokens->mutex);
            if (tokens->isCurrent(job.id, job.token)) write(job.sessionFile, job.sessionDocument);
        }
        std::optional<SaveFailure> error;
        if (!errors.empty()) {
            std::string joined;
            for (const auto& [names, reason] : errors) joined += (joined.empty() ? "" : "; ") + names + ": " + reason;
            session_store::logError("Session save failed: " + joined);
            std::error_code missing;
            const bool nothingSaved =
                fs::symlink_status(job.sessionFile, missing).type() == fs::file_type::not_found;
            error = SaveFailure{job.id, std::move(joined), nothingSaved, systemError};
        }
        {
            std::lock_guard lock(tokens->mutex);
            tokens->saveOutcome[job.id] = error;
        }
        executor.post([weak, error = std::move(error)]() mutable {
            if (const auto self = weak.lock(); self && *self)
                (*self)->lastSaveError.set(std::move(error));
        });
    });

    sessions.modify([&](std::vector<SessionInfo>& list) {
        const auto entry = std::find_if(list.begin(), list.end(),
                                        [&](const SessionInfo& other) { return other.id == id; });
        if (entry != list.end()) {
            *entry = std::move(info);
        } else {
            list.push_back(std::move(info));
            session_store::sortNewestFirst(list);
        }
    });
}

bool SessionManager::ensureSession(ImportController& controller) {
    if (currentSessionId->has_value()) return false;
    currentSessionId.set(Uuid::random());
    save(controller);
    return true;
}

void SessionManager::waitForPendingWrites() { writer_->waitIdle(); }

// ---- Autosave, timer, activation ----------------------------------------------------------------

void SessionManager::autosaveIfNeeded() {
    if (autosaveController_ == nullptr || !currentSessionId->has_value() ||
        autosaveController_->syncGroups->empty())
        return;
    save(*autosaveController_);
}

std::optional<SessionManager::SaveFailure> SessionManager::saveAndWait() {
    if (autosaveController_ == nullptr || !currentSessionId->has_value() ||
        autosaveController_->syncGroups->empty())
        return std::nullopt;
    const Uuid id = **currentSessionId;
    save(*autosaveController_);
    waitForPendingWrites();
    std::lock_guard lock(tokens_->mutex);
    const auto outcome = tokens_->saveOutcome.find(id);
    if (outcome == tokens_->saveOutcome.end() || !outcome->second) return std::nullopt;
    return *outcome->second;
}

void SessionManager::scheduleTimer() { timerScheduled_ = true; }

void SessionManager::autosaveTimerFired() {
    if (timerScheduled_) autosaveIfNeeded();
}

void SessionManager::attachLifecycleObserversIfNeeded() { lifecycleAttached_ = true; }

void SessionManager::applicationWillResignActive() {
    if (!lifecycleAttached_) return;
    autosaveIfNeeded();
    timerScheduled_ = false;
}

void SessionManager::applicationDidBecomeActive() {
    if (!lifecycleAttached_) return;
    scheduleTimer();
    autosaveIfNeeded();
}

// ---- Loading, new sessions, names, deletion ------------------------------------------------------

void SessionManager::noteLoadProblem(const std::string& line) {
    session_store::logError(line);
    loadProblems_.push_back(line);
}

std::string SessionManager::keepAside(const fs::path& file, const std::string& why, const std::string& lost,
                                      Keeping keeping) {
    std::error_code error;
    fs::path backup = file.string() + ".corrupt";
    for (int n = 2; fs::exists(fs::symlink_status(backup, error)) && n < 1000; ++n)
        backup = file.string() + ".corrupt-" + std::to_string(n);
    if (keeping == Keeping::move)
        fs::rename(file, backup, error);
    else
        fs::copy_file(file, backup, error);
    const std::string kept =
        error ? "it could not be " + std::string(keeping == Keeping::move ? "moved aside" : "copied") + " (" +
                    error.message() + ")"
              : (keeping == Keeping::move ? "it was kept as " : "a copy of it as it was is kept as ") +
                    backup.filename().string();
    // The file is named once, at the start: the reason goes without the path it may repeat.
    std::string reason = why;
    if (const auto at = reason.find(file.string() + ": "); at != std::string::npos)
        reason.erase(0, at + file.string().size() + 2);
    const std::string line = file.string() + " could not be read" + (keeping == Keeping::move ? "" : " whole") +
                             " (" + reason + "); " + kept + "; " + lost;
    noteLoadProblem(line);
    return line;
}

SessionManager::StoredSession SessionManager::readStoredSession(const fs::path& directory) {
    StoredSession stored;
    std::error_code error;
    const fs::path groupsFile = directory / session_store::kGroupsFile;
    stored.groupsPresent = fs::exists(fs::symlink_status(groupsFile, error));
    if (stored.groupsPresent) {
        try {
            const nlohmann::json list = readJsonFile(groupsFile);
            if (!list.is_array())
                throw JsonDecodeError(JsonDecodeError::Kind::typeMismatch, "", "expected an array");
            // Each clip on its own: one that does not read is set aside, the others open.
            for (size_t i = 0; i < list.size(); ++i) {
                try {
                    SyncGroup group = withJsonPath("[" + std::to_string(i) + "]", [&] {
                        SyncGroup read = SyncGroup::fromJson(list[i], session_store::kSessionDateForm);
                        // The bounds of a project file hold for a session too: an offset no
                        // recording can have would reach the export as some other number.
                        requireUsableOffset("manualAudioOffsetSeconds", read.manualAudioOffsetSeconds);
                        if (const auto anchor = read.audioAnchorOffsetInAudioSeconds)
                            requireUsableOffset("audioAnchorOffsetInAudioSeconds", *anchor);
                        return read;
                    });
                    stored.groups.push_back(std::move(group));
                } catch (const std::exception& failure) {
                    stored.groupsSetAside.emplace_back(failure.what());
                }
            }
        } catch (const std::exception& failure) {
            stored.groups.clear();
            stored.groupsSetAside.clear();
            stored.groupsFailure = failure.what();
        }
    }
    const fs::path wildTracksFile = directory / session_store::kWildTracksFile;
    if (fs::exists(fs::symlink_status(wildTracksFile, error))) {
        try {
            stored.wildTracks = session_store::wildTracksFromJson(readJsonFile(wildTracksFile));
        } catch (const std::exception& failure) {
            stored.wildTracksFailure = failure.what();
        }
    }
    const fs::path foldersFile = directory / session_store::kFoldersFile;
    stored.foldersPresent = fs::exists(fs::symlink_status(foldersFile, error));
    if (stored.foldersPresent) {
        try {
            stored.folders = SessionFolders::fromJson(readJsonFile(foldersFile));
        } catch (const std::exception& failure) {
            stored.foldersFailure = failure.what();
        }
    }
    return stored;
}

void SessionManager::load(const Uuid& sessionId, ImportController& controller) {
    saveBeforeLeaving();
    const fs::path directory = sessionDirectory(sessionId);
    std::error_code error;
    if (!fs::is_directory(directory, error)) return;
    // The session may be the one just left, its last save still being written.
    waitForPendingWrites();
    open(sessionId, readStoredSession(directory), controller);
}

namespace {

std::string clipCount(size_t count) { return std::to_string(count) + (count == 1 ? " clip" : " clips"); }

// The clips of a "groups.json" that did not read, each with its place and reason; the first few
// only, since a file damaged throughout would fill an alert.
std::string clipsSetAside(const std::vector<std::string>& failures) {
    constexpr size_t kNamed = 3;
    std::string text = clipCount(failures.size()) + " set aside: ";
    for (size_t i = 0; i < std::min(failures.size(), kNamed); ++i) text += (i == 0 ? "" : "; ") + failures[i];
    if (failures.size() > kNamed) text += "; and " + std::to_string(failures.size() - kNamed) + " more";
    return text;
}

}  // namespace

void SessionManager::open(const Uuid& sessionId, StoredSession stored, ImportController& controller) {
    const fs::path directory = sessionDirectory(sessionId);
    captureActiveSettingsSnapshot();
    controller.clearUndoHistory();
    controller.reset();

    // A damaged file is kept aside, so that the saves of the session opened without it cannot
    // replace it; every such file of this load is reported.
    std::vector<std::string> unreadable;
    const SessionInfo* info = findSession(sessionId);
    const std::string sessionName = "the session \"" + (info ? info->name : sessionId.toString()) + "\"";
    if (stored.groupsFailure) {
        const std::string clips = info == nullptr ? std::string("its clips")
                                  : info->groupCount == 1 ? std::string("its 1 clip")
                                                          : "its " + std::to_string(info->groupCount) + " clips";
        unreadable.push_back(keepAside(directory / session_store::kGroupsFile, *stored.groupsFailure,
                                       sessionName + " opens without " + clips));
        // The listing then tells what the session holds now.
        std::optional<SessionInfo> emptied;
        sessions.modify([&](std::vector<SessionInfo>& list) {
            for (SessionInfo& listed : list) {
                if (listed.id != sessionId) continue;
                listed.groupCount = 0;
                listed.lockedCount = 0;
                emptied = listed;
            }
        });
        if (emptied) persistSessionInfo(*emptied);
    } else if (!stored.groupsSetAside.empty()) {
        unreadable.push_back(keepAside(directory / session_store::kGroupsFile, clipsSetAside(stored.groupsSetAside),
                                       sessionName + " opens with the " + clipCount(stored.groups.size()) +
                                           " that read, without the " + clipCount(stored.groupsSetAside.size()) +
                                           " set aside",
                                       Keeping::copy));
        controller.syncGroups.set(std::move(stored.groups));
    } else if (stored.groupsPresent) {
        controller.syncGroups.set(std::move(stored.groups));
    }
    if (stored.wildTracksFailure) {
        unreadable.push_back(keepAside(directory / session_store::kWildTracksFile, *stored.wildTracksFailure,
                                       "the session opens without its wild tracks"));
    } else if (!stored.wildTracks.empty()) {
        controller.wildTracks.set(std::move(stored.wildTracks));
    }
    if (stored.foldersFailure) {
        // the folders stay absent
        unreadable.push_back(keepAside(directory / session_store::kFoldersFile, *stored.foldersFailure,
                                       "the session opens without its camera and audio folders"));
    } else if (stored.folders) {
        controller.videoFolderURL.set(resolveBookmark(stored.folders->videoBookmark, stored.folders->videoFolder));
        controller.audioFolderURL.set(resolveBookmark(stored.folders->audioBookmark, stored.folders->audioFolder));
    }
    if (!unreadable.empty()) {
        std::string joined;
        for (const std::string& line : unreadable) joined += (joined.empty() ? "" : "; ") + line;
        lastLoadError.set(std::move(joined));
    }
    currentSessionId.set(sessionId);

    if (const auto folder = currentSessionFolderName()) {
        if (const auto info = folderInfo(*folder); info && info->activeSettingsSnapshot) {
            try {
                presetManager_.applySnapshot(*info->activeSettingsSnapshot, settingsDefaults_);
            } catch (const std::exception& failure) {
                session_store::logError(std::string("Folder settings not applied: ") + failure.what());
            }
        }
    }
}

std::optional<fs::path> SessionManager::resolveBookmark(
    const std::optional<std::vector<uint8_t>>& bookmark, const std::optional<std::string>& fallbackPath) {
    if (bookmark) {
        if (const auto resolved = FolderBookmark::resolve(*bookmark)) {
            FolderBookmark::startAccessing(resolved->location);
            return resolved->location;
        }
    }
    if (fallbackPath) return fs::path(*fallbackPath);
    return std::nullopt;
}

void SessionManager::loadMostRecentSession(ImportController& controller) {
    loadSessionList();
    if (!sessions->empty()) load(sessions->front().id, controller);
}

void SessionManager::newSession(ImportController& controller) {
    saveBeforeLeaving();
    controller.clearUndoHistory();
    controller.syncGroups.set({});
    controller.wildTracks.set({});
    controller.videoFolderURL.set(std::nullopt);
    controller.audioFolderURL.set(std::nullopt);
    controller.discoveryResult.set(std::nullopt);
    controller.scanResult.set(std::nullopt);
    currentSessionId.set(Uuid::random());
    save(controller);
}

void SessionManager::rename(const Uuid& sessionId, std::string name) {
    std::optional<SessionInfo> renamed;
    sessions.modify([&](std::vector<SessionInfo>& list) {
        for (SessionInfo& info : list) {
            if (info.id != sessionId) continue;
            info.name = std::move(name);
            info.modified = now();
            info.nameAutoDerived = false;
            renamed = info;
            return;
        }
    });
    if (renamed) persistSessionInfo(*renamed);
}

std::string SessionManager::suggestedName(std::string_view folder,
                                          const std::vector<std::string>& otherNames) {
    static const std::regex pattern("DT[ _-]*0*([0-9]+)", std::regex::icase);
    int64_t largest = 0;
    for (const std::string& name : otherNames) {
        std::smatch match;
        if (!std::regex_search(name, match, pattern)) continue;
        const std::string digits = match[1].str();
        // Numbers that do not fit count for nothing.
        if (digits.size() > 18) continue;
        largest = std::max<int64_t>(largest, std::stoll(digits));
    }
    std::string number = std::to_string(largest + 1);
    if (number.size() < 3) number.insert(0, 3 - number.size(), '0');
    return std::string(folder) + " DT " + number;
}

std::optional<std::string> SessionManager::suggestedSessionName(const Uuid& sessionId) const {
    const SessionInfo* session = findSession(sessionId);
    if (session == nullptr || !session->folder || session->folder->empty()) return std::nullopt;
    std::vector<std::string> others;
    for (const SessionInfo& info : *sessions)
        if (info.folder == session->folder && info.id != sessionId) others.push_back(info.name);
    return suggestedName(*session->folder, others);
}

std::string SessionManager::defaultSessionName(const ImportController& controller) const {
    for (const auto* folder : {&*controller.videoFolderURL, &*controller.audioFolderURL}) {
        if (!*folder) continue;
        if (std::string name = session_store::lastComponent(**folder); !name.empty()) return name;
    }
    const std::time_t time = std::chrono::system_clock::to_time_t(now());
    std::tm local{};
    localtime_r(&time, &local);
    char text[64];
    std::snprintf(text, sizeof text, "Session %02d.%02d.%04d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900);
    return text;
}

void SessionManager::deleteSession(const Uuid& sessionId) {
    {
        std::lock_guard lock(tokens_->mutex);
        tokens_->generation.erase(sessionId);
        tokens_->newestSave.erase(sessionId);
    }
    // A save already past its first check would bring the directory back with its data files.
    writer_->waitIdle();
    std::error_code ignored;
    fs::remove_all(sessionDirectory(sessionId), ignored);
    if (*currentSessionId == sessionId) currentSessionId.set(std::nullopt);
    loadSessionList();
}

}  // namespace korvel
