#pragma once
// Live channel meters: per-channel peak and RMS of the audio a player is playing, for the
// level-meter displays. The audio thread measures each rendered buffer and folds it into
// smoothed pending levels held in atomics (no allocation, no lock, no log); a 60 Hz tick on
// the engine's thread publishes a copy. A non-number sample counts as silence, so one bad
// sample never freezes a meter, and buffers measured for an earlier attachment (another clip)
// are dropped by their generation number.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/controllers/observable.h"
#include "core/playback/playback_scheduler.h"

namespace korvel::playback {

struct ChannelLevel {
    int64_t channel = 0;
    float peak = 0;     // meter position 0 … 1 on a 60 dB scale
    float rms = 0;      // meter position 0 … 1
    float peakDB = -100;  // dBFS
    float rmsDB = -100;   // dBFS
    static constexpr ChannelLevel zero() { return {}; }
    friend bool operator==(const ChannelLevel&, const ChannelLevel&) = default;
};

struct AudioLevels {
    std::vector<ChannelLevel> channels;
    int64_t channelCount = 0;  // of the tapped format; 0 when it gave none
    double timestamp = 0;      // host seconds of the publication

    // "M"; "L"/"R"; 5.1 and 7.1 names; "CH<n>" for every other layout and index.
    std::string channelName(int64_t index) const;
    friend bool operator==(const AudioLevels&, const AudioLevels&) = default;
};

// One channel of an interleaved buffer (`stride` samples between frames): peak and RMS in
// dBFS (floored at −200 dB) and their meter positions (−60 dBFS and below 0, 0 dBFS and above 1).
// Non-finite samples count as 0.
ChannelLevel measureChannel(int64_t channel, const float* samples, std::size_t frames,
                            std::size_t stride);

class AudioLevelProvider : public ObservableObject {
  public:
    static constexpr int maxChannels = 64;
    static constexpr double updateInterval = 1.0 / 60.0;
    static constexpr float smoothing = 0.85f;

    explicit AudioLevelProvider(PlaybackScheduler& scheduler);
    ~AudioLevelProvider();

    Published<AudioLevels> levels{*this, "levels"};
    Published<bool> isActive{*this, "isActive", false};
    Published<int64_t> channelCount{*this, "channelCount", 0};

    // Engine thread: measures a new player's audio of `channels` channels (none: unknown) and
    // starts publishing; returns the generation the audio side passes to `process`.
    uint64_t attach(std::optional<int> channels);
    // Engine thread: stops publishing and shows nothing.
    void detach();
    // Engine thread: publishes the pending levels now (the 60 Hz tick calls it).
    void publishNow();

    // Audio thread: measures one interleaved buffer rendered for attachment `generation`.
    void process(uint64_t generation, const float* interleaved, int frames, int channels);

  private:
    struct Pending {
        std::atomic<float> peak{0}, rms{0}, peakDB{-100}, rmsDB{-100};
    };
    void resetPending(int from);

    PlaybackScheduler& scheduler_;
    std::optional<PlaybackScheduler::Token> timer_;
    std::atomic<uint64_t> generation_{0};
    std::atomic<int> measuredChannels_{0};
    std::array<Pending, maxChannels> pending_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace korvel::playback
