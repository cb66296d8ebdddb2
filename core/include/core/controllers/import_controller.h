#pragma once
// The session controller: the one object that owns the open session (its two media folders,
// the outcome of the last scan, the sync groups, the wild tracks and the production-metadata
// state), runs the scan and the Smart Audio runs, applies every edit a view makes to a clip as
// an undoable step over a snapshot of the group list, and is the entry point for project files,
// metadata import and export.
//
// Threads: the controller belongs to its owner's thread. Every member is called there, and
// every published field changes there. Work that takes long runs through the owner's
// `Executor` in the background on copies of what it needs, and its result comes back through
// `Executor::post`; a result that arrives after the controller is gone is dropped, and one
// that names a group looks the group up again by identifier and skips it when it is gone.
// Asynchronous operations return at once and call their `done` (when given) on the owner's
// thread once finished.
//
// Observing: the controller and its three child states are `ObservableObject`s. A change of a
// child is announced by the controller as well, under "<child>.<field>" ("smartAudio.results"),
// so a view observing only the controller sees every change.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/controllers/atmo_state.h"
#include "core/controllers/clock.h"
#include "core/controllers/executor.h"
#include "core/controllers/observable.h"
#include "core/controllers/project_file_state.h"
#include "core/controllers/smart_audio_runs.h"
#include "core/controllers/smart_audio_state.h"
#include "core/controllers/undo_manager.h"
#include "core/models/korvelsync_project.h"
#include "core/models/scan_records.h"
#include "core/models/sync_group.h"
#include "core/models/sync_method.h"
#include "core/models/wild_track.h"
#include "core/platform/uuid.h"
#include "core/services/export/export_settings.h"
#include "core/services/metadata/ale_parser.h"
#include "core/services/metadata/lockit_records.h"
#include "core/services/metadata/metadata_merger.h"
#include "core/services/probe/file_discovery_service.h"
#include "core/services/probe/media_probe_service.h"
#include "core/services/room_tone/quiet_ambient_generator.h"
#include "core/services/scan/scan_pipeline.h"
#include "core/services/smart_audio/mixdown_renderer.h"
#include "core/services/smart_audio/smart_audio_model.h"
#include "core/services/smart_audio/smart_audio_router.h"
#include "core/services/smart_audio/stem_cache.h"
#include "core/services/smart_audio/voice_isolation_processor.h"
#include "core/services/sync/sync_engine.h"
#include "core/utilities/group_naming.h"

namespace korvel {

class LockitOAuthService;
class ModelManager;
class ProbeCache;
class UserDefaults;

// What the owner hands the controller besides its executor; an absent entry takes the
// process-wide one.
struct ImportControllerEnvironment {
    UserDefaults* defaults = nullptr;  // settings store
    const Clock* clock = nullptr;      // undo merge windows
    ProbeCache* probeCache = nullptr;  // probe results of unchanged files
    ModelManager* models = nullptr;    // the clap-detection model
    // Parent of the render caches ("mixdowns", "VoiceIsolation", "StemCache"); none: the
    // application's caches folder.
    std::optional<std::filesystem::path> cachesFolder;
    // Whether the Smart Audio runs render the mixdown that playback uses; an owner that plays
    // nothing (the command line) renders none.
    bool rendersPlaybackMixdowns = true;
};

class ImportController final : public ObservableObject {
  public:
    using Environment = ImportControllerEnvironment;

    // How many undo steps the history keeps.
    static constexpr std::size_t undoLevels = 50;

    // `executor` must outlive the controller.
    explicit ImportController(Executor& executor, Environment environment = {});
    ~ImportController();

    // ===================================================================================
    // Session state
    // ===================================================================================
    Published<std::optional<std::filesystem::path>> videoFolderURL{*this, "videoFolderURL"};
    Published<std::optional<std::filesystem::path>> audioFolderURL{*this, "audioFolderURL"};
    Published<ScanState> scanState{*this, "scanState", ScanState::idle};
    Published<ScanProgress> progress{*this, "progress", ScanProgress::idle};
    // Why the last scan could not start ("Cannot read the camera folder “/Volumes/A001”: No such
    // file or directory"); none once a scan starts.
    Published<std::optional<std::string>> scanError{*this, "scanError"};
    // The folder a starting scan waits on while it asks whether each of its folders can be read;
    // none once they answered. One that keeps it long is on a share that stopped answering.
    Published<std::optional<std::filesystem::path>> scanFolder{*this, "scanFolder"};

    // Child states; each change of theirs is announced by the controller too.
    SmartAudioState smartAudio;
    AtmoState atmo;
    ProjectFileState project;

    Published<std::optional<DiscoveryResult>> discoveryResult{*this, "discoveryResult"};
    Published<std::optional<ScanResult>> scanResult{*this, "scanResult"};
    // The session's document: saved by the session store, covered by undo.
    Published<std::vector<SyncGroup>> syncGroups{*this, "syncGroups"};
    // Audio without picture; never saved and not covered by undo.
    Published<std::vector<WildTrack>> wildTracks{*this, "wildTracks"};
    Published<std::optional<std::filesystem::path>> aleFileURL{*this, "aleFileURL"};
    Published<std::optional<ALEFile>> aleFile{*this, "aleFile"};
    Published<std::optional<std::string>> aleImportError{*this, "aleImportError"};
    Published<std::optional<std::string>> aleMatchStatus{*this, "aleMatchStatus"};
    Published<bool> isSyncingLockit{*this, "isSyncingLockit", false};
    Published<std::optional<std::string>> lockitSyncStatus{*this, "lockitSyncStatus"};

    // Puts the published session fields back to their initial values, each as its own change:
    // folders, scan state, progress, discovery and scan results, groups, wild tracks and the
    // metadata-file fields. The child states, the Lockit fields and the undo history stay.
    void reset();

    // Called on the owner's thread before an edit or a scan changes the session, so that the
    // session store can open a session when none is open yet.
    void setSessionNeededHandler(std::function<void()> handler);

    // The stem cache the Smart Audio runs use; the application replaces the stub one when a
    // stem separator becomes available.
    const std::shared_ptr<StemCache>& stemCache() const { return stemCache_; }
    void setStemCache(std::shared_ptr<StemCache> cache);

    Executor& executor() const { return executor_; }
    UserDefaults& defaults() const { return defaults_; }
    const Clock& clock() const { return clock_; }

    // ===================================================================================
    // Derived counts, computed from `syncGroups` on every read
    // ===================================================================================
    // Exportable groups: status matched, split recording, MOS or manual.
    std::size_t matchedCount() const;
    // Status ambiguous or unmatched.
    std::size_t unmatchedCount() const;
    // Exportable groups with at least one recording / without one.
    std::size_t syncClipCount() const;
    std::size_t mosCount() const;
    // Multicam clips an export would make from the exportable groups with a recording.
    std::size_t projectedMulticamCount() const;
    std::size_t aleMetadataClipCount() const;
    std::size_t lockitMetadataClipCount() const;

    // ===================================================================================
    // Undo
    // ===================================================================================
    UndoManager undoManager{undoLevels};

    // Registers an undo step holding the current group list, or merges into the previous step
    // when it has the same action name and came less than `coalescingWindow` seconds ago
    // (0: never), then runs `mutation` once. No merge reaches across an undo or a redo.
    void withUndo(const std::string& actionName, double coalescingWindow,
                  const std::function<void()>& mutation);
    // Empties the Smart Audio state a restored group list would make stale: results,
    // mixdowns, solo renders and soloed tracks (voice-isolation previews stay).
    void invalidateCachesAfterUndo();
    // Forgets every step and the merge state (a session load or a new session).
    void clearUndoHistory();
    void undo() { undoManager.undo(); }
    void redo() { undoManager.redo(); }

    const std::optional<std::string>& lastUndoActionName() const { return lastUndoActionName_; }
    Date lastUndoRegistrationTime() const { return lastUndoRegistrationTime_; }

    // Action names and merge windows (seconds).
    static constexpr double nudgeWindow = 0.5;
    static constexpr double renameWindow = 1.0;

    // ===================================================================================
    // Per-clip flags, anchors and names (each one undo step)
    // ===================================================================================
    void setAudioAnchor(const Uuid& groupID, std::optional<double> secondsInAudio);
    void adjustAudioOffset(const Uuid& groupID, double deltaSeconds);
    void resetAudioOffset(const Uuid& groupID);
    void toggleApproved(const Uuid& groupID);
    // The name trimmed of spaces and tabs; absent or blank clears it.
    void setManualClipName(const Uuid& groupID, const std::optional<std::string>& name);
    // Sets many manual names as one undo step "Rename Clip" that merges with no other step; each
    // name is trimmed like setManualClipName's. An empty list changes nothing.
    void renameClips(const std::vector<std::pair<Uuid, std::optional<std::string>>>& names);
    // Removes every manual name as one such step; nothing when no clip has one.
    void clearAllManualClipNames();
    void togglePickup(const Uuid& groupID);
    // Marks this clip and every clip of the same iXML scene whose take number is at least
    // this clip's as pickups.
    void markScenePickupFromHere(const Uuid& groupID);
    // Only for a clip without recordings: MOS becomes unmatched, anything else MOS.
    void toggleMOS(const Uuid& groupID);
    void toggleExcludedFromExport(const Uuid& groupID);
    void toggleExcludedFromMulticam(const Uuid& groupID);
    // Locking captures the anchors and the manual offset; unlocking clears them.
    void toggleLocked(const Uuid& groupID);
    // Locks every unlocked clip whose base name equals this clip's.
    void lockAllInCluster(const Uuid& groupID, GroupNaming::Source source,
                          const std::optional<std::string>& customPattern);
    // The name trimmed; blank gives the recording's file name without extension.
    void renameWildTrack(const Uuid& wildTrackID, const std::string& name);
    void toggleWildTrackApproved(const Uuid& wildTrackID);
    void setSyncMethod(const Uuid& groupID, SyncMethod method);
    void setGenerateNativeMOS(const Uuid& groupID, bool enabled);
    void setGenerateProjectRateClip(const Uuid& groupID, bool enabled);

    // ===================================================================================
    // Imported metadata (each one undo step)
    // ===================================================================================
    void clearALEMetadata(const Uuid& groupID);
    void clearLockitMetadata(const Uuid& groupID);
    // The number of groups cleared.
    int64_t clearALEMetadataForAllClips();
    int64_t clearLockitMetadataForAllClips();

    // ===================================================================================
    // Audio match editing (each mutating one an undo step; locked clips are left alone)
    // ===================================================================================
    // Every recording of the last scan, else every recording of the clips and wild tracks.
    std::vector<MediaAsset> availableAudioPool() const;
    // The pool without the clip's own recordings and the wild tracks', sorted by file name.
    std::vector<MediaAsset> rawFilesAvailableToAttach(const Uuid& excludingGroupID) const;
    // The clip names of the groups holding that recording, sorted.
    std::vector<std::string> clipNames(const Uuid& usingAudioID) const;
    void attachAudioToGroup(const Uuid& groupID, const MediaAsset& audio);
    // What attaching the recording by hand would leave unsaid until after: the words that it
    // does not overlap the clip where it would land (as the detail view and the export then say
    // them); none when it overlaps, when its place is not known, or when the clip already holds it.
    std::optional<std::string> noOverlapIfAttached(const Uuid& groupID, const MediaAsset& audio) const;
    void removeAudioMatch(const Uuid& groupID, const Uuid& matchID);
    void confirmAmbiguousMatch(const Uuid& groupID);
    void removeVideoFromSync(const Uuid& groupID);

    // ===================================================================================
    // Re-sync and reset to automatic sync
    // ===================================================================================
    // Drops the clip's hand-made sync and routing decisions (undo step "Reset Clip").
    void resetClipToAutoSync(const Uuid& groupID);
    // The same for every clip, keeping range overrides and exclusions, as one undo step
    // ("Reset All Clips").
    // Analyses the clips that had a Smart Audio result again, one after the other.
    void resetAllClipsToAutoSync(std::function<void()> done = {});
    // Matches the clip again against the whole pool.
    void resyncClip(const Uuid& groupID);
    void resyncAllClips();
    // Stores the clap found in the clip's primary recording as its audio anchor, when the clip
    // has none, is unlocked and still has none when the detection ends.
    void autoDetectAudioAnchorIfMissing(const Uuid& groupID, std::function<void()> done = {});

    // ===================================================================================
    // Sensor frame rate
    // ===================================================================================
    // Stores the clip's sensor rate (none clears both rates) with a confirmed verdict.
    void setManualSensorFrameRate(const Uuid& groupID, std::optional<double> fps);

    // ===================================================================================
    // Sync edits of the detail view: each refused on a locked clip (nothing changes and no
    // undo step is made) and told with the reason to show
    // ===================================================================================
    static constexpr const char* lockedSyncReason =
        "This clip's sync is locked. Unlock it to move the audio or set the anchor.";
    struct SyncEditOutcome {
        bool applied = false;
        std::optional<std::string> refusal;  // why nothing changed, to show the user
        // Where the playhead goes so the change can be seen (the anchor's picture time).
        std::optional<double> playheadSeconds;
    };
    // The reason a sync edit of the clip is refused now; none when it may go ahead.
    std::optional<std::string> syncEditRefusal(const Uuid& groupID) const;
    // Moves the audio by whole frames from the clip's current offset ("Adjust Audio Offset",
    // merged within 0.5 s); with an audio anchor the playhead follows the clap.
    SyncEditOutcome nudgeAudioOffset(const Uuid& groupID, int64_t frames, double frameRate);
    // One piece of an audio-lane drag, in seconds.
    SyncEditOutcome dragAudioOffset(const Uuid& groupID, double deltaSeconds);
    // Gives the clip a sibling's manual offset, measured from the clip's current one.
    SyncEditOutcome applySiblingOffset(const Uuid& groupID, double siblingOffset);
    // Sets the audio anchor at a time of the first recording (held to the recording, "Set
    // Audio Anchor", merged within 0.5 s); the playhead goes to the anchor's picture time.
    // A clip without a recording of known duration is left alone.
    SyncEditOutcome setAudioAnchorAt(const Uuid& groupID, double secondsInAudio);
    // The sensor-rate override, refused on a locked clip.
    SyncEditOutcome overrideSensorFrameRate(const Uuid& groupID, std::optional<double> fps);

    // ===================================================================================
    // Scan and Smart Audio runs
    // ===================================================================================
    // True when a video or an audio folder is set; a scan needs one of them.
    bool canScan() const;
    // Scans the folders into groups and wild tracks (probing in the background), merges the
    // loaded metadata file and then starts the Smart Audio run that `smartAudioMode` asks for
    // (not awaited by `done`). Folders without media keep the earlier groups.
    void startScan(std::function<void()> done = {});
    // Scans `video` and `audio` as new work (a second start's folders) as `startScan` does, in
    // a session of their own: once one of them can be read, the open session is left for a new
    // one (see `setNewSessionHandler`) holding them. When none can be read, the open session and
    // its folders stay as they are, and `scanError` names each folder with its reason.
    void startScanInNewSession(std::optional<std::filesystem::path> video,
                               std::optional<std::filesystem::path> audio,
                               std::function<void()> done = {});
    ALEMatchStrategy aleMatchStrategyFromDefaults() const;
    // The scene key by which the room-tone scan buckets the groups.
    static std::string sceneKey(const SyncGroup& group);
    // Analyses the group's first recording in the mode of `smartAudioMode` (standard when it
    // names none), writes the routed tracks back unless chosen by hand (or forced), measures
    // the loudness and, while the gain is automatic, sets it; then renders the mixdown.
    void runSmartAudioForGroup(const Uuid& groupID, bool forceOverwriteManualTracks,
                               std::function<void()> done = {});
    // The same for every placed group with a recording, one after the other, without the
    // loudness; mode off only empties the results.
    void runSmartAudioAnalysis(SmartAudioMode mode, bool forceOverwriteManualTracks,
                               std::function<void()> done = {});

    // Track routing edits. All but the two solo edits are undo steps; every edit but the
    // master gain analyses the group again when it already has a Smart Audio result.
    static constexpr double minimumOverrideSeconds = 0.1;
    void addBlockOverride(const Uuid& groupID, double startSeconds, double endSeconds,
                          int64_t trackIndex);
    void removeBlockOverride(const Uuid& groupID, const Uuid& overrideID);
    void toggleTrackActive(const Uuid& groupID, int64_t trackIndex);
    void soloTrackActive(const Uuid& groupID, int64_t trackIndex);
    void toggleAlgorithmInclusion(const Uuid& groupID, int64_t trackIndex);
    void soloAlgorithmInclusion(const Uuid& groupID, int64_t trackIndex);
    // The gain as given (not clamped).
    void setMasterGain(const Uuid& groupID, double gainDB, bool automatic);
    // Automatic again; the gain is recomputed from the loudness reading when there is one.
    void resetMasterGain(const Uuid& groupID);

    // ===================================================================================
    // Monitoring
    // ===================================================================================
    // Solos a track (counted from 1) for listening, or ends the solo of that track.
    void toggleSoloMonitor(const Uuid& groupID, int64_t trackIndex, std::function<void()> done = {});
    // The processed file the player should use; none: the matched recording.
    std::optional<std::filesystem::path> playbackAudioURL(const Uuid& groupID) const;
    // Renders the voice-isolation preview (or removes it while `playback.applySmartAudio` is
    // off); a preview of the same input and settings is not rendered again.
    void runVoiceIsolationForGroup(const Uuid& groupID, std::function<void()> done = {});
    // The preview settings of a loudness preset and a master gain.
    static VoiceIsolationProcessor::Settings voiceIsolationSettings(const SmartAudioPreset& preset,
                                                                    double masterGainDB);

    // ===================================================================================
    // Project files, production metadata and export
    // ===================================================================================
    // Writes the folders, the metadata file and every group's edits; rethrows the service's
    // errors with `project` unchanged.
    void saveProject(const std::filesystem::path& file);
    // Opens a project as a session of its own: reads it (its errors are thrown with nothing
    // changed), refuses with a DomainError a project whose folders are missing or absent,
    // then opens a new session (see `setNewSessionHandler`), empties the undo history, scans
    // the folders and lays the stored edits over the fresh groups before `done`.
    void loadProject(const std::filesystem::path& file, std::function<void()> done = {});
    // The bookmark's location when it resolves (access started), else the stored path.
    static std::optional<std::filesystem::path> resolveProjectFolder(
        const std::optional<std::vector<uint8_t>>& bookmark, const std::optional<std::string>& path);
    // Called when a project is opened, so that the session store opens a new session for it.
    void setNewSessionHandler(std::function<void()> handler);

    // Parses a metadata file and merges it into the groups now (or by the next scan); never
    // throws: the outcome is in `aleImportError` and `aleMatchStatus`.
    void loadALE(const std::filesystem::path& file);
    static std::string aleMatchStatusMessage(const MetadataMerger::MergeResult& result,
                                             const ALEMatchStrategy& strategy,
                                             std::optional<TextEncoding> encoding = std::nullopt);
    // Where the Lockit sync finds the open session's project and the sign-in.
    struct LockitAccess {
        std::function<std::optional<std::string>()> projectID;
        LockitOAuthService* service = nullptr;
    };
    void setLockitAccess(LockitAccess access);
    // Pulls the Lockit metadata of the session's clips; the outcome is in `lockitSyncStatus`.
    void syncLockitNetwork(std::function<void()> done = {});
    // Writes a match response onto the groups; the number of groups written.
    int64_t applyLockitMatches(const ClipMatchResponse& response);

    // The placed groups (matched, split recording, MOS, manual) and every wild track.
    ExportResult exportFCPXML(const ExportSettings& settings) const;
    // One group alone, without wild tracks or multicam; DomainError "Group not found" (404).
    ExportResult exportSingleClip(const Uuid& groupID, const ExportSettings& settings) const;

    // ===================================================================================
    // Room tone
    // ===================================================================================
    // Every scene's quiet stretches, longest first, scanned in the background.
    void scanAtmoCandidates(
        std::function<void(std::map<std::string, std::vector<AtmoCandidate>>)> done);
    // One scene's build: its room tone, or why there is none.
    struct AtmoBuild {
        std::optional<AtmoResult> result;
        std::string error;
    };
    // Stitches the candidates into the scene's room-tone file and puts it into the wild
    // tracks, approved, in place of the scene's earlier room tone (not an undo step).
    void buildAtmo(const std::string& scene, std::vector<AtmoCandidate> candidates,
                   double targetDuration, std::optional<std::filesystem::path> outputDirectory,
                   const std::string& audioRole, std::function<void(AtmoBuild)> done = {});

  private:
    // ---- Runs and entry points -------------------------------------------------------------
    void scanFolders(std::optional<std::filesystem::path> video, std::optional<std::filesystem::path> audio,
                     bool inNewSession, std::function<void()> done);
    void finishScan(ScanOutcome outcome);
    void analyzeInBackground(const SyncGroup& group,
                             const SmartAudioRuns::AnalysisSettings& settings, bool force,
                             std::function<void(const SmartAudioResult&, bool found)> then);
    // The mixdown of the group's take under the blocks, kept as the group's playback file.
    void renderMixdown(const SyncGroup& group, const std::vector<BlockDecision>& blocks,
                       std::function<void()> done);
    void analyzeNextGroup(std::shared_ptr<std::vector<SyncGroup>> groups, std::size_t index,
                          SmartAudioRuns::AnalysisSettings settings, bool force,
                          std::function<void()> done);
    void followUpSmartAudioRun(const Uuid& groupID);
    std::set<int64_t> seededActiveTracks(const SyncGroup& group) const;
    bool appliesSmartAudioToPlayback() const;
    void applyLockitMetadata(const std::vector<SyncGroup>& before,
                             const std::vector<SyncGroup>& after);

    ProjectService projectService_;
    std::function<void()> newSessionHandler_;
    LockitAccess lockitAccess_;

  private:
    // Runs `work` in the background and `done(result)` on the owner's thread, unless the
    // controller is gone by then.
    template <typename Work, typename Done>
    void runInBackground(Work work, Done done) {
        std::weak_ptr<int> alive = lifetime_;
        deliver(executor_, std::move(work),
                [alive, done = std::move(done)](auto&&... result) mutable {
                    if (!alive.expired()) done(std::forward<decltype(result)>(result)...);
                });
    }

    // Asks the session store for a session (see `setSessionNeededHandler`).
    void sessionNeeded();

    // The first group with this identifier, or none.
    SyncGroup* findGroup(const Uuid& groupID);
    const SyncGroup* findGroup(const Uuid& groupID) const;

    // Changes the group list as one published change.
    template <typename Change>
    decltype(auto) changeGroups(Change&& change) {
        return syncGroups.modify(std::forward<Change>(change));
    }
    // Changes the first group with the identifier as one published change; false when there
    // is none.
    bool changeGroup(const Uuid& groupID, const std::function<void(SyncGroup&)>& change);
    // One undo step that changes the first group with the identifier, when there is one.
    void editGroup(const std::string& actionName, double coalescingWindow, const Uuid& groupID,
                   const std::function<void(SyncGroup&)>& change);

    // The Smart Audio maps keyed by group, for removing one group's entries.
    enum class SmartAudioEntry { results, mixdown, soloURL, soloTrack, viProcessed };
    // Removes the group's key from each map named, in the order given, each as its own change.
    void removeSmartAudioEntries(const Uuid& groupID, std::initializer_list<SmartAudioEntry> maps);

    // ---- Services --------------------------------------------------------------------------
    Executor& executor_;
    UserDefaults& defaults_;
    const Clock& clock_;
    ModelManager& models_;
    FileDiscoveryService discoveryService_;
    MediaProbeService probeService_;
    SyncEngine syncEngine_;
    ALEParser aleParser_;
    MetadataMerger metadataMerger_;
    SmartAudioRouter smartAudioRouter_;
    SmartAudioMixdownRenderer mixdownRenderer_;
    bool rendersPlaybackMixdowns_;
    VoiceIsolationProcessor voiceIsolationProcessor_;
    std::shared_ptr<StemCache> stemCache_;

    // ---- Monitoring state ------------------------------------------------------------------
    // Input and settings of each group's last voice-isolation render.
    std::map<Uuid, std::pair<std::filesystem::path, VoiceIsolationProcessor::Settings>>
        lastVIInput_;

    void registerRestoreStep(const std::string& actionName, std::vector<SyncGroup> snapshot);
    void restore(const std::string& actionName, std::vector<SyncGroup> snapshot);
    // A manual clip name as stored: trimmed of spaces and tabs, none when nothing is left.
    static std::optional<std::string> storedClipName(const std::optional<std::string>& name);
    // Drops the clip's hand-made sync: active tracks, offset, anchors, lock and approval.
    static void dropManualSync(SyncGroup& group);
    // Gives each recording that no clip and no wild track holds back to the wild tracks.
    void releaseToWildTracks(const std::vector<MediaAsset>& recordings);
    double inferredProjectFrameRate(const Uuid& excluding) const;

    std::optional<std::string> lastUndoActionName_;
    Date lastUndoRegistrationTime_ = distantPast;
    std::function<void()> sessionNeededHandler_;

    // Ends with the controller; background results check it before they touch anything.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    // The change forwarding of the child states (last, so it ends first).
    std::vector<Subscription> cancellables_;
};

}  // namespace korvel
