#pragma once

// A small offline DSP kit: biquad filters, a feed-forward compressor and a look-ahead peak
// limiter. Every stage keeps all its state per sample, so the output depends only on the input
// samples, never on how they were cut into blocks. Processing is in double precision.

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace korvel {

// Direct form I biquad: y = b0·x + b1·x1 + b2·x2 − a1·y1 − a2·y2 (coefficients normalised by a0).
class Biquad {
  public:
    struct Coefficients {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    Biquad() = default;
    explicit Biquad(Coefficients c) : c_(c) {}

    // Audio EQ cookbook designs (Q 1/√2 for the high- and low-pass, shelf slope 1).
    static Coefficients highPass(double frequency, double sampleRate,
                                 double q = 0.70710678118654752);
    static Coefficients lowPass(double frequency, double sampleRate,
                                double q = 0.70710678118654752);
    static Coefficients highShelf(double frequency, double gainDB, double sampleRate);

    double process(double x) {
        const double y = c_.b0 * x + c_.b1 * x1_ + c_.b2 * x2_ - c_.a1 * y1_ - c_.a2 * y2_;
        x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
        return y;
    }
    const Coefficients& coefficients() const { return c_; }

  private:
    Coefficients c_;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Downward compressor. Levels above the threshold are scaled so that the range from the
// threshold to full scale fits into `headRoomDB` above the threshold (ratio = −threshold ÷
// head room, at least 1). The level detector follows peaks with the attack and release times;
// the make-up gain is applied after compression.
class Compressor {
  public:
    struct Settings {
        double thresholdDB = -20;
        double headRoomDB = 5;
        double attackSeconds = 0.001;
        double releaseSeconds = 0.05;
        double makeUpGainDB = 0;
    };
    Compressor(const Settings& settings, double sampleRate);
    double process(double x);
    double ratio() const { return ratio_; }

  private:
    Settings s_;
    double ratio_ = 1;
    double attack_ = 0, release_ = 0;
    double envelope_ = 0;  // linear peak level
    double makeUp_ = 1;
};

// Look-ahead peak limiter with no latency at its edges: the gain falls when a peak enters the
// look-ahead window (so the peak itself never exceeds the ceiling) and recovers with the decay
// time. `process` returns the output delayed by the look-ahead; `drain` gives the rest.
class LookaheadLimiter {
  public:
    LookaheadLimiter(double attackSeconds, double decaySeconds, double preGainDB, double ceiling,
                     double sampleRate);
    int64_t latency() const { return lookahead_; }
    // Feeds one sample; true when `out` holds an output sample.
    bool process(double x, double& out);
    // Feeds silence until every sample fed has come out.
    void drain(std::vector<double>& out);

  private:
    int64_t lookahead_;
    double preGain_;
    double ceiling_;
    double recovery_;
    double gain_ = 1;
    int64_t fed_ = 0;
    int64_t emitted_ = 0;
    std::deque<double> delay_;
    std::deque<std::pair<int64_t, double>> minima_;  // (position, required gain), increasing
};

}  // namespace korvel
