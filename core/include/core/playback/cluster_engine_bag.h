#pragma once
// The model of the multicam preview: one playback engine per camera of a cluster, all driven
// together on a common audio clock (seconds on the first member's first matched recording;
// a camera's own time is that clock plus its sync offset). Starts are scheduled at one host
// time so the cameras run in lockstep; only the chosen audio source is heard. The cameras play
// as the exported multicam clip does, from the first camera's start to the last one's end.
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

// A stretch of the audio clock, in seconds.
struct ClockSpan {
    double start = 0;
    double end = 0;
    double length() const { return end - start; }
};

class ClusterEngineBag : public ObservableObject {
  public:
    static constexpr double startLeadSeconds = 0.05;
    static constexpr int64_t waveformBins = 16000;
    // How near its end a camera counts as ended: a player stops on its end.
    static constexpr double endTolerance = 1e-3;
    // Play this near the multicam clip's end starts it again from its start: a click on the last
    // pixel of the lanes puts the clock a few hundredths short of the end, on the last frame.
    static constexpr double restartWithin = 0.05;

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
    // Where the cameras lie on the audio clock together, from the earliest start to the latest
    // end, as the exported multicam clip spans them; empty while no camera's length is known.
    ClockSpan span() const;
    // Where the cameras stand on the audio clock, within the span: the time of the first camera
    // that plays, else of the first member while it stands within its clip, else of the camera
    // furthest on (the others have ended or not begun). A camera that stands on its first frame
    // waiting for its time, or on its last one after its end, does not tell the time.
    double clockSeconds() const;

    void load(const std::vector<SyncGroup>& members);
    void selectAudioSource(const Uuid& memberID);
    // Starts every camera from where the cameras stand, or from the span's start once they have
    // played to its end. A camera whose clip has ended by then stays on its last frame.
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
    // The length of the member's clip: its player's once loaded, else the scan's; 0 unknown.
    double clipDuration(const Uuid& memberID) const;

    PlaybackScheduler& scheduler_;
    PlayerFactory& factory_;
    Executor* waveforms_;
    std::map<Uuid, double> memberSyncOffsets_;
    std::map<Uuid, double> memberDurations_;  // as the scan measured them
    std::vector<Uuid> memberOrder_;
};

}  // namespace korvel::playback
