#pragma once

// SMPTE linear timecode (LTC, ST 12-1) carried as audio on one channel of a recording.
//
// `LTCDecoder` is a streaming decoder: create it with the sample rate, `write` samples as they
// come (any block size), and `read` the frames decoded so far. Memory does not grow with the
// length of the stream. Bits are recovered from the bi-phase mark transitions with a bit period
// that locks onto the signal itself; a frame is reported only when its 80 bits were decoded
// cleanly and end with the sync word, so a recording that starts mid-frame yields the first whole
// frame after its start. Each frame carries the position of its first bit in the stream.
//
// `decodeFirstFrame` is the probe's entry: it reads at most the first two seconds of one channel
// of an audio file and returns the first whole frame with its position in the file. The file's
// start timecode is the frame's timecode minus `atSeconds`. Nothing here throws.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace korvel {

// One decoded LTC frame.
struct LTCFrame {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int frames = 0;
    bool dropFrame = false;      // frame bit 10
    bool colorFrame = false;     // frame bit 11
    std::uint32_t userBits = 0;  // the eight user-bit groups, group 1 in the low nibble
    // Stream position, in samples from the first sample written, of the frame's first bit and of
    // the end of its last bit (fractional: transitions are interpolated between samples).
    double startSample = 0;
    double endSample = 0;

    // "HH:MM:SS:FF", colons throughout (the drop-frame flag is reported separately).
    std::string text() const;
};

class LTCDecoder {
  public:
    // `sampleRate` in Hz (must be > 0); it sets the range of plausible bit periods (LTC at 20 to
    // 65 frames per second) and converts positions to seconds.
    explicit LTCDecoder(double sampleRate);

    // Feed the next samples of the channel (nominally -1..1; any scale works).
    void write(std::span<const float> samples);
    // Oldest decoded frame not yet read, if any. At most kQueueSize frames are kept.
    std::optional<LTCFrame> read();
    // Frames per second measured from the decoded frames' spacing (or from the bit period while
    // fewer than two consecutive frames were seen); absent before the first frame.
    std::optional<double> measuredFrameRate() const;
    // `measuredFrameRate` snapped to the nearest standard LTC rate (24000/1001, 24, 25,
    // 30000/1001, 30, 50, 60000/1001, 60) when within 0.05 %; otherwise the measured value.
    // Absent before a frame.
    std::optional<double> nominalFrameRate() const;
    // Samples written so far.
    std::int64_t samplesWritten() const { return sampleCount_; }

    static constexpr std::size_t kQueueSize = 64;

    // Result of `decodeFirstFrame`.
    struct FirstFrame {
        std::string tc;                   // "HH:MM:SS:FF" of the first whole frame
        double atSeconds = 0;             // position of that frame's first bit in the file, seconds
        std::int64_t atSample = 0;        // the same, in sample frames (rounded)
        bool dropFrame = false;           // the frame's drop-frame flag
        std::optional<double> frameRate;  // nominal rate measured from the LTC (see above)
        LTCFrame frame;                   // the full frame
        double sampleRate = 0;            // of the file, in Hz
    };
    // Decodes the first whole LTC frame within the first two seconds of channel `channelIndex`
    // (counted from 0; clamped into the file's channels, so -1 reads the first and an index past
    // the last reads the last). Absent for unreadable files and when no frame is found.
    static std::optional<FirstFrame> decodeFirstFrame(const std::filesystem::path& file,
                                                      int channelIndex);

  private:
    void onTransition(double position);
    void onInterval(double length, double position);
    void decodeInterval(double length, double position);
    void pushBit(int bit, double start, double end);
    void tryFrame();
    void unlock();

    double sampleRate_;
    double minBitPeriod_;
    double maxBitPeriod_;
    std::int64_t sampleCount_ = 0;

    // Transition detection (hysteresis around zero, sized from a decaying peak envelope).
    float envelope_ = 0;
    int level_ = 0;  // -1 low, +1 high, 0 not yet known
    float previousSample_ = 0;
    double lastZeroCrossing_ = -1;
    double lastTransition_ = -1;

    // Bit recovery.
    double bitPeriod_ = 0;          // samples per bit; 0 while unlocked
    double pendingHalfStart_ = -1;  // start of a first half-bit awaiting its partner, or -1
    // While unlocked, the last kHistory intervals are kept: the period is searched in the newest
    // kWindow of them, and once found the whole run before it that fits the period is decoded
    // too, so that a frame whose first bits are all zeros (whole bits only, which alone cannot
    // set the period) is not lost. kHistory covers more than one frame's 80 bits.
    static constexpr int kWindow = 24;
    static constexpr int kHistory = 256;
    double history_[kHistory] = {};
    double historyPos_[kHistory] = {};
    int historyCount_ = 0;
    int consecutiveErrors_ = 0;

    // Last 80 bits with their start positions (ring), and how many of them were clean.
    std::uint8_t bits_[80] = {};
    double bitStart_[80] = {};
    int bitHead_ = 0;  // index of the next slot to write
    int cleanBits_ = 0;
    double lastBitEnd_ = 0;

    std::deque<LTCFrame> queue_;
    // Frame rate measurement over the current run of consecutive frames.
    double runFirstStart_ = -1;
    double runLastStart_ = -1;
    int runFrames_ = 0;
    double lastFrameLength_ = 0;
};

}  // namespace korvel
