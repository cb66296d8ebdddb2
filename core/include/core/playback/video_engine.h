#pragma once
// The playback engine of one clip: every review surface plays through one (the detail view,
// the wild-track view, each camera of the multicam preview). It loads the camera file with
// its recording at the sync offset through a PlayerFactory, runs the player (play, pause,
// exact seeks, the J/K/L shuttle with its audio plans, frame steps with audio blips, the
// clap-check loop) and publishes its state through the four state objects that views observe.
//
// Everything runs on the scheduler's thread. Deferred work (loads, seek completions, ticks,
// blip returns) holds the engine weakly and does nothing once it is gone.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/controllers/observable.h"
#include "core/playback/playback_scheduler.h"
#include "core/playback/playback_state.h"
#include "core/playback/player_control.h"
#include "core/playback/scrub_audio.h"
#include "core/playback/waveform_state.h"

namespace korvel::playback {

// Whether a file a clip names is no longer there (an empty path names no file).
bool mediaFileGone(const std::filesystem::path& file);

class VideoEngine : public ObservableObject {
  public:
    // The shuttle ladder, slowest reverse to fastest forward.
    static constexpr double jklSpeeds[] = {-32, -16, -8, -4, -2, -1, 0, 1, 2, 4, 8, 16, 32};
    static constexpr int stopIndex = 6;
    static constexpr int lastIndex = 12;
    static constexpr double slowMotionRate = 0.25;
    static constexpr double legacyBlipHoldSeconds = 0.22;
    static constexpr double blipCeilingSeconds = 0.12;

    VideoEngine(PlaybackScheduler& scheduler, PlayerFactory& factory);
    ~VideoEngine();

    PlayheadState playhead;
    WaveformState waveform;
    TransportState transport;
    LoopState loop;

    Published<float> volume{*this, "volume", 1.0f};
    Published<double> syncOffsetSeconds{*this, "syncOffsetSeconds", 0.0};
    // The camera file or the recording of the loaded clip is no longer where it was loaded
    // from. Looked at when the user plays (alone or with the other cameras of a multicam),
    // shuttles, steps or seeks, and when the clip is built again: a player may go on reading a
    // file deleted under it, but the next load will not.
    // False again once both are back, or with the next clip.
    Published<bool> mediaGone{*this, "mediaGone", false};
    // Set by the owner while the user skims with the pointer: ticks leave the playhead alone.
    bool isSkimming = false;
    // True once the user moved the playhead of this clip; guards correctInitialSeek.
    bool userHasMovedPlayhead = false;

    // Loading and teardown.
    void loadClip(const std::string& videoPath, const std::optional<std::string>& audioPath,
                  double syncOffset, double initialSeekSeconds);
    // A processed recording that replaces the playback audio (none returns to the clip's).
    void setMixdownAudio(const std::optional<std::string>& path);
    void setVolume(float value);
    // Rebuilds the clip when the offset moves by more than 0.1 ms.
    void setSyncOffset(double seconds);
    void cleanup();

    // Transport. Play at the end of the media starts from its beginning.
    void play();
    void pause(bool silenceAudio);
    void seek(double seconds);
    bool correctInitialSeek(double seconds);

    // Shuttle.
    void pressJ();
    void pressL();
    void slowMotionScrub(bool forward);

    // Frame steps, blips and the clap-check loop.
    void stepFrames(int64_t frames, bool playBlip);
    void setLoopRegion(double centreSeconds, int64_t frames);

    // The synchronised start of the multicam bag: the player already runs; the engine takes
    // the playing state, the +1× rung and an audible plan, and looks for its files as a play does.
    void markPlayingForward();

    // The playhead tick interval: one frame at the clip's rate, never zero.
    double timeObserverInterval() const;
    double currentShuttleRate() const { return jklSpeeds[jklSpeedIndex_]; }
    bool isSlowMotionScrubbing() const { return isSlowMotionScrubbing_; }
    bool isDucking() const { return isDucking_; }
    ScrubAudioPlayer& scrubAudio() { return scrubAudio_; }
    const std::optional<std::string>& videoPath() const { return videoPath_; }
    // The processed recording played in place of the clip's, if any.
    const std::optional<std::string>& mixdownAudioPath() const { return mixdownAudioPath_; }

    // The shuttle label of a rate: "STOP", "▶", "◀", "▶ 8×", "◀ 2×"…
    static std::string shuttleLabel(double rate);

  private:
    void build(uint64_t generation, bool keepPosition, bool resumePlaying);
    void install(LoadedClip clip);
    void startTimeObserver();
    void noticeMissingMedia();
    void applyAudioPlan(const AudioRenderPlan& plan);
    void applyJKLSpeed();
    void updateJKLLabel();
    void playFrameBlip(double timelineSeconds);
    void playLegacyBlipOnPlayer();
    std::weak_ptr<bool> weakSelf() const { return alive_; }
    PlayerControl* player() const { return transport.player.get().get(); }
    std::optional<std::string> playbackAudio() const {
        return mixdownAudioPath_ ? mixdownAudioPath_ : audioPath_;
    }

    PlaybackScheduler& scheduler_;
    PlayerFactory& factory_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    ScrubAudioPlayer scrubAudio_;
    std::optional<std::string> videoPath_;
    std::optional<std::string> audioPath_;
    std::optional<std::string> mixdownAudioPath_;
    std::optional<PlaybackScheduler::Token> timeObserver_;
    std::optional<PlaybackScheduler::Token> blipTask_;
    uint64_t blipToken_ = 0;
    // Every load and rebuild takes a new generation; a result of an older one is dropped.
    uint64_t loadGeneration_ = 0;
    int jklSpeedIndex_ = stopIndex;
    bool isSlowMotionScrubbing_ = false;
    float userVolume_ = 1.0f;
    bool isDucking_ = false;
    std::vector<Subscription> forwards_;
};

}  // namespace korvel::playback
