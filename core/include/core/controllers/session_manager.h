#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/controllers/clock.h"
#include "core/controllers/executor.h"
#include "core/controllers/observable.h"
#include "core/models/session_records.h"
#include "core/models/sync_group.h"
#include "core/models/wild_track.h"
#include "core/platform/user_defaults.h"
#include "core/platform/uuid.h"
#include "core/services/presets/preset_manager.h"

namespace korvel {

class ImportController;

// The session store: keeps the open session's work on disk without the user choosing a file.
//
// Layout, under the sessions directory (<data folder>/Korvel Plintar/Sessions):
//   <UPPER-CASE-UUID>.korvelsync/   one directory per session, holding
//       session.json                the listing record (SessionInfo)
//       groups.json                 the controller's groups, in order
//       folders.json                the camera and audio folders (SessionFolders)
//       wildtracks.json             the recordings no clip claimed, with their names and
//                                   approval (absent in sessions stored before it: none)
//   folders.json                    the folder registry (a list of FolderInfo)
//   empty_folders.json              an older registry of folder names, migrated once
//
// Every file is replaced atomically (temporary file, fsync, rename), so a reader (or a process
// killed in the middle of a save) finds the old or the new document, never a torn one.
// "groups.json" and "folders.json" are written by the store's writer thread; a newer save of a
// session supersedes an older one still in flight (write tokens), and "session.json" is always
// the last file of a save, written only by the newest save of its session.
//
// Everything but the file writes runs on the owner's thread (the controller's); the results of
// the writes (`lastSaveError`) come back through the executor.
//
// Unreadable files are never written over: a "groups.json", "wildtracks.json", a session's
// "folders.json" or the folder registry that does not read is moved aside as "<name>.corrupt"
// and the problem published as `lastLoadError`. A "groups.json" some of whose clips do not read
// opens with the others; a copy of it as it was is kept as "<name>.corrupt" before the next save
// replaces it, and the clips set aside are named.
class SessionManager : public ObservableObject {
  public:
    using FolderInfo = SessionFolderInfo;

    // Runs `task` on the owner's thread after `delay` (the settings debounce). The default
    // waits in the background and posts through the executor; tests fire it by hand.
    using DelayedTask = std::function<void(std::chrono::milliseconds delay, Executor::Task task)>;

    struct Environment {
        Executor& executor;
        UserDefaults& settingsDefaults;
        // The sessions directory; AppStorageHelper::sessionsDirectory() when none.
        std::optional<std::filesystem::path> sessionsDirectory;
        const Clock* clock = nullptr;  // the wall clock when none
        DelayedTask delayed;           // background wait + post when empty
    };

    // Loads the session list and then the folder registry. Never fails.
    explicit SessionManager(Environment environment);
    // Waits for the writes in flight.
    ~SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // ---- Published state ------------------------------------------------------------------
    // The session list, newest created first.
    Published<std::vector<SessionInfo>> sessions{*this, "sessions"};
    // The open session; none while no session is open.
    Published<std::optional<Uuid>> currentSessionId{*this, "currentSessionId"};
    // A save that did not reach the disk: the session it was of (which may have been left while
    // it was written) and its errors, each file by its name with the reason
    // ("groups.json: File too large").
    struct SaveFailure {
        Uuid session;
        std::string reason;
        // No save of the session has reached the disk yet (its first one failed): there is no
        // last good save to fall back on.
        bool nothingSaved = false;
        // The system's error number (errno) of the first file that was not written; 0 when its
        // cause was not the system's.
        int systemError = 0;
    };
    // The failure of the last save whose writes ran to their end; none after a clean save. A
    // save that fails leaves the last good save on disk: the files it could not replace and the
    // record, which is written only after every data file of its save is.
    Published<std::optional<SaveFailure>> lastSaveError{*this, "lastSaveError"};
    // A file the store could not read and moved aside; none until that happens.
    Published<std::optional<std::string>> lastLoadError{*this, "lastLoadError"};
    // Every file the store could not read since it was made, each once, in order: where it
    // is, why it did not read, where it was kept and what the user goes without. A session
    // whose "session.json" does not read (damaged, a link, a pipe) is not listed and is
    // reported here, its record kept aside like any other unreadable file.
    const std::vector<std::string>& loadProblems() const { return loadProblems_; }
    // The folder registry in memory, sorted by name after every write.
    Published<std::vector<FolderInfo>> folderInfos{*this, "folderInfos"};

    const std::filesystem::path& sessionsDir() const { return sessionsDir_; }
    std::filesystem::path sessionDirectory(const Uuid& id) const;
    UserDefaults& settingsDefaults() const { return settingsDefaults_; }

    // The start-up connection of the application's main view, in its order: makes the
    // controller the one autosave saves, attaches the activation hooks, schedules the timer,
    // starts observing the settings, opens the most recent session, and from then on saves
    // after every change of the controller's groups (once per turn of the owner's thread, with
    // the list as it then is) and opens a session before the first scan or edit when none is
    // open. The controller must outlive the store or be disconnected first.
    void connect(ImportController& controller);
    // The same connection with the most recent session read away from the owner's thread (a
    // session's groups can be large): the store is `isLoading()` until the session is open,
    // then `loaded` runs on the owner's thread. While it loads no session is open, so nothing
    // is saved over it; a session the user opens or starts meanwhile wins, and the one read is
    // then left as it is on disk.
    void connectLoadingInBackground(ImportController& controller, std::function<void()> loaded);
    bool isLoading() const { return loading_; }
    void disconnect();

    // ---- Records and write tokens -----------------------------------------------------------
    // The session's next write token (the first is 1); an older token is stale.
    uint64_t nextWriteToken(const Uuid& sessionId);
    // Writes the record's "session.json" (not creating the directory); failures are logged.
    void persistSessionInfo(const SessionInfo& info);

    // ---- Saving, loading, autosave -----------------------------------------------------------
    void loadSessionList();
    // Saves the open session from the controller (nothing while no session is open).
    void save(ImportController& controller, std::optional<std::string> name = std::nullopt);
    // Opens a new session for the controller's current work when none is open, so the first
    // scan or edit is stored; returns whether a session was created.
    bool ensureSession(ImportController& controller);
    // Blocks until every write handed to the writer so far is on disk (tests, the command
    // line, shutdown). The published results still arrive through the executor.
    void waitForPendingWrites();

    // The controller that autosave saves; the owner keeps it alive while it is set.
    void setAutosaveController(ImportController* controller) { autosaveController_ = controller; }
    ImportController* autosaveController() const { return autosaveController_; }
    void autosaveIfNeeded();
    // Saves the open session as autosave does and waits until the save is on disk, as the
    // application ends: why the save failed, or none when it was written or nothing was to be
    // saved. The last good save stays on disk either way.
    std::optional<SaveFailure> saveAndWait();
    // The five-second autosave timer: the application calls `autosaveTimerFired()` every
    // `autosaveInterval` while `isTimerScheduled()`.
    static constexpr std::chrono::seconds autosaveInterval{5};
    void scheduleTimer();
    bool isTimerScheduled() const { return timerScheduled_; }
    void autosaveTimerFired();
    // Application activation: once attached, resigning active saves and stops the timer,
    // becoming active starts it and saves.
    void attachLifecycleObserversIfNeeded();
    void applicationWillResignActive();
    void applicationDidBecomeActive();

    // Opens a listed session; the change not yet saved of the one open now is saved into it
    // first, as in `newSession` (and so when a project is opened).
    void load(const Uuid& sessionId, ImportController& controller);
    // What a session folder's groups and folders files hold, read on any thread; a file that
    // does not read (or holds an offset beyond a project file's bounds) comes with its reason.
    struct StoredSession {
        bool groupsPresent = false;
        // The clips that read; each one that does not is set aside with its reason.
        std::vector<SyncGroup> groups;
        std::vector<std::string> groupsSetAside;
        std::optional<std::string> groupsFailure;
        std::vector<WildTrack> wildTracks;
        std::optional<std::string> wildTracksFailure;
        bool foldersPresent = false;
        std::optional<SessionFolders> folders;
        std::optional<std::string> foldersFailure;
    };
    static StoredSession readStoredSession(const std::filesystem::path& directory);
    void loadMostRecentSession(ImportController& controller);
    void newSession(ImportController& controller);
    void rename(const Uuid& sessionId, std::string name);
    std::optional<std::string> suggestedSessionName(const Uuid& sessionId) const;
    std::string defaultSessionName(const ImportController& controller) const;
    void deleteSession(const Uuid& sessionId);
    // The bookmark's location when it resolves (access started), else the path, else none.
    static std::optional<std::filesystem::path> resolveBookmark(
        const std::optional<std::vector<uint8_t>>& bookmark,
        const std::optional<std::string>& fallbackPath);

    // The suggested name from a folder and the names of the folder's other sessions:
    // "<folder> DT <largest number after "DT" + 1, three digits at least>".
    static std::string suggestedName(std::string_view folder,
                                     const std::vector<std::string>& otherNames);

    // ---- Session folders and per-folder settings ---------------------------------------------
    void loadFolderInfos();
    void persistFolderInfos();
    std::vector<std::string> folderNames() const;
    bool createFolder(std::string_view name);
    bool renameFolder(std::string_view from, std::string_view to);
    void deleteEmptyFolder(std::string_view name);
    void setFolder(const Uuid& sessionId, std::optional<std::string> folder);
    std::optional<FolderInfo> folderInfo(std::string_view name) const;
    void setLockitProject(std::string_view folder, std::optional<std::string> projectID);
    std::optional<std::string> lockitProjectID(const Uuid& sessionId) const;
    void setMetadataPrefix(std::string_view folder, std::optional<std::string> prefix);
    std::optional<std::string> metadataPrefix(const Uuid& sessionId) const;
    void setActivePreset(std::string_view folder, std::optional<std::string> presetName);
    std::optional<std::string> currentSessionFolderName() const;
    void captureActiveSettingsSnapshot();
    // Captures the snapshot 500 ms after the last of a burst of settings changes.
    static constexpr std::chrono::milliseconds settingsDebounce{500};
    void startObservingSettingsChanges();

  private:
    std::vector<std::string> loadProblems_;
    class Writer;
    struct SaveJob;

    const SessionInfo* findSession(const Uuid& id) const;
    Date now() const;
    void runSaveJob(const SaveJob& job);
    void publishSaveResult(std::optional<std::string> error);
    // Moves an unreadable file aside as "<name>.corrupt" (or, for one that opens in part, keeps a
    // copy of it there) and logs it; returns the report line.
    enum class Keeping { move, copy };
    std::string keepAside(const std::filesystem::path& file, const std::string& why,
                          const std::string& lost, Keeping keeping = Keeping::move);
    void noteLoadProblem(const std::string& line);
    void open(const Uuid& sessionId, StoredSession stored, ImportController& controller);
    void connectWithoutLoading(ImportController& controller);
    bool loading_ = false;
    void changeFolderInfo(std::string_view folder, const std::function<void(FolderInfo&)>& change);
    void settingsChanged();

    void saveAfterThisTurn();
    // Saves the change of this turn that is not saved yet into the open session, before another
    // session (a new one, a listed one, a project's) takes the controller.
    void saveBeforeLeaving();

    Executor& executor_;
    UserDefaults& settingsDefaults_;
    const Clock& clock_;
    DelayedTask delayed_;
    std::filesystem::path sessionsDir_;
    ImportController* autosaveController_ = nullptr;
    Subscription groupsSubscription_;
    bool savePosted_ = false;
    bool saveDue_ = false;  // a change of this turn waits for the posted save
    bool timerScheduled_ = false;
    bool lifecycleAttached_ = false;
    PresetManager presetManager_;
    UserDefaults::Observation settingsObservation_;
    uint64_t settingsChangeGeneration_ = 0;
    // Shared with the writer thread, which checks a job's token against it.
    struct Tokens;
    std::shared_ptr<Tokens> tokens_;
    std::unique_ptr<Writer> writer_;
    // Cleared when the store goes, so tasks still queued on the executor do nothing.
    std::shared_ptr<SessionManager*> self_;
};

}  // namespace korvel
