#pragma once
// The one mixer of playback: it plays the clip's recording where the composition places it,
// with a gain per recording channel, at the transport's rate and with the render plan's
// treatment (pitch-corrected stretching, varispeed, or silence), and it is the clock of the
// player: the media time of the sound being rendered.
//
// Three threads meet here. The owner's thread sets the recording, gains, plan and transport.
// A feeder thread reads the recording, mixes, stretches or resamples it into blocks at the
// device's rate. The device's real-time thread (`render`) copies blocks out, applies volume and
// mute, and counts the frames it played; it never allocates, locks, logs or waits: it takes
// over new transport commands and blocks only when they are complete, and plays silence while
// the feeder has none ready.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/playback/audio_device.h"
#include "core/playback/composition.h"
#include "core/playback/audio_render_plan.h"

namespace korvel::playback {

// Sees the recording's own channels as the mixer reads them (before gains and stretching), for
// live meters. Called on the mixer's feeder thread, a little ahead of the device: it must not
// block.
class RecordingTap {
  public:
    virtual ~RecordingTap() = default;
    virtual void read(const float* interleaved, int frames, int channels) noexcept = 0;
};

class PlaybackMixer final : public AudioRenderSource {
  public:
    // Frames per block the feeder hands to the real-time thread.
    static constexpr int blockFrames = 256;
    // The sound the feeder keeps mixed ahead of the device: a busy machine may not run the
    // feeder for a few hundred milliseconds, and a sound server asks for up to 40 ms at once.
    // A jump or a new rate does not wait for it: the blocks of the old transport are dropped.
    static constexpr double aheadSeconds = 0.5;

    explicit PlaybackMixer(AudioFormat output);
    ~PlaybackMixer() override;
    PlaybackMixer(const PlaybackMixer&) = delete;
    PlaybackMixer& operator=(const PlaybackMixer&) = delete;

    AudioFormat outputFormat() const { return output_; }

    // The recording to play and where it sits under the media; none for silence. False (and
    // silence) when the file cannot be opened as audio.
    bool setRecording(const std::filesystem::path& file, std::optional<AudioPlacement> placement);
    void clearRecording();
    int recordingChannels() const { return recordingChannels_; }
    double recordingSeconds() const { return recordingSeconds_; }

    // One gain per recording channel. A recording with as many channels as the output (or a mono
    // one) plays channel to channel; any other is summed to every output channel. Missing gains
    // count as the default: 1, or 1/N for a summed recording of N channels.
    void setChannelGains(std::vector<float> gains);
    std::vector<float> channelGains() const;
    void setVolume(float volume);
    void setPlan(const AudioRenderPlan& plan);
    AudioRenderPlan plan() const { return plan_; }

    // After this returns the previous tap is never called again; none removes it.
    void setTap(RecordingTap* tap);

    // Plays from `mediaSeconds` at `rate` (negative for reverse, 0 stands still).
    void transport(double mediaSeconds, double rate);
    double rate() const { return commandedRate_; }
    // The media time of the sound rendered now. While the feeder prepares the first block after
    // a transport change the clock stands at the commanded time.
    double mediaSeconds() const;
    // Frames rendered ahead and waiting for the device (a test pumping a null device faster
    // than real time waits for them, as a real device's pace would).
    int framesReady() const;
    // Times the real-time thread found no block ready while playing.
    int64_t underruns() const { return underruns_.load(std::memory_order_relaxed); }

    void render(float* out, int frames, const AudioFormat& format) noexcept override;
    // The frames at the start of the last render that carried the recording's transport: none
    // while it stands still or waits for its first block, though the render fills its buffer
    // with silence then. Read on the rendering thread, after the render.
    int playedFrames() const { return playedFrames_; }

  private:
    struct Shared;
    class Feeder;
    void restartAtClock();

    AudioFormat output_;
    std::unique_ptr<Shared> shared_;
    std::unique_ptr<Feeder> feeder_;
    int recordingChannels_ = 0;
    double recordingSeconds_ = 0;
    AudioRenderPlan plan_ = AudioRenderPlan::silent();
    double commandedRate_ = 0;
    std::atomic<int64_t> underruns_{0};
    int playedFrames_ = 0;  // the rendering thread's
};

}  // namespace korvel::playback
