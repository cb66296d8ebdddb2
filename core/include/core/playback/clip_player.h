#pragma once
// The player of one clip over FFmpeg: the camera file's pictures from a decode thread of its own,
// the recording placed at the sync offset through the clip's mixer, and the mixer's clock as the
// position of both. `PlaybackOutput` is what the audio device pulls: it sums the mixers of the
// players that exist (one per camera in a multicam preview, where all but one are at volume 0).

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "core/playback/audio_device.h"
#include "core/playback/audio_mixer.h"
#include "core/playback/playback_scheduler.h"
#include "core/playback/player_control.h"
#include "core/playback/video_decoder.h"

namespace korvel::playback {

class PlaybackOutput final : public AudioRenderSource {
  public:
    static constexpr size_t maxMixers = 16;

    explicit PlaybackOutput(AudioFormat format);
    PlaybackOutput(const PlaybackOutput&) = delete;
    PlaybackOutput& operator=(const PlaybackOutput&) = delete;

    AudioFormat format() const { return format_; }
    // False when every slot is taken (the mixer then plays nowhere).
    bool attach(PlaybackMixer& mixer);
    // After this returns the real-time thread no longer touches `mixer`.
    void detach(PlaybackMixer& mixer);

    void render(float* out, int frames, const AudioFormat& format) noexcept override;
    // The frames at the start of the last render that a playing mixer filled (the most of any):
    // none when every mixer stood still, so that a meter reading the render after a pause does
    // not take the silence for sound heard. Read on the rendering thread, after the render.
    int playedFrames() const { return playedFrames_; }

  private:
    AudioFormat format_;
    std::array<std::atomic<PlaybackMixer*>, maxMixers> mixers_{};
    std::atomic<int> rendering_{0};
    std::vector<float> scratch_;
    int playedFrames_ = 0;  // the rendering thread's
};

// What the players of the process have played so far, those still open included.
struct PlaybackTally {
    PictureCounts pictures;
    int64_t audioUnderruns = 0;
};

class ClipPlayer final : public PlayerControl {
  public:
    static PlaybackTally tallyOfAll();

    // Runs a piece of work away from the engine's thread.
    using Background = std::function<void(std::function<void()>)>;

    // Opens the media; none when it has neither a decodable picture nor sound. `recording` (with
    // the offset) is placed under the media; without one a sound file (a wild track) plays its
    // own sound, and a camera file its own sound too when `cameraSoundFolder` is given (the
    // scratch track, decoded once into that folder), else silent. `decodeThreads` 0 lets FFmpeg
    // choose.
    //
    // A camera sound decoded before is placed at once. One that is not yet kept is decoded by
    // `background` (a thread of the player's own when none is given) while the player already
    // shows and plays its pictures; the sound joins, in step, on the engine's thread once it is
    // there. A player that goes first stops the decode and keeps nothing.
    static std::shared_ptr<ClipPlayer> open(PlaybackOutput& output, PlaybackScheduler& scheduler,
                                            const std::filesystem::path& media,
                                            const std::optional<std::filesystem::path>& recording,
                                            double syncOffsetSeconds, int decodeThreads = 0,
                                            const std::optional<std::filesystem::path>& cameraSoundFolder = std::nullopt,
                                            Background background = {});
    ~ClipPlayer() override;

    double currentSeconds() const override;
    double durationSeconds() const override { return info_.durationSeconds; }
    bool hasCurrentItem() const override { return true; }
    void setRate(double rate) override;
    double rate() const override { return rate_; }
    void setRate(double rate, double seconds, double hostSeconds) override;
    void seekExactly(double seconds, SeekCompletion completion = {}) override;
    void seek(double seconds) override { seekExactly(seconds); }
    void setVolume(float volume) override;
    float volume() const override { return volume_; }
    void setAudioPlan(const AudioRenderPlan& plan) override { mixer_.setPlan(plan); }
    void setEndOfItemHandler(std::function<void()> handler) override {
        endHandler_ = std::move(handler);
    }

    VideoStreamInfo videoInfo() const { return info_; }
    std::optional<AudioPlacement> placement() const { return placement_; }
    PlaybackMixer& mixer() { return mixer_; }
    // None for a sound file without pictures.
    ClipVideoStream* video() { return video_.get(); }
    // The picture for the current position (none while it is being decoded).
    std::shared_ptr<const VideoFrame> currentFrame();
    // What became of the pictures played so far (none counted for a sound file).
    PictureCounts pictureCounts() const { return video_ ? video_->counts() : PictureCounts{}; }
    // Blocks of sound the device asked for before they were ready.
    int64_t audioUnderruns() const { return mixer_.underruns(); }
    // Follows the clock: tells the decode thread where the picture is and ends the item at the
    // media's end. Runs on its own while playing; a caller that drives a device by hand calls it.
    void tick();

    ClipPlayer(PlaybackOutput& output, PlaybackScheduler& scheduler,
               std::unique_ptr<ClipVideoDecoder> decoder, VideoStreamInfo info);

    // True while the camera's own sound is still being decoded.
    bool awaitingOwnSound() const { return pendingSound_ != nullptr; }

  private:
    struct PendingSound;
    void placeOwnSound(const std::filesystem::path& sound);
    void decodeOwnSound(const std::filesystem::path& media, const std::filesystem::path& folder,
                        Background background);
    void takeOwnSound();
    void transport(double seconds, double rate);
    void watchWhilePlaying();
    void watchSeek(uint64_t seek, double seconds, SeekCompletion completion, int attempts = 0);

    PlaybackOutput& output_;
    PlaybackScheduler& scheduler_;
    VideoStreamInfo info_;
    PlaybackMixer mixer_;
    std::unique_ptr<ClipVideoStream> video_;
    std::optional<AudioPlacement> placement_;
    double rate_ = 0;
    float volume_ = 1;
    uint64_t seekGeneration_ = 0;
    std::optional<PlaybackScheduler::Token> watcher_;
    std::optional<PlaybackScheduler::Token> pendingStart_;
    std::function<void()> endHandler_;
    std::shared_ptr<PendingSound> pendingSound_;
    std::optional<PlaybackScheduler::Token> soundWatcher_;
    std::thread soundThread_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Opens clips for the playback engine with ClipPlayer. The result is handed over on the
// engine's thread in a later turn, never inside open().
class ClipPlayerFactory final : public PlayerFactory {
  public:
    ClipPlayerFactory(PlaybackOutput& output, PlaybackScheduler& scheduler)
        : output_(output), scheduler_(scheduler) {}
    // An open still waiting for its turn when the factory goes is dropped.
    void open(const ClipRequest& request, Done done) override;

  private:
    PlaybackOutput& output_;
    PlaybackScheduler& scheduler_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace korvel::playback
