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

double ClusterEngineBag::clipDuration(const Uuid& memberID) const {
    if (const auto engine = existingEngine(memberID); engine && engine->transport.durationSeconds.get() > 0)
        return engine->transport.durationSeconds.get();
    const auto it = memberDurations_.find(memberID);
    return it == memberDurations_.end() ? 0.0 : it->second;
}

ClockSpan ClusterEngineBag::span() const {
    std::optional<ClockSpan> whole;
    for (const Uuid& id : memberOrder_) {
        const double duration = clipDuration(id);
        if (!(duration > 0)) continue;
        // The camera's first frame is at clock -offset (its own time is the clock plus it).
        const ClockSpan camera{-syncOffset(id), duration - syncOffset(id)};
        if (!whole) {
            whole = camera;
        } else {
            whole->start = std::min(whole->start, camera.start);
            whole->end = std::max(whole->end, camera.end);
        }
    }
    return whole.value_or(ClockSpan{});
}

double ClusterEngineBag::clockSeconds() const {
    struct Reading {
        double clock;
        bool playing;  // runs, past its first frame
        bool within;   // stands past its first frame and short of its end
        bool started;  // stands past its first frame
    };
    std::vector<Reading> readings;
    for (const Uuid& id : memberOrder_) {
        const auto engine = existingEngine(id);
        const auto player = engine ? engine->transport.player.get() : nullptr;
        if (!player) continue;
        const double at = player->currentSeconds();
        const double duration = clipDuration(id);
        const bool started = at > 0;
        readings.push_back({at - syncOffset(id), started && player->rate() != 0,
                            started && (!(duration > 0) || at < duration), started});
    }
    double clock = 0;
    if (readings.empty()) {
        // No camera can play (their files are gone): the first member's playhead stands still.
        const auto lead = memberOrder_.empty() ? nullptr : existingEngine(memberOrder_.front());
        if (lead) clock = lead->playhead.seconds.get() - syncOffset(memberOrder_.front());
    } else if (const auto playing = std::find_if(readings.begin(), readings.end(),
                                                 [](const Reading& r) { return r.playing; });
               playing != readings.end()) {
        clock = playing->clock;
    } else if (readings.front().within) {
        clock = readings.front().clock;
    } else {
        // Past a camera's end the clock has gone on at least as far; before another's start it
        // has not reached it.
        std::optional<double> furthest;
        for (const Reading& reading : readings)
            if (reading.started) furthest = std::max(furthest.value_or(reading.clock), reading.clock);
        if (!furthest)
            for (const Reading& reading : readings) furthest = std::min(furthest.value_or(reading.clock), reading.clock);
        clock = *furthest;
    }
    const ClockSpan whole = span();
    return whole.length() > 0 ? std::clamp(clock, whole.start, whole.end) : clock;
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
    memberDurations_.clear();
    memberOrder_.clear();
    for (const auto& member : members) {
        const double offset = memberSyncOffset(member);
        memberSyncOffsets_[member.id] = offset;
        memberDurations_[member.id] = member.video.durationSeconds.value_or(0.0);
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
    // Play where the cameras have all ended starts them again from the first one's start.
    const ClockSpan whole = span();
    double audioClock = clockSeconds();
    const auto endedAt = [&](const auto& entry, double clock) {
        const double duration = clipDuration(entry.id);
        return duration > 0 && clock + entry.offset >= duration - endTolerance;
    };
    if (whole.length() > 0 &&
        (audioClock >= whole.end - restartWithin ||
         std::all_of(entries.begin(), entries.end(), [&](const auto& entry) { return endedAt(entry, audioClock); })))
        audioClock = whole.start;
    // One host time for every camera, a little ahead so each player is ready to start on it.
    const double startHost = scheduler_.nowSeconds() + startLeadSeconds;
    std::set<Uuid> ended;
    for (const auto& entry : entries) {
        const double cameraTime = audioClock + entry.offset;
        // A camera whose clip has ended by then stays on its last frame.
        if (endedAt(entry, audioClock)) {
            ended.insert(entry.id);
            continue;
        }
        // A camera whose time has not come yet (it starts later in the take than the reference)
        // stands on its first frame and starts once the clock reaches its start.
        entry.player->setRate(1.0, std::max(0.0, cameraTime), startHost + std::max(0.0, -cameraTime));
    }
    for (const auto& [id, engine] : ordered) {
        if (!ended.count(id)) engine->markPlayingForward();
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
