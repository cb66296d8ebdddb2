#include "core/controllers/import_controller.h"

#include <algorithm>

#include "core/platform/user_defaults.h"
#include "core/services/export/fcpxml_exporter.h"
#include "core/services/models/model_manager.h"
#include "core/services/probe/probe_cache.h"
#include "core/services/smart_audio/audio_stem_separator.h"

namespace korvel {

namespace {

std::optional<std::filesystem::path> cacheSubfolder(
    const std::optional<std::filesystem::path>& parent, const char* name) {
    if (!parent) return std::nullopt;
    return *parent / name;
}

// Forwards every announcement of a child state as the controller's own, under
// "<child>.<field>".
void forwardChanges(ObservableObject& child, std::string_view childName, ObservableObject& owner,
                    std::vector<Subscription>& subscriptions) {
    const std::string prefix = std::string(childName) + ".";
    subscriptions.push_back(
        child.objectWillChange().subscribe([&owner, prefix](std::string_view field) {
            owner.objectWillChange().send(prefix + std::string(field));
        }));
    subscriptions.push_back(
        child.objectDidChange().subscribe([&owner, prefix](std::string_view field) {
            owner.objectDidChange().send(prefix + std::string(field));
        }));
}

bool isExportable(const SyncGroup& group) { return group.matchStatus.isOK(); }

template <typename Predicate>
std::size_t countGroups(const std::vector<SyncGroup>& groups, Predicate predicate) {
    return static_cast<std::size_t>(std::count_if(groups.begin(), groups.end(), predicate));
}

}  // namespace

ImportController::ImportController(Executor& executor, Environment environment)
    : executor_(executor),
      defaults_(environment.defaults ? *environment.defaults : UserDefaults::standard()),
      clock_(environment.clock ? *environment.clock : Clock::system()),
      models_(environment.models ? *environment.models : ModelManager::shared()),
      probeService_(environment.probeCache ? *environment.probeCache : ProbeCache::shared(),
                    defaults_),
      mixdownRenderer_(cacheSubfolder(environment.cachesFolder, "mixdowns")),
      rendersPlaybackMixdowns_(environment.rendersPlaybackMixdowns),
      voiceIsolationProcessor_(cacheSubfolder(environment.cachesFolder, "VoiceIsolation")),
      stemCache_(
          std::make_shared<StemCache>(std::make_shared<StubStemSeparator>(),
                                      cacheSubfolder(environment.cachesFolder, "StemCache"))) {
    forwardChanges(smartAudio, "smartAudio", *this, cancellables_);
    forwardChanges(atmo, "atmo", *this, cancellables_);
    forwardChanges(project, "project", *this, cancellables_);
}

ImportController::~ImportController() = default;

void ImportController::reset() {
    videoFolderURL.set(std::nullopt);
    audioFolderURL.set(std::nullopt);
    scanState.set(ScanState::idle);
    progress.set(ScanProgress::idle);
    discoveryResult.set(std::nullopt);
    scanResult.set(std::nullopt);
    syncGroups.set({});
    wildTracks.set({});
    aleFile.set(std::nullopt);
    aleFileURL.set(std::nullopt);
    aleImportError.set(std::nullopt);
    aleMatchStatus.set(std::nullopt);
}

void ImportController::setSessionNeededHandler(std::function<void()> handler) {
    sessionNeededHandler_ = std::move(handler);
}

void ImportController::sessionNeeded() {
    if (sessionNeededHandler_) sessionNeededHandler_();
}

void ImportController::setStemCache(std::shared_ptr<StemCache> cache) {
    if (cache) stemCache_ = std::move(cache);
}

// ---- Derived counts -------------------------------------------------------------------------

std::size_t ImportController::matchedCount() const {
    return countGroups(*syncGroups, isExportable);
}

std::size_t ImportController::unmatchedCount() const {
    return countGroups(*syncGroups, [](const SyncGroup& group) {
        return group.matchStatus.kind == MatchStatus::Case::ambiguous ||
               group.matchStatus.kind == MatchStatus::Case::unmatched;
    });
}

std::size_t ImportController::syncClipCount() const {
    return countGroups(
        *syncGroups, [](const SyncGroup& group) { return isExportable(group) && !group.isMOS(); });
}

std::size_t ImportController::mosCount() const {
    return countGroups(*syncGroups,
                       [](const SyncGroup& group) { return isExportable(group) && group.isMOS(); });
}

std::size_t ImportController::projectedMulticamCount() const {
    std::vector<SyncGroup> candidates;
    for (const auto& group : *syncGroups) {
        if (isExportable(group) && !group.isMOS()) candidates.push_back(group);
    }
    if (candidates.size() < 2) return 0;
    const auto clusters = FCPXMLExporter::findMulticamGroups(candidates);
    return static_cast<std::size_t>(std::count_if(
        clusters.begin(), clusters.end(), [](const auto& cluster) { return cluster.size() >= 2; }));
}

std::size_t ImportController::aleMetadataClipCount() const {
    return countGroups(*syncGroups, [](const SyncGroup& group) { return group.hasALEMetadata(); });
}

std::size_t ImportController::lockitMetadataClipCount() const {
    return countGroups(*syncGroups,
                       [](const SyncGroup& group) { return group.hasLockitMetadata(); });
}

// ---- Shared edit helpers --------------------------------------------------------------------

SyncGroup* ImportController::findGroup(const Uuid& groupID) {
    return const_cast<SyncGroup*>(std::as_const(*this).findGroup(groupID));
}

const SyncGroup* ImportController::findGroup(const Uuid& groupID) const {
    const auto& groups = *syncGroups;
    auto found = std::find_if(groups.begin(), groups.end(),
                              [&](const SyncGroup& group) { return group.id == groupID; });
    return found == groups.end() ? nullptr : &*found;
}

bool ImportController::changeGroup(const Uuid& groupID,
                                   const std::function<void(SyncGroup&)>& change) {
    if (!findGroup(groupID)) return false;
    changeGroups([&](std::vector<SyncGroup>& groups) {
        auto found = std::find_if(groups.begin(), groups.end(),
                                  [&](const SyncGroup& group) { return group.id == groupID; });
        change(*found);
    });
    return true;
}

void ImportController::editGroup(const std::string& actionName, double coalescingWindow,
                                 const Uuid& groupID,
                                 const std::function<void(SyncGroup&)>& change) {
    withUndo(actionName, coalescingWindow, [&] { changeGroup(groupID, change); });
}

void ImportController::removeSmartAudioEntries(const Uuid& groupID,
                                               std::initializer_list<SmartAudioEntry> maps) {
    auto erase = [&](auto& published) { published.modify([&](auto& map) { map.erase(groupID); }); };
    for (SmartAudioEntry entry : maps) {
        switch (entry) {
            case SmartAudioEntry::results:
                erase(smartAudio.results);
                break;
            case SmartAudioEntry::mixdown:
                erase(smartAudio.mixdownURLs);
                break;
            case SmartAudioEntry::soloURL:
                erase(smartAudio.soloMonitorURLs);
                break;
            case SmartAudioEntry::soloTrack:
                erase(smartAudio.soloMonitorTracks);
                break;
            case SmartAudioEntry::viProcessed:
                erase(smartAudio.viProcessedURLs);
                break;
        }
    }
}

}  // namespace korvel
