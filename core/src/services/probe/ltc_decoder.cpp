#include "core/services/probe/ltc_decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace korvel {

namespace {

// Frame bits 64..79 in transmission order.
constexpr std::uint8_t kSyncWord[16] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1};
// LTC runs at 80 bits per frame; accept 20..65 frames per second (varispeed included).
constexpr double kMinFramesPerSecond = 20.0;
constexpr double kMaxFramesPerSecond = 65.0;
// An interval within this fraction of a bit period counts as a whole or a half bit.
constexpr double kTolerance = 0.25;
// Errors in a row after which the bit period is searched afresh.
constexpr int kMaxErrorsInRow = 4;
// Transitions need the signal to pass this fraction of its recent peak, and at least kFloor.
constexpr float kHysteresis = 0.1f;
constexpr float kFloor = 1e-4f;
constexpr float kEnvelopeDecay = 0.9995f;

constexpr double kStandardRates[] = {24000.0 / 1001.0, 24.0, 25.0, 30000.0 / 1001.0, 30.0, 50.0,
                                     60000.0 / 1001.0, 60.0};
constexpr double kSnapTolerance = 0.0005;

int bcd(const std::uint8_t* bits, int unitsBit, int tensBit, int tensWidth) {
    int units = 0;
    for (int i = 0; i < 4; ++i) {
        units |= bits[unitsBit + i] << i;
    }
    int tens = 0;
    for (int i = 0; i < tensWidth; ++i) {
        tens |= bits[tensBit + i] << i;
    }
    return units > 9 ? -1 : units + 10 * tens;
}

}  // namespace

std::string LTCFrame::text() const {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d:%02d", hours, minutes, seconds, frames);
    return buffer;
}

LTCDecoder::LTCDecoder(double sampleRate)
    : sampleRate_(sampleRate > 0 ? sampleRate : 48000.0),
      minBitPeriod_(sampleRate_ / (80.0 * kMaxFramesPerSecond)),
      maxBitPeriod_(sampleRate_ / (80.0 * kMinFramesPerSecond)) {}

// The per-sample state lives in locals over the block, so that it stays in registers between
// transitions; only a transition leaves the loop's few instructions.
void LTCDecoder::write(std::span<const float> samples) {
    float envelope = envelope_;
    float previous = previousSample_;
    int level = level_;
    double lastZeroCrossing = lastZeroCrossing_;
    std::int64_t count = sampleCount_;
    for (const float raw : samples) {
        const float x = std::isfinite(raw) ? raw : 0.0f;
        // Where the signal crosses zero, interpolated between this sample and the previous one.
        if (((previous < 0) != (x < 0)) && count > 0) {
            const float step = previous - x;
            const double fraction = step != 0 ? std::clamp(previous / step, 0.0f, 1.0f) : 0.0;
            lastZeroCrossing = static_cast<double>(count) - 1 + fraction;
        }
        envelope = std::max(std::abs(x), envelope * kEnvelopeDecay);
        const float threshold = std::max(kFloor, envelope * kHysteresis);
        const int now = x > threshold ? 1 : (x < -threshold ? -1 : level);
        if (now != level) [[unlikely]] {
            const auto index = static_cast<double>(count);
            if (level != 0) {
                onTransition(lastZeroCrossing >= 0 ? lastZeroCrossing : index);
            } else {
                // The signal's onset is an edge too: a stream that starts on a bit edge (the
                // first bit of a frame at sample 0) would otherwise lose that bit and the frame.
                // It left zero between the previous sample and this one.
                onTransition(count > 0 && previous == 0 ? index - 1 : index);
            }
            level = now;
        }
        previous = x;
        ++count;
    }
    envelope_ = envelope;
    previousSample_ = previous;
    level_ = level;
    lastZeroCrossing_ = lastZeroCrossing;
    sampleCount_ = count;
}

void LTCDecoder::onTransition(double position) {
    if (lastTransition_ >= 0) {
        onInterval(position - lastTransition_, position);
    }
    lastTransition_ = position;
}

void LTCDecoder::unlock() {
    bitPeriod_ = 0;
    historyCount_ = 0;
    pendingHalfStart_ = -1;
    cleanBits_ = 0;
    consecutiveErrors_ = 0;
    runFrames_ = 0;
}

void LTCDecoder::onInterval(double length, double position) {
    if (bitPeriod_ != 0) {
        decodeInterval(length, position);
        return;
    }
    // Search for the bit period: a window of intervals that are all whole or half bits of one
    // period, with both kinds present (a run of equal intervals is ambiguous).
    if (historyCount_ == kHistory) {
        std::copy(history_ + 1, history_ + kHistory, history_);
        std::copy(historyPos_ + 1, historyPos_ + kHistory, historyPos_);
        --historyCount_;
    }
    history_[historyCount_] = length;
    historyPos_[historyCount_] = position;
    ++historyCount_;
    if (historyCount_ < kWindow) {
        return;
    }
    const double* window = history_ + historyCount_ - kWindow;
    const double longest = *std::max_element(window, window + kWindow);
    if (longest < minBitPeriod_ || longest > maxBitPeriod_) {
        return;
    }
    const auto isWhole = [](double interval, double period) {
        return std::abs(interval - period) <= kTolerance * period;
    };
    const auto isHalf = [](double interval, double period) {
        return std::abs(2 * interval - period) <= kTolerance * period;
    };
    double sum = 0;
    bool sawHalf = false;
    bool sawWhole = false;
    for (int i = 0; i < kWindow; ++i) {
        if (isWhole(window[i], longest)) {
            sum += window[i];
            sawWhole = true;
        } else if (isHalf(window[i], longest)) {
            sum += 2 * window[i];
            sawHalf = true;
        } else {
            return;
        }
    }
    if (!sawHalf || !sawWhole) {
        return;
    }
    bitPeriod_ = sum / kWindow;
    pendingHalfStart_ = -1;
    cleanBits_ = 0;
    consecutiveErrors_ = 0;
    // Decode the kept intervals that fit the period, back to the first one that does not, so
    // that no bit before the lock is lost. Half bits come in pairs before a whole bit: an odd
    // run at the start begins with the second half of a 1 whose first half was missed, so that
    // half is passed over.
    int first = historyCount_ - kWindow;
    while (first > 0 &&
           (isWhole(history_[first - 1], bitPeriod_) || isHalf(history_[first - 1], bitPeriod_))) {
        --first;
    }
    int halves = 0;
    while (first + halves < historyCount_ && !isWhole(history_[first + halves], bitPeriod_)) {
        ++halves;
    }
    first += halves % 2;
    const int count = historyCount_;
    historyCount_ = 0;
    for (int i = first; i < count && bitPeriod_ != 0; ++i) {
        decodeInterval(history_[i], historyPos_[i]);
    }
}

void LTCDecoder::decodeInterval(double length, double position) {
    const double start = position - length;
    const bool whole = std::abs(length - bitPeriod_) <= kTolerance * bitPeriod_;
    const bool half = std::abs(2 * length - bitPeriod_) <= kTolerance * bitPeriod_;
    if (whole && pendingHalfStart_ < 0) {
        bitPeriod_ += 0.05 * (length - bitPeriod_);
        consecutiveErrors_ = 0;
        pushBit(0, start, position);
    } else if (half && pendingHalfStart_ >= 0) {
        bitPeriod_ += 0.05 * (position - pendingHalfStart_ - bitPeriod_);
        consecutiveErrors_ = 0;
        pushBit(1, pendingHalfStart_, position);
        pendingHalfStart_ = -1;
    } else if (half) {
        pendingHalfStart_ = start;
    } else {
        // A whole bit after a lone half (phase slip) or an interval of no known length.
        pendingHalfStart_ = -1;
        cleanBits_ = 0;
        if (++consecutiveErrors_ >= kMaxErrorsInRow) {
            unlock();
        } else if (whole) {
            pushBit(0, start, position);  // back in phase: this whole interval is a 0
        }
    }
}

void LTCDecoder::pushBit(int bit, double start, double end) {
    bits_[bitHead_] = static_cast<std::uint8_t>(bit);
    bitStart_[bitHead_] = start;
    bitHead_ = (bitHead_ + 1) % 80;
    lastBitEnd_ = end;
    cleanBits_ = std::min(cleanBits_ + 1, 1000);
    tryFrame();
}

void LTCDecoder::tryFrame() {
    if (cleanBits_ < 80) {
        return;
    }
    std::uint8_t frameBits[80];
    for (int i = 0; i < 80; ++i) {
        frameBits[i] = bits_[(bitHead_ + i) % 80];
    }
    if (!std::equal(kSyncWord, kSyncWord + 16, frameBits + 64)) {
        return;
    }
    LTCFrame frame;
    frame.frames = bcd(frameBits, 0, 8, 2);
    frame.seconds = bcd(frameBits, 16, 24, 3);
    frame.minutes = bcd(frameBits, 32, 40, 3);
    frame.hours = bcd(frameBits, 48, 56, 2);
    if (frame.frames < 0 || frame.frames > 59 || frame.seconds < 0 || frame.seconds > 59 ||
        frame.minutes < 0 || frame.minutes > 59 || frame.hours < 0 || frame.hours > 23) {
        return;
    }
    frame.dropFrame = frameBits[10] != 0;
    frame.colorFrame = frameBits[11] != 0;
    for (int group = 0; group < 8; ++group) {
        for (int i = 0; i < 4; ++i) {
            frame.userBits |= static_cast<std::uint32_t>(frameBits[4 + 8 * group + i])
                              << (4 * group + i);
        }
    }
    frame.startSample = bitStart_[bitHead_];
    frame.endSample = lastBitEnd_;
    lastFrameLength_ = frame.endSample - frame.startSample;

    // Consecutive frames measure the rate over their whole span.
    const double expected = runLastStart_ + lastFrameLength_;
    if (runFrames_ > 0 && std::abs(frame.startSample - expected) <= 2 * bitPeriod_) {
        ++runFrames_;
    } else {
        runFrames_ = 1;
        runFirstStart_ = frame.startSample;
    }
    runLastStart_ = frame.startSample;

    if (queue_.size() == kQueueSize) {
        queue_.pop_front();
    }
    queue_.push_back(frame);
    cleanBits_ = 0;  // the next frame needs 80 fresh bits
}

std::optional<LTCFrame> LTCDecoder::read() {
    if (queue_.empty()) {
        return std::nullopt;
    }
    LTCFrame frame = queue_.front();
    queue_.pop_front();
    return frame;
}

std::optional<double> LTCDecoder::measuredFrameRate() const {
    if (runFrames_ >= 2 && runLastStart_ > runFirstStart_) {
        return sampleRate_ * (runFrames_ - 1) / (runLastStart_ - runFirstStart_);
    }
    if (lastFrameLength_ > 0) {
        return sampleRate_ / lastFrameLength_;
    }
    return std::nullopt;
}

std::optional<double> LTCDecoder::nominalFrameRate() const {
    const auto measured = measuredFrameRate();
    if (!measured) {
        return std::nullopt;
    }
    for (const double rate : kStandardRates) {
        if (std::abs(*measured / rate - 1.0) <= kSnapTolerance) {
            return rate;
        }
    }
    return measured;
}

std::optional<LTCDecoder::FirstFrame> LTCDecoder::decodeFirstFrame(
    const std::filesystem::path& file, int channelIndex) {
    // libsndfile is opened by this first call; a probe must not take its absence for a file
    // without timecode (nor keep that in the probe cache), so it ends the run with its reason.
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    if (sound == nullptr) {
        return std::nullopt;
    }
    std::optional<FirstFrame> result;
    if (info.samplerate > 0 && info.channels > 0) {
        constexpr sf_count_t kBlockFrames = 16'384;
        const int channels = info.channels;
        const int channel = std::clamp(channelIndex, 0, channels - 1);
        // Two seconds to find a frame; a few frames more after it to measure the rate.
        const sf_count_t limit = 2 * static_cast<sf_count_t>(info.samplerate);
        LTCDecoder decoder(info.samplerate);
        std::vector<float> block(static_cast<std::size_t>(kBlockFrames) * channels);
        std::vector<float> mono(kBlockFrames);
        sf_count_t framesRead = 0;
        sf_count_t stopAt = limit;
        while (framesRead < stopAt) {
            const sf_count_t want = std::min(kBlockFrames, stopAt - framesRead);
            const sf_count_t got = sf_readf_float(sound, block.data(), want);
            if (got <= 0) {
                break;
            }
            for (sf_count_t i = 0; i < got; ++i) {
                mono[i] = block[i * channels + channel];
            }
            decoder.write(std::span(mono.data(), static_cast<std::size_t>(got)));
            framesRead += got;
            if (!result) {
                if (const auto frame = decoder.read()) {
                    result = FirstFrame{frame->text(),
                                        frame->startSample / info.samplerate,
                                        std::llround(frame->startSample),
                                        frame->dropFrame,
                                        std::nullopt,
                                        *frame,
                                        static_cast<double>(info.samplerate)};
                    // Keep reading a quarter of a second to measure the rate over several frames.
                    stopAt =
                        std::min(framesRead + info.samplerate / 4, limit + info.samplerate / 4);
                }
            }
        }
        if (result) {
            result->frameRate = decoder.nominalFrameRate();
        }
    }
    sf_close(sound);
    return result;
}

}  // namespace korvel
