#pragma once
// One recording streamed to an audio device for listening before or after matching: every
// channel of the file mixed to one, converted to the device's rate and sent to each output
// channel. A feeder thread reads ahead into a fixed ring; the device's real-time thread only
// copies out of it, so it never allocates, locks or touches the file. No sync offset, routing or
// metering: this is the raw file as recorded.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/playback/audio_device.h"

namespace korvel {

class FilePreviewStream final : public AudioRenderSource {
  public:
    // None when the file does not open as audio.
    static std::unique_ptr<FilePreviewStream> open(const std::filesystem::path& file, AudioFormat output);
    ~FilePreviewStream() override;
    FilePreviewStream(const FilePreviewStream&) = delete;
    FilePreviewStream& operator=(const FilePreviewStream&) = delete;

    double durationSeconds() const { return duration_; }
    // The position of what the device has played, in seconds of the file.
    double positionSeconds() const;
    // True once everything up to the end of the file has been played.
    bool reachedEnd() const { return reachedEnd_.load(std::memory_order_acquire); }
    // Continues from `seconds` (clamped to the file); what was read ahead is dropped.
    void seek(double seconds);
    // Blocks until the ring holds `frames` output frames from the latest seek (or from the
    // start) ready to play, or everything up to the end of the file (at once when the file can
    // no longer be read): for a caller that wants
    // the first render to play sound rather than the silence of a ring still filling.
    void waitUntilReadAhead(int64_t frames);

    void render(float* out, int frames, const AudioFormat& format) noexcept override;

  private:
    FilePreviewStream(const std::filesystem::path& file, AudioFormat output, double duration);
    void feed();

    std::filesystem::path file_;
    AudioFormat output_;
    double duration_;

    // The ring: the feeder writes at `written_`, the device reads at `read_` (both totals).
    std::vector<float> ring_;
    std::atomic<uint64_t> written_{0};
    std::atomic<uint64_t> read_{0};
    // Where the samples of the latest seek start in the ring, and their position in the file
    // (output frames); stale samples before it are skipped by the device.
    std::atomic<uint64_t> segmentStart_{0};
    std::atomic<int64_t> segmentFrame_{0};
    std::atomic<uint64_t> endAt_{UINT64_MAX};  // ring total at the end of the file
    std::atomic<int64_t> playedFrame_{0};
    std::atomic<bool> reachedEnd_{false};

    std::mutex mutex_;  // the feeder's wake-ups only; never taken by the device
    std::condition_variable wake_;
    std::condition_variable filled_;  // the feeder wrote to the ring
    int64_t requestedFrame_ = 0;
    uint64_t seekGeneration_ = 0;
    uint64_t filledGeneration_ = UINT64_MAX;  // the seek whose samples the ring holds
    bool unreadable_ = false;                 // the feeder could not open the file
    bool stopping_ = false;
    std::thread feeder_;
};

// The loudest sample of each of `bins` equal stretches of the file, over all channels (0 … 1);
// empty when the file does not open. Streams the file once.
std::vector<float> previewPeaks(const std::filesystem::path& file, int bins);

}  // namespace korvel
