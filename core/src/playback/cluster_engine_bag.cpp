#include "core/playback/cluster_engine_bag.h"

#include <algorithm>
#include <set>

#include "core/naming/multicam_clips.h"

namespace korvel::playback {

double memberSyncOffset(const SyncGroup& member) {
    const double matched =
        member.audioMatches.empty() ? 0.0 : member.audioMatches.front().syncOffsetSeconds;
    return matched + member.manualAudioOffsetSeconds;
}

ClusterEngineBag::ClusterEngineBag(PlaybackScheduler& scheduler, PlayerFactory& factory,
                                   Executor* waveforms)
    : scheduler_(scheduler), factory_(factory), waveforms_(waveforms) {}

std::shared_ptr<VideoEngine> ClusterEngineBag::engineFor(const Uuid& memberID) {
    if (auto found = existingEngine(memberID)) return found;
    auto engine = std::make_shared<VideoEngine>(scheduler_, factory_);
    engines.modify([&](auto& map) { map[memberID] = engine; });
    return engine;
}

std::shared_ptr<VideoEngine> ClusterEngineBag::existingEngine(const Uuid& memberID) const {
    auto it = engines->find(memberID);
    return it == engines->end() ? nullptr : it->second;
}

std::vector<std::pair<Uuid, std::shared_ptr<VideoEngine>>> ClusterEngineBag::orderedEngines()
    const {
    std::vector<std::pair<Uuid, std::shared_ptr<VideoEngine>>> ordered;
    for (const auto& id : memberOrder_) {
        if (auto engine = existingEngine(id)) ordered.emplace_back(id, engine);
    }
    for (const auto& [id, engine] : engines.get()) {
        if (std::find(memberOrder_.begin(), memberOrder_.end(), id) == memberOrder_.end()) {
            ordered.emplace_back(id, engine);
        }
    }
    return ordered;
}

std::vector<std::shared_ptr<VideoEngine>> ClusterEngineBag::allEngines() const {
    std::vector<std::shared_ptr<VideoEngine>> all;
    for (auto& entry : orderedEngines()) all.push_back(entry.second);
    return all;
}

double ClusterEngineBag::syncOffset(const Uuid& memberID) const {
    auto it = memberSyncOffsets_.find(memberID);
    return it == memberSyncOffsets_.end() ? 0.0 : it->second;
}

void ClusterEngineBag::load(const std::vector<SyncGroup>& members) {
    std::set<Uuid> ids;
    for (const auto& member : members) ids.insert(member.id);
    const auto snapshot = engines.get();
    for (const auto& [id, engine] : snapshot) {
        if (ids.count(id)) continue;
        engine->cleanup();
        const Uuid dropped = id;
        engines.modify([&](auto& map) { map.erase(dropped); });
    }
    memberSyncOffsets_.clear();
    memberOrder_.clear();
    for (const auto& member : members) {
        const double offset = memberSyncOffset(member);
        memberSyncOffsets_[member.id] = offset;
        memberOrder_.push_back(member.id);
        auto engine = engineFor(member.id);
        std::optional<std::string> audio;
        if (!member.audioMatches.empty()) audio = member.audioMatches.front().audio.url().string();
        engine->loadClip(member.video.url().string(), audio, offset,
                         member.resolvedClapPointSeconds().value_or(0.0));
        // The strip under the cameras draws the first member's waveform: the others' would
        // read the whole recording again for nothing.
        if (audio && waveforms_ && member.id == members.front().id)
            engine->waveform.load(*audio, waveformBins, *waveforms_);
    }
    const auto& source = audioSourceMemberID.get();
    if (!source || !ids.count(*source)) {
        audioSourceMemberID.set(members.empty() ? std::nullopt
                                                : std::optional<Uuid>(members.front().id));
    }
    std::vector<MemberLabel> labels;
    // Each camera is called by the name of its angle in the exported multicam clip.
    const std::vector<std::string> angles = MulticamClips::angleNames(members);
    for (std::size_t i = 0; i < members.size(); ++i) labels.push_back({members[i].id, angles[i]});
    memberLabels.set(std::move(labels));
    applyAudioRouting();
}

void ClusterEngineBag::selectAudioSource(const Uuid& memberID) {
    audioSourceMemberID.set(memberID);
    applyAudioRouting();
}

void ClusterEngineBag::applyAudioRouting() {
    for (const auto& [id, engine] : orderedEngines()) {
        engine->setVolume(audioSourceMemberID.get() == id ? 1.0f : 0.0f);
    }
}

void ClusterEngineBag::playAll() {
    struct Entry {
        Uuid id;
        std::shared_ptr<PlayerControl> player;
        double offset;
    };
    const auto ordered = orderedEngines();
    std::vector<Entry> entries;
    for (const auto& [id, engine] : ordered) {
        if (auto player = engine->transport.player.get()) entries.push_back({id, player, syncOffset(id)});
    }
    if (entries.empty()) return;
    auto reference = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) {
        return audioSourceMemberID.get() == entry.id;
    });
    if (reference == entries.end()) reference = entries.begin();
    // Play where the chosen camera has ended starts the cluster again from that camera's start.
    const double referenceDuration = reference->player->durationSeconds();
    const double referenceAt = reference->player->currentSeconds();
    const double audioClock =
        (referenceDuration > 0 && referenceAt >= referenceDuration ? 0.0 : referenceAt) -
        reference->offset;
    // One host time for every camera, a little ahead so each player is ready to start on it.
    const double startHost = scheduler_.nowSeconds() + startLeadSeconds;
    for (const auto& entry : entries) {
        // A camera whose time has not come yet (it starts later in the take than the reference)
        // stands on its first frame and starts once the clock reaches its start.
        const double cameraTime = audioClock + entry.offset;
        entry.player->setRate(1.0, std::max(0.0, cameraTime), startHost + std::max(0.0, -cameraTime));
    }
    for (const auto& [id, engine] : ordered) {
        (void)id;
        engine->markPlayingForward();
    }
}

void ClusterEngineBag::pauseAll() {
    for (const auto& engine : allEngines()) engine->pause(true);
}

void ClusterEngineBag::togglePlay() {
    const auto all = allEngines();
    const bool anyPlaying = std::any_of(all.begin(), all.end(), [](const auto& engine) {
        return engine->transport.isPlaying.get();
    });
    if (anyPlaying) {
        pauseAll();
    } else {
        playAll();
    }
}

void ClusterEngineBag::pressJ() {
    for (const auto& engine : allEngines()) engine->pressJ();
}

void ClusterEngineBag::pressL() {
    for (const auto& engine : allEngines()) engine->pressL();
}

void ClusterEngineBag::stepForwardAll(bool playBlip) {
    for (const auto& engine : allEngines()) engine->stepFrames(1, playBlip);
}

void ClusterEngineBag::stepBackwardAll(bool playBlip) {
    for (const auto& engine : allEngines()) engine->stepFrames(-1, playBlip);
}

void ClusterEngineBag::seekAll(double audioClockSeconds) {
    for (const auto& [id, engine] : orderedEngines()) {
        engine->pause(true);
        engine->seek(std::max(0.0, audioClockSeconds + syncOffset(id)));
    }
}

void ClusterEngineBag::cleanup() {
    for (const auto& engine : allEngines()) engine->cleanup();
    engines.set({});
}

}  // namespace korvel::playback
