#pragma once
// The model of the multicam preview: one playback engine per camera of a cluster, all driven
// together on a common audio clock (seconds on the first member's first matched recording;
// a camera's own time is that clock plus its sync offset). Starts are scheduled at one host
// time so the cameras run in lockstep; only the chosen audio source is heard.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/controllers/executor.h"
#include "core/controllers/observable.h"
#include "core/models/sync_group.h"
#include "core/playback/video_engine.h"

namespace korvel::playback {

struct MemberLabel {
    Uuid id;
    std::string label;
    friend bool operator==(const MemberLabel&, const MemberLabel&) = default;
};

// The member's offset: its first match's offset (0 without one) plus its manual offset.
double memberSyncOffset(const SyncGroup& member);

class ClusterEngineBag : public ObservableObject {
  public:
    static constexpr double startLeadSeconds = 0.05;
    static constexpr int64_t waveformBins = 16000;

    // `waveforms` runs the waveform loads; none leaves the waveforms empty.
    ClusterEngineBag(PlaybackScheduler& scheduler, PlayerFactory& factory,
                     Executor* waveforms = nullptr);

    Published<std::map<Uuid, std::shared_ptr<VideoEngine>>> engines{*this, "engines"};
    Published<std::optional<Uuid>> audioSourceMemberID{*this, "audioSourceMemberID"};
    Published<std::vector<MemberLabel>> memberLabels{*this, "memberLabels"};

    std::shared_ptr<VideoEngine> engineFor(const Uuid& memberID);
    std::shared_ptr<VideoEngine> existingEngine(const Uuid& memberID) const;
    // The engines in the order of the last loaded members, then any others.
    std::vector<std::shared_ptr<VideoEngine>> allEngines() const;
    double syncOffset(const Uuid& memberID) const;

    void load(const std::vector<SyncGroup>& members);
    void selectAudioSource(const Uuid& memberID);
    void playAll();
    void pauseAll();
    void togglePlay();
    void pressJ();
    void pressL();
    void stepForwardAll(bool playBlip);
    void stepBackwardAll(bool playBlip);
    // Pauses every camera and moves each to the audio-clock time plus its offset (not below 0).
    void seekAll(double audioClockSeconds);
    void cleanup();

  private:
    void applyAudioRouting();
    std::vector<std::pair<Uuid, std::shared_ptr<VideoEngine>>> orderedEngines() const;

    PlaybackScheduler& scheduler_;
    PlayerFactory& factory_;
    Executor* waveforms_;
    std::map<Uuid, double> memberSyncOffsets_;
    std::vector<Uuid> memberOrder_;
};

}  // namespace korvel::playback
