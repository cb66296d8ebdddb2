#pragma once
// The audio output that playback renders into. The device pulls: from its own real-time thread it
// asks the render source for the next block of interleaved float frames, and counts the frames
// it has played, which is the clock that audio-led playback follows.
//
// The render source's callback runs on that real-time thread: it must not allocate, take a lock
// that can wait, log, or call into the main thread. The buffer it fills is preallocated by the
// device and holds `frames × channels` floats.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "core/playback/host_clock.h"

namespace korvel {

struct AudioFormat {
    int sampleRate = 48000;
    int channels = 2;

    bool operator==(const AudioFormat&) const = default;
};

class AudioRenderSource {
  public:
    virtual ~AudioRenderSource() = default;
    // Fills `out` (frames × format.channels interleaved floats) completely; silence where there
    // is nothing to play. Called on the device's real-time thread only.
    virtual void render(float* out, int frames, const AudioFormat& format) noexcept = 0;
};

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;

    virtual AudioFormat format() const = 0;
    // Starts pulling from `source`, which must stay alive until stop() has returned. Starting a
    // running device first stops it. False when the output cannot be started.
    virtual bool start(AudioRenderSource& source) = 0;
    // After stop() returns, the source is never called again.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Frames played since the device was created; readable from any thread.
    virtual int64_t framesPlayed() const = 0;
    // True for a device that plays into nothing (tests, machines without audio output).
    virtual bool isNull() const { return false; }

    double secondsPlayed() const {
        const AudioFormat f = format();
        return f.sampleRate > 0 ? double(framesPlayed()) / f.sampleRate : 0.0;
    }
};

// A device that plays into nothing. By default it stands still until a test pumps frames through
// it (`pump`), which makes the audio clock exact and repeatable; `startPacing` instead pulls
// blocks from a thread of its own at the pace of a host clock, for a program that has no audio
// output but still has to play in real time.
class NullAudioDevice final : public AudioDevice {
  public:
    explicit NullAudioDevice(AudioFormat format = {}, int blockFrames = 512);
    ~NullAudioDevice() override;
    NullAudioDevice(const NullAudioDevice&) = delete;
    NullAudioDevice& operator=(const NullAudioDevice&) = delete;

    AudioFormat format() const override { return format_; }
    bool start(AudioRenderSource& source) override;
    void stop() override;
    bool isRunning() const override { return source_.load(std::memory_order_acquire) != nullptr; }
    int64_t framesPlayed() const override { return played_.load(std::memory_order_acquire); }
    bool isNull() const override { return true; }

    int blockFrames() const { return blockFrames_; }

    // Renders `frames` frames in blocks of at most blockFrames() and advances the clock by them;
    // each rendered block is handed to the tap, if one is set. Without a running source the clock
    // still advances (the device plays silence). Not for use while pacing.
    void pump(int64_t frames);
    // Receives every block that pump() or the pacing thread renders, on the rendering thread.
    void setTap(std::function<void(std::span<const float> interleaved)> tap);
    // The last block rendered (frames × channels floats).
    std::span<const float> lastBlock() const { return {buffer_.data(), lastBlockSamples_}; }

    // Renders blocks from a thread of its own whenever `clock` has moved on by a block's length.
    // The real-time thread never waits on the tap or on anything but the clock.
    void startPacing(const HostClock& clock = HostClock::steady());
    void stopPacing();

  private:
    void renderBlock(int frames);

    AudioFormat format_;
    int blockFrames_;
    std::vector<float> buffer_;
    size_t lastBlockSamples_ = 0;
    std::atomic<AudioRenderSource*> source_{nullptr};
    std::atomic<int64_t> played_{0};
    std::atomic<int> rendering_{0};
    std::function<void(std::span<const float>)> tap_;
    std::thread pacer_;
    std::atomic<bool> pacing_{false};
};

}  // namespace korvel
