#pragma once

// A take of several recordings read as one multichannel stream: each file at its place on the
// take's time line, each of its channels on the output channel it is given, silence where no
// file sounds. Where two files write the same channel (the parts of a split recording that
// overlap by a few samples) the later-starting one is heard. A take of one file read with its
// channels in order gives the file's own samples.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/audio/audio_file.h"

namespace korvel {

class TakeAudioReader {
  public:
    struct Source {
        std::filesystem::path file;
        int64_t startFrame = 0;  // on the take's time line
        // The output channel (from 0) of each of the file's channels; none: not read. Empty:
        // the file's channels in order, as far as the output has channels.
        std::vector<std::optional<int>> outputChannels;
    };

    // None when no source opens as audio. Sources at a sample rate other than the first
    // opened one's are left out. `channels` below 1: the first opened file's channel count.
    static std::optional<TakeAudioReader> open(const std::vector<Source>& sources, int channels);

    int channelCount() const { return channels_; }
    double sampleRate() const { return sampleRate_; }
    int64_t frameCount() const { return frames_; }

    // Reads up to `frames` interleaved frames into `out` (room for frames × channels floats).
    // Returns the frames read (0 at the end), or −1 when a file's read reports an error.
    int64_t read(float* out, int64_t frames);

  private:
    struct Part {
        AudioFileReader reader;
        int64_t startFrame;
        std::vector<std::optional<int>> outputChannels;
        int64_t readFrames = 0;  // of the file, so far
        bool ended = false;
    };
    TakeAudioReader() = default;

    std::vector<Part> parts_;  // in start order
    std::vector<float> scratch_;
    int channels_ = 0;
    double sampleRate_ = 0;
    int64_t frames_ = 0;
    int64_t position_ = 0;
};

// A take as its readers open it: its sources and the channels they are read onto (below 1: the
// first opened file's channel count).
struct TakeAudio {
    std::vector<TakeAudioReader::Source> sources;
    int channels = 0;

    // One file, its channels in order.
    static TakeAudio file(const std::filesystem::path& file) { return {{{file, 0, {}}}, 0}; }
    // Whether it is one file read as it is.
    bool isOneFile() const {
        return sources.size() == 1 && sources.front().startFrame == 0 &&
               sources.front().outputChannels.empty() && channels < 1;
    }
    std::optional<TakeAudioReader> open() const { return TakeAudioReader::open(sources, channels); }
};

}  // namespace korvel
