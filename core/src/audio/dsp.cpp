#include "core/audio/dsp.h"

#include <algorithm>
#include <cmath>

namespace korvel {
namespace {

double dbToLinear(double db) { return std::pow(10.0, db / 20.0); }

// One-pole smoothing coefficient for a time constant.
double smoothing(double seconds, double sampleRate) {
    return seconds > 0 && sampleRate > 0 ? std::exp(-1.0 / (seconds * sampleRate)) : 0.0;
}

}  // namespace

Biquad::Coefficients Biquad::highPass(double frequency, double sampleRate, double q) {
    const double w0 = 2 * M_PI * frequency / sampleRate;
    const double alpha = std::sin(w0) / (2 * q);
    const double cosw = std::cos(w0);
    const double a0 = 1 + alpha;
    return {(1 + cosw) / 2 / a0, -(1 + cosw) / a0, (1 + cosw) / 2 / a0, -2 * cosw / a0,
            (1 - alpha) / a0};
}

Biquad::Coefficients Biquad::lowPass(double frequency, double sampleRate, double q) {
    const double w0 = 2 * M_PI * frequency / sampleRate;
    const double alpha = std::sin(w0) / (2 * q);
    const double cosw = std::cos(w0);
    const double a0 = 1 + alpha;
    return {(1 - cosw) / 2 / a0, (1 - cosw) / a0, (1 - cosw) / 2 / a0, -2 * cosw / a0,
            (1 - alpha) / a0};
}

Biquad::Coefficients Biquad::highShelf(double frequency, double gainDB, double sampleRate) {
    const double a = std::pow(10.0, gainDB / 40.0);
    const double w0 = 2 * M_PI * frequency / sampleRate;
    const double cosw = std::cos(w0);
    const double alpha = std::sin(w0) / 2 * std::sqrt(2.0);  // shelf slope 1
    const double root = 2 * std::sqrt(a) * alpha;
    const double a0 = (a + 1) - (a - 1) * cosw + root;
    return {a * ((a + 1) + (a - 1) * cosw + root) / a0, -2 * a * ((a - 1) + (a + 1) * cosw) / a0,
            a * ((a + 1) + (a - 1) * cosw - root) / a0, 2 * ((a - 1) - (a + 1) * cosw) / a0,
            ((a + 1) - (a - 1) * cosw - root) / a0};
}

Compressor::Compressor(const Settings& settings, double sampleRate)
    : s_(settings),
      attack_(smoothing(settings.attackSeconds, sampleRate)),
      release_(smoothing(settings.releaseSeconds, sampleRate)),
      makeUp_(dbToLinear(settings.makeUpGainDB)) {
    if (s_.headRoomDB > 0 && s_.thresholdDB < 0)
        ratio_ = std::max(1.0, -s_.thresholdDB / s_.headRoomDB);
}

double Compressor::process(double x) {
    const double level = std::abs(x);
    const double coefficient = level > envelope_ ? attack_ : release_;
    envelope_ = coefficient * envelope_ + (1 - coefficient) * level;
    double gain = 1;
    if (envelope_ > 1e-12) {
        const double levelDB = 20 * std::log10(envelope_);
        if (levelDB > s_.thresholdDB) {
            const double outDB = s_.thresholdDB + (levelDB - s_.thresholdDB) / ratio_;
            gain = dbToLinear(outDB - levelDB);
        }
    }
    return x * gain * makeUp_;
}

LookaheadLimiter::LookaheadLimiter(double attackSeconds, double decaySeconds, double preGainDB,
                                   double ceiling, double sampleRate)
    : lookahead_(std::max<int64_t>(1, std::llround(attackSeconds * sampleRate))),
      preGain_(dbToLinear(preGainDB)),
      ceiling_(ceiling),
      recovery_(smoothing(decaySeconds, sampleRate)) {}

bool LookaheadLimiter::process(double x, double& out) {
    const double sample = x * preGain_;
    const double required = std::abs(sample) > ceiling_ ? ceiling_ / std::abs(sample) : 1.0;
    // Sliding minimum of the required gain over the samples still in the delay line.
    while (!minima_.empty() && minima_.back().second >= required) minima_.pop_back();
    minima_.emplace_back(fed_, required);
    delay_.push_back(sample);
    ++fed_;
    if (static_cast<int64_t>(delay_.size()) <= lookahead_) return false;

    const double delayed = delay_.front();
    delay_.pop_front();
    while (minima_.front().first < emitted_) minima_.pop_front();
    const double target = minima_.front().second;
    // Falls at once to what the window needs, recovers towards 1 with the decay time.
    gain_ = std::min(target, recovery_ * gain_ + (1 - recovery_) * 1.0);
    ++emitted_;
    out = delayed * gain_;
    return true;
}

void LookaheadLimiter::drain(std::vector<double>& out) {
    const int64_t fed = fed_;
    while (emitted_ < fed) {
        double value = 0;
        if (process(0.0, value)) out.push_back(value);
    }
}

}  // namespace korvel
