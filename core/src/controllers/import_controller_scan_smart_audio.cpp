// The scan pipeline, the Smart Audio runs and the track-routing edits of the session
// controller.

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>
#include <variant>

#include "core/platform/folder_walk.h"
#include "core/controllers/import_controller.h"
#include "core/controllers/smart_audio_runs.h"
#include "core/platform/user_defaults.h"
#include "core/services/room_tone/scene_room_tone.h"

namespace korvel {

// ---- Scan -------------------------------------------------------------------------------------

bool ImportController::canScan() const {
    return videoFolderURL->has_value() || audioFolderURL->has_value();
}

ALEMatchStrategy ImportController::aleMatchStrategyFromDefaults() const {
    return ALEMatchStrategy::fromDefaults(defaults_);
}

std::string ImportController::sceneKey(const SyncGroup& group) {
    return SceneRoomTone::sceneKey(group);
}

void ImportController::startScan(std::function<void()> done) {
    if (!canScan()) {
        if (done) executor_.post(std::move(done));
        return;
    }
    scanFolders(*videoFolderURL, *audioFolderURL, false, std::move(done));
}

void ImportController::startScanInNewSession(std::optional<std::filesystem::path> video,
                                             std::optional<std::filesystem::path> audio,
                                             std::function<void()> done) {
    if (!video && !audio) {
        if (done) executor_.post(std::move(done));
        return;
    }
    scanFolders(std::move(video), std::move(audio), true, std::move(done));
}

namespace {

// Why none of the folders can be read, each named once with its reason (the user's words for
// it: its role, or none when it is both); empty when one of them can be read. `looking` is told
// each folder as it is asked, since one that stopped answering keeps the asker waiting.
std::string unreadableFolders(const std::optional<std::filesystem::path>& video,
                              const std::optional<std::filesystem::path>& audio,
                              const std::function<void(std::optional<std::filesystem::path>)>& looking) {
    std::string why;
    bool anyReadable = false;
    for (const auto& [folder, role] : {std::pair{&video, "camera "}, std::pair{&audio, "sound "}}) {
        if (!*folder || (folder == &audio && video == audio)) continue;
        looking(**folder);
        const std::string problem = folderReadProblem(**folder);
        anyReadable = anyReadable || problem.empty();
        if (problem.empty()) continue;
        why += (why.empty() ? "" : "\n") + std::string("Cannot read the ") + (video == audio ? "" : role) +
               "folder \u201c" + (*folder)->string() + "\u201d: " + problem;
    }
    looking(std::nullopt);
    return anyReadable ? std::string() : why;
}

}  // namespace

void ImportController::scanFolders(std::optional<std::filesystem::path> video,
                                   std::optional<std::filesystem::path> audio, bool inNewSession,
                                   std::function<void()> done) {
    // The scan shows at once; even whether its folders can be read is asked on the scan's
    // thread, since a folder on a share that stopped answering keeps the asker waiting.
    const ScanState before = *scanState;
    scanState.set(ScanState::discovering);
    progress.set(ScanProgress::idle);

    // Each folder contributes both kinds of file; the pipeline walks the video folder first.
    std::vector<std::filesystem::path> videoFolders, audioFolders;
    if (video) videoFolders.push_back(*video);
    if (audio) audioFolders.push_back(*audio);

    // The pipeline's steps reach the published fields in order through the executor; the end
    // of the scan (groups, wild tracks, done) is published by the completion below.
    std::weak_ptr<int> alive = lifetime_;
    // Called on the scan's thread: it touches only the executor, which outlives the controller.
    auto publish = [&executor = executor_, alive](auto change) {
        executor.post([alive, change = std::move(change)] {
            if (!alive.expired()) change();
        });
    };
    auto observer = std::make_shared<ScanPipeline::Observer>();
    observer->discovered = [this, publish](const DiscoveryResult& found) {
        publish([this, found] { discoveryResult.set(found); });
    };
    observer->stateChanged = [this, publish](ScanState state) {
        if (state == ScanState::done || state == ScanState::discovering) return;
        publish([this, state] { scanState.set(state); });
    };
    observer->progressChanged = [this, publish](const ScanProgress& step) {
        if (step == ScanProgress::idle) return;  // published at the start and the end here
        publish([this, step] { progress.set(step); });
    };
    observer->probed = [this, publish](const ScanResult& result) {
        publish([this, result] { scanResult.set(result); });
    };
    // The folder whose answer the scan waits for, as it asks whether each can be read.
    auto looking = [this, publish](std::optional<std::filesystem::path> folder) {
        publish([this, folder = std::move(folder)] { scanFolder.set(folder); });
    };

    runInBackground(
        [probe = probeService_, video, audio, videoFolders, audioFolders, inNewSession,
         earlier = inNewSession ? std::vector<WildTrack>() : *wildTracks, observer, publish, looking,
         this]() -> std::variant<std::string, ScanOutcome> {
            // Folders none of which can be read (a typo, a card no longer mounted) scan nothing:
            // say why, and make no session for them. A folder that cannot be read beside one
            // that can is passed over by the walk, which reports it.
            if (std::string why = unreadableFolders(video, audio, looking); !why.empty()) return why;
            publish([this, video, audio, inNewSession] {
                if (scanError->has_value()) scanError.set(std::nullopt);
                if (!inNewSession) return sessionNeeded();
                // New work leaves the open session as it is, in the session store's hands.
                if (newSessionHandler_) newSessionHandler_();
                videoFolderURL.set(video);
                audioFolderURL.set(audio);
            });
            return ScanPipeline(probe).run(videoFolders, audioFolders, earlier, *observer);
        },
        [this, before, done = std::move(done)](std::variant<std::string, ScanOutcome> scanned) mutable {
            if (auto* why = std::get_if<std::string>(&scanned)) {
                scanError.set(std::move(*why));
                scanState.set(before);
            } else {
                finishScan(std::move(std::get<ScanOutcome>(scanned)));
            }
            if (done) done();
        });
}

void ImportController::finishScan(ScanOutcome outcome) {
    if (!outcome.matches) {
        // No media file: the earlier groups and wild tracks stay, and nothing is analysed.
        scanState.set(ScanState::done);
        return;
    }
    syncGroups.set(std::move(outcome.matches->groups));
    wildTracks.set(std::move(outcome.matches->wildTracks));
    if (*aleFile) {
        const ALEMatchStrategy strategy = aleMatchStrategyFromDefaults();
        changeGroups([&](std::vector<SyncGroup>& groups) {
            metadataMerger_.merge(**aleFile, groups, strategy);
        });
    }
    scanState.set(ScanState::done);
    progress.set(ScanProgress::idle);

    std::weak_ptr<int> alive = lifetime_;
    executor_.post([this, alive] {
        if (alive.expired()) return;
        if (const auto mode = SmartAudioRuns::afterScanMode(defaults_))
            runSmartAudioAnalysis(*mode, false);
    });
}

// ---- Smart Audio runs ---------------------------------------------------------------------------

// One group's analysis in the background (steps 1 to 7), then on the owner's thread its result
// and the write-back of the routed tracks (steps 8 and 9). `then` gets the result and whether
// the group was still there.
void ImportController::analyzeInBackground(
    const SyncGroup& group, const SmartAudioRuns::AnalysisSettings& settings, bool force,
    std::function<void(const SmartAudioResult&, bool found)> then) {
    runInBackground(
        [router = smartAudioRouter_, stems = stemCache_, group, settings] {
            return SmartAudioRuns::analyzeGroup(router, stems.get(), group, settings);
        },
        [this, id = group.id, force, then = std::move(then)](SmartAudioResult result) {
            smartAudio.results.modify([&](auto& results) { results[id] = result; });
            const bool found = findGroup(id) != nullptr;
            if (found) {
                SyncGroup changed = *findGroup(id);
                if (SmartAudioRuns::writeBackActiveTracks(changed, result, force))
                    changeGroup(id, [&](SyncGroup& current) {
                        current.manualActiveTracks = changed.manualActiveTracks;
                        current.tracksManuallyEdited = changed.tracksManuallyEdited;
                    });
            }
            then(result, found);
        });
}

void ImportController::renderMixdown(const SyncGroup& group,
                                     const std::vector<BlockDecision>& blocks,
                                     std::function<void()> done) {
    if (blocks.empty() || !rendersPlaybackMixdowns_) {
        if (done) done();
        return;
    }
    runInBackground(
        [renderer = mixdownRenderer_, take = SmartAudioRuns::takeAudio(group),
         blocks = SmartAudioRuns::onTakeChannels(group, blocks)] {
            return renderer.render(take, blocks, SmartAudioRuns::mixdownRampSeconds);
        },
        [this, groupID = group.id, done = std::move(done)](
            std::optional<SmartAudioMixdownRenderer::RenderResult> render) {
            if (render)
                smartAudio.mixdownURLs.modify([&](auto& urls) { urls[groupID] = render->url; });
            if (done) done();
        });
}

void ImportController::runSmartAudioForGroup(const Uuid& groupID, bool forceOverwriteManualTracks,
                                             std::function<void()> done) {
    const SyncGroup* group = findGroup(groupID);
    if (!group || group->audioMatches.empty()) {
        if (done) executor_.post(std::move(done));
        return;
    }
    const auto settings =
        SmartAudioRuns::analysisSettings(SmartAudioRuns::groupRunMode(defaults_), defaults_);
    // The take is read as the group stood when its analysis started.
    smartAudio.isAnalyzing.set(true);
    analyzeInBackground(
        *group, settings, forceOverwriteManualTracks,
        [this, analysed = *group, done = std::move(done)](const SmartAudioResult& result,
                                                           bool found) mutable {
            const Uuid groupID = analysed.id;
            auto finish = [this, analysed, blocks = result.blocks,
                           done = std::move(done)]() mutable {
                smartAudio.isAnalyzing.set(false);
                renderMixdown(analysed, blocks, std::move(done));
            };
            if (!found) return finish();
            runInBackground([take = SmartAudioRuns::takeAudio(analysed),
                             blocks = SmartAudioRuns::onTakeChannels(analysed, result.blocks)] {
                                return SmartAudioRuns::measureLoudness(take, blocks);
                            },
                            [this, groupID, finish = std::move(finish)](
                                std::optional<double> loudness) mutable {
                                changeGroup(groupID, [&](SyncGroup& current) {
                                    SmartAudioRuns::applyLoudness(current, loudness, defaults_);
                                });
                                finish();
                            });
        });
}

void ImportController::runSmartAudioAnalysis(SmartAudioMode mode, bool forceOverwriteManualTracks,
                                             std::function<void()> done) {
    if (mode == SmartAudioMode::off) {
        smartAudio.results.set({});
        if (done) executor_.post(std::move(done));
        return;
    }
    smartAudio.isAnalyzing.set(true);
    std::vector<SyncGroup> eligible;
    for (const SyncGroup& group : *syncGroups)
        if (SmartAudioRuns::isEligibleForBatch(group)) eligible.push_back(group);
    analyzeNextGroup(std::make_shared<std::vector<SyncGroup>>(std::move(eligible)), 0,
                     SmartAudioRuns::analysisSettings(mode, defaults_),
                     forceOverwriteManualTracks, std::move(done));
}

// The groups of a run of all groups, one after the other: each is analysed and its mixdown
// rendered before the next starts.
void ImportController::analyzeNextGroup(std::shared_ptr<std::vector<SyncGroup>> groups,
                                        std::size_t index,
                                        SmartAudioRuns::AnalysisSettings settings, bool force,
                                        std::function<void()> done) {
    if (index >= groups->size()) {
        smartAudio.isAnalyzing.set(false);
        if (done) done();
        return;
    }
    const SyncGroup& group = (*groups)[index];
    // The settings of the custom mode are read for every group.
    if (settings.mode == SmartAudioMode::custom)
        settings.config = SmartAudioConfig::fromUserDefaults(defaults_);
    analyzeInBackground(
        group, settings, force,
        [this, groups, index, settings, force, done = std::move(done)](
            const SmartAudioResult& result, bool) mutable {
            const SyncGroup& analysed = (*groups)[index];
            renderMixdown(analysed, result.blocks,
                          [this, groups, index, settings, force, done = std::move(done)]() mutable {
                              analyzeNextGroup(groups, index + 1, settings, force,
                                               std::move(done));
                          });
        });
}

// ---- Track routing edits ------------------------------------------------------------------------

namespace {

// Cuts [lo, hi) out of the overrides and adds the new one, in start order.
std::vector<BlockOverride> mergedOverrides(const std::vector<BlockOverride>& overrides, double lo,
                                           double hi, int64_t trackIndex) {
    std::vector<BlockOverride> merged;
    for (const BlockOverride& existing : overrides) {
        if (existing.endSeconds <= lo || existing.startSeconds >= hi) {
            merged.push_back(existing);
            continue;
        }
        if (existing.startSeconds < lo)
            merged.push_back({existing.id, existing.startSeconds, lo, existing.trackIndex});
        if (existing.endSeconds > hi)
            merged.push_back({Uuid::random(), hi, existing.endSeconds, existing.trackIndex});
    }
    merged.push_back({Uuid::random(), lo, hi, trackIndex});
    std::stable_sort(merged.begin(), merged.end(), [](const auto& a, const auto& b) {
        return a.startSeconds < b.startSeconds;
    });
    return merged;
}

// Every track of the group: its recordings' channels in order, one for a recording without a
// channel count.
int64_t trackCount(const SyncGroup& group) {
    int64_t count = 0;
    for (const AudioMatch& match : group.audioMatches) count += match.audio.channelCount.value_or(1);
    return count;
}

}  // namespace

void ImportController::followUpSmartAudioRun(const Uuid& groupID) {
    if (!smartAudio.results->contains(groupID)) return;
    std::weak_ptr<int> alive = lifetime_;
    executor_.post([this, alive, groupID] {
        if (!alive.expired()) runSmartAudioForGroup(groupID, false);
    });
}

void ImportController::addBlockOverride(const Uuid& groupID, double startSeconds,
                                        double endSeconds, int64_t trackIndex) {
    const double lo = std::min(startSeconds, endSeconds);
    const double hi = std::max(startSeconds, endSeconds);
    editGroup("Add Range Override", 0, groupID, [&](SyncGroup& group) {
        if (hi - lo < minimumOverrideSeconds) return;
        group.manualBlockOverrides = mergedOverrides(group.manualBlockOverrides, lo, hi, trackIndex);
    });
    followUpSmartAudioRun(groupID);
}

void ImportController::removeBlockOverride(const Uuid& groupID, const Uuid& overrideID) {
    editGroup("Remove Range Override", 0, groupID, [&](SyncGroup& group) {
        std::erase_if(group.manualBlockOverrides,
                      [&](const BlockOverride& existing) { return existing.id == overrideID; });
    });
    followUpSmartAudioRun(groupID);
}

std::set<int64_t> ImportController::seededActiveTracks(const SyncGroup& group) const {
    const auto result = smartAudio.results->find(group.id);
    if (result != smartAudio.results->end()) {
        if (!result->second.blocks.empty()) return result->second.tracksToKeepActive();
        if (result->second.bestTrackIndex) return {*result->second.bestTrackIndex};
    }
    std::set<int64_t> tracks{1};
    for (int64_t track = 2; track <= trackCount(group); ++track) tracks.insert(track);
    return tracks;
}

void ImportController::toggleTrackActive(const Uuid& groupID, int64_t trackIndex) {
    editGroup("Toggle Audio Track", 0, groupID, [&](SyncGroup& group) {
        if (group.manualActiveTracks.empty()) group.manualActiveTracks = seededActiveTracks(group);
        if (!group.manualActiveTracks.erase(trackIndex)) group.manualActiveTracks.insert(trackIndex);
        group.tracksManuallyEdited = true;
    });
    followUpSmartAudioRun(groupID);
}

void ImportController::soloTrackActive(const Uuid& groupID, int64_t trackIndex) {
    const bool changed = changeGroup(groupID, [&](SyncGroup& group) {
        group.manualActiveTracks = {trackIndex};
        group.tracksManuallyEdited = true;
    });
    if (changed) followUpSmartAudioRun(groupID);
}

void ImportController::toggleAlgorithmInclusion(const Uuid& groupID, int64_t trackIndex) {
    editGroup("Toggle Algo Inclusion", 0, groupID, [&](SyncGroup& group) {
        if (!group.algorithmExcludedTracks.erase(trackIndex))
            group.algorithmExcludedTracks.insert(trackIndex);
    });
    followUpSmartAudioRun(groupID);
}

void ImportController::soloAlgorithmInclusion(const Uuid& groupID, int64_t trackIndex) {
    const SyncGroup* group = findGroup(groupID);
    if (!group || group->audioMatches.empty()) return;
    const int64_t count = trackCount(*group);
    if (count < 1) return;
    std::set<int64_t> excluded;
    for (int64_t track = 1; track <= count; ++track)
        if (track != trackIndex) excluded.insert(track);
    changeGroup(groupID, [&](SyncGroup& current) { current.algorithmExcludedTracks = excluded; });
    followUpSmartAudioRun(groupID);
}

void ImportController::setMasterGain(const Uuid& groupID, double gainDB, bool automatic) {
    editGroup("Set Master Gain", 0, groupID, [&](SyncGroup& group) {
        group.masterGainDB = gainDB;
        group.masterGainAuto = automatic;
    });
}

void ImportController::resetMasterGain(const Uuid& groupID) {
    editGroup("Reset Master Gain", 0, groupID, [&](SyncGroup& group) {
        group.masterGainAuto = true;
        if (const auto gain = SmartAudioRuns::automaticMasterGain(group.measuredLUFS, defaults_))
            group.masterGainDB = *gain;
    });
}

}  // namespace korvel
