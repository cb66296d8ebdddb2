#pragma once
// Scrub audio: the short "blip" of production sound played at each frame step while the
// picture stands still. The engine's thread publishes stereo slices into a ring; the real-time
// audio thread renders from it without ever waiting, and smooths every switch from one slice
// to the next (or to silence) with a 32-frame linear ramp so that no click is heard.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/audio/audio_file.h"

namespace korvel::playback {

class ScrubSliceRing {
  public:
    static constexpr int defaultSlotCount = 16;
    static constexpr int declickFrames = 32;

    // Capacity below 1 counts as 1, a slot count below 2 as 2 (and above 255 as 255).
    explicit ScrubSliceRing(int capacityFrames, int slotCount = defaultSlotCount);
    ScrubSliceRing(const ScrubSliceRing&) = delete;
    ScrubSliceRing& operator=(const ScrubSliceRing&) = delete;

    int capacityFrames() const { return capacity_; }
    int slotCount() const { return slotCount_; }

    // Engine thread: makes these samples the next slice to play, cut to the capacity; the
    // volume is limited to 0 … 1 (a non-number counts as 1). Nothing for an empty slice.
    // `sampleRate` is the slice's own rate (0: the output's, whatever it is).
    void publish(std::span<const float> left, std::span<const float> right, float volume,
                 double sampleRate = 0);
    // Engine thread: makes silence the next thing to play.
    void silence();

    // Audio thread only: writes `frames` samples into each channel at `outputRate` (0: at the
    // slice's own rate), a slice of another rate resampled linearly so that it keeps its pitch.
    // Never allocates, locks or waits; takes over the newest publication at the start of each
    // call.
    void render(float* left, float* right, int frames, double outputRate = 0);

  private:
    struct SlotInfo {
        int frames = 0;
        float volume = 1.0f;
        double sampleRate = 0;
    };
    void latchIfChanged(double outputRate);
    // The current slice at a fractional position, between its two nearest samples.
    float interpolated(int channel, double position) const;
    float sample(int slot, int channel, int frame) const {
        return storage_[(static_cast<std::size_t>(slot) * 2 + channel) * capacity_ + frame];
    }

    const int capacity_;
    const int slotCount_;
    std::vector<float> storage_;
    std::vector<SlotInfo> slotInfo_;

    // Engine thread.
    int writeSlot_ = 0;
    uint64_t pubGeneration_ = 0;
    // The publication: generation << 8 | (slot + 1), 0 in the low byte for silence. Written
    // with release after the slot's samples and info, so one acquire load sees them whole.
    std::atomic<uint64_t> published_{0};

    // Audio thread.
    int curSlot_ = -1;
    int curFrames_ = 0;
    float curVolume_ = 1.0f;
    uint64_t curGeneration_ = 0;
    double cursor_ = 0;    // in the slice's own frames
    double increment_ = 1;  // slice frames per output frame
    float stepL_ = 0, stepR_ = 0;
    int stepRemaining_ = 0;
    float lastL_ = 0, lastR_ = 0;
};

namespace ScrubBlipAudio {
// The frame rate when it is a finite number above 0, at most 1000; 24 otherwise.
double steppingFrameRate(double fps);
// One frame's duration at steppingFrameRate(fps), at most the ceiling (0 for a negative or
// non-number ceiling).
double blipSeconds(double fps, double ceiling);
// The position in the recording of a moment of the media (the inverse of the placement).
inline double sourceSeconds(double timelineSeconds, double syncOffsetSeconds) {
    return timelineSeconds - syncOffsetSeconds;
}

struct StereoSlice {
    std::vector<float> left;
    std::vector<float> right;
};
// Up to `seconds` of the file from `atSourceSeconds` (rounded to the nearest frame), folded
// to stereo: channel 0 left, channel 1 right (channel 0 again for a mono file); further
// channels are ignored. None outside the file, for a zero length or on a read error.
std::optional<StereoSlice> readStereoSlice(AudioFileReader& file, double atSourceSeconds,
                                           double seconds);
}  // namespace ScrubBlipAudio

// The scrub file and its ring, on the engine's thread. The audio output renders from `ring()`
// (kept while the sample rate stays, replaced when it changes).
class ScrubAudioPlayer {
  public:
    static constexpr double maxSliceSeconds = 0.12;

    // Opens the scrub file; the same path as last time does nothing. None releases the file.
    void load(const std::optional<std::filesystem::path>& path);
    bool hasFile() const { return file_.has_value(); }
    const std::optional<std::filesystem::path>& loadedPath() const { return loadedPath_; }
    std::shared_ptr<ScrubSliceRing> ring() const { return ring_; }
    double sampleRate() const { return ringRate_; }

    // Publishes a slice of at most 0.12 s at the volume; true when one was published. Volume
    // 0 or below, no file or a slice outside the file plays nothing.
    bool playBlip(double atSourceSeconds, double seconds, float volume);
    // Silences the ring when there is one.
    void silence();
    // Silences, closes the file and forgets its path; the ring stays for a later file.
    void shutdown();

  private:
    std::optional<AudioFileReader> file_;
    std::optional<std::filesystem::path> loadedPath_;
    std::shared_ptr<ScrubSliceRing> ring_;
    double ringRate_ = 0;
};

}  // namespace korvel::playback
