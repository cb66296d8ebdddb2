#pragma once

// Reading and writing audio files through libsndfile, as 32-bit float frames.
//
// `AudioFileReader` streams any format libsndfile reads (WAV, Broadcast Wave, RF64, AIFF…),
// integer samples scaled to −1 … 1. `AudioFileWriter` writes 32-bit float WAV (RF64 once the
// data outgrows 4 GiB) under a temporary name next to the target and renames it over the
// target only on `commit()`: a reader of the target sees a complete file or none.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace korvel {

class AudioFileReader {
  public:
    // None when the file cannot be opened as audio.
    static std::optional<AudioFileReader> open(const std::filesystem::path& file);

    AudioFileReader(AudioFileReader&&) noexcept;
    AudioFileReader& operator=(AudioFileReader&&) noexcept;
    ~AudioFileReader();

    int channelCount() const { return channels_; }
    double sampleRate() const { return sampleRate_; }
    int64_t frameCount() const { return frames_; }

    // Reads up to `frames` interleaved frames into `out` (room for frames × channels floats).
    // Returns the frames read (0 at the end), or −1 when the read reports an error.
    int64_t read(float* out, int64_t frames);
    bool seek(int64_t frame);

  private:
    struct Handle;
    AudioFileReader(std::unique_ptr<Handle> handle, int channels, double rate, int64_t frames);
    std::unique_ptr<Handle> handle_;
    int channels_ = 0;
    double sampleRate_ = 0;
    int64_t frames_ = 0;
};

class AudioFileWriter {
  public:
    // Starts a float WAV at the given rate and channel count; none when it cannot be created,
    // and then why in `problem` when given ("Permission denied").
    // The samples go to "<target>.partial-<pid>-<n>" until commit; the partial files of
    // writers of the same target whose process is gone are removed first.
    static std::optional<AudioFileWriter> create(const std::filesystem::path& target,
                                                 int sampleRate, int channels,
                                                 std::string* problem = nullptr);

    AudioFileWriter(AudioFileWriter&&) noexcept;
    AudioFileWriter& operator=(AudioFileWriter&&) noexcept;
    // Removes the temporary file unless committed.
    ~AudioFileWriter();

    // Interleaved frames; false when the write fails.
    bool write(std::span<const float> interleaved);
    // Closes the file and renames it over the target; false (and no target change) on failure.
    bool commit();
    // Why the last write or the commit failed, as the system says it ("No space left on
    // device"); empty while nothing failed.
    const std::string& problem() const;

    int channelCount() const { return channels_; }
    int64_t framesWritten() const { return frames_; }

  private:
    struct Handle;
    AudioFileWriter(std::unique_ptr<Handle> handle, int channels);
    std::unique_ptr<Handle> handle_;
    int channels_ = 0;
    int64_t frames_ = 0;
};

// Frames and rate of a file that opens as audio, without reading it.
struct AudioFileInfo {
    int channelCount = 0;
    double sampleRate = 0;
    int64_t frameCount = 0;
    double durationSeconds() const { return sampleRate > 0 ? frameCount / sampleRate : 0; }
};
std::optional<AudioFileInfo> audioFileInfo(const std::filesystem::path& file);

}  // namespace korvel
