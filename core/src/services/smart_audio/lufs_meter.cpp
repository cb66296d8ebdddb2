#include "core/services/smart_audio/lufs_meter.h"

#include <algorithm>
#include <cmath>

#include "core/audio/audio_file.h"

namespace korvel {
namespace {

constexpr double kAbsoluteGate = -70.0;

double loudnessOf(double meanSquare) { return -0.691 + 10.0 * std::log10(meanSquare); }

// The K-weighting stages designed for the signal's own rate through the bilinear transform,
// from the analogue prototypes behind the standard's 48 kHz coefficients (which they reproduce
// at 48 kHz): a high shelf of about +4 dB above 1.7 kHz and a high-pass near 38 Hz.
LUFSMeter::Accumulator::Section preFilter(double sampleRate) {
    constexpr double f0 = 1681.974450955533;
    constexpr double gainDB = 3.999843853973347;
    constexpr double q = 0.7071752369554196;
    const double k = std::tan(M_PI * f0 / sampleRate);
    const double vh = std::pow(10.0, gainDB / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
            (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

LUFSMeter::Accumulator::Section highPass(double sampleRate) {
    constexpr double f0 = 38.13547087602444;
    constexpr double q = 0.5003270373238773;
    const double k = std::tan(M_PI * f0 / sampleRate);
    const double a0 = 1.0 + k / q + k * k;
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

double gatedMean(const std::vector<double>& loudness) {
    double sum = 0;
    for (double l : loudness) sum += std::pow(10.0, (l + 0.691) / 10.0);
    return -0.691 + 10.0 * std::log10(sum / static_cast<double>(loudness.size()));
}

}  // namespace

std::vector<double> LUFSMeter::channelGains(int channelCount) {
    switch (channelCount) {
        case 5:
            return {1.0, 1.0, 1.0, 1.41, 1.41};
        case 6:
            return {1.0, 1.0, 1.0, 0.0, 1.41, 1.41};
        default:
            return std::vector<double>(static_cast<size_t>(std::max(channelCount, 0)), 1.0);
    }
}

LUFSMeter::Accumulator::Accumulator(int channelCount, double sampleRate)
    : channels_(std::max(channelCount, 0)),
      gains_(channelGains(channels_)),
      states_(static_cast<size_t>(channels_)),
      segmentSums_(static_cast<size_t>(channels_), 0.0),
      partialSums_(static_cast<size_t>(channels_), 0.0) {
    if (sampleRate > 0) {
        pre_ = preFilter(sampleRate);
        rlb_ = highPass(sampleRate);
    }
    if (sampleRate > 0) {
        hop_ = static_cast<int64_t>(sampleRate * 0.1);
        block_ = static_cast<int64_t>(sampleRate * 0.4);
    }
    // A block spans whole segments plus the first `remainder_` frames of the next one.
    remainder_ = hop_ >= 1 ? block_ % hop_ : 0;
}

// A group of channels is filtered side by side, its state held in registers over the run: each
// channel's stages wait on their own previous output, so several channels at once keep the
// processor busy where one channel alone would wait. The newest output enters each stage last,
// after the terms known beforehand.
template <int Group>
void LUFSMeter::Accumulator::filterRun(const float* frames, size_t count, int first,
                                       bool inRemainder) {
    const Section pre = pre_, rlb = rlb_;
    double px1[Group], px2[Group], py1[Group], py2[Group];
    double rx1[Group], rx2[Group], ry1[Group], ry2[Group];
    double sum[Group];
    for (int g = 0; g < Group; ++g) {
        const ChannelState& st = states_[static_cast<size_t>(first + g)];
        px1[g] = st.preX1, px2[g] = st.preX2, py1[g] = st.preY1, py2[g] = st.preY2;
        rx1[g] = st.rlbX1, rx2[g] = st.rlbX2, ry1[g] = st.rlbY1, ry2[g] = st.rlbY2;
        // Carried on from the frames before: while in its first `remainder_` frames, the
        // segment's two sums are one.
        sum[g] = segmentSums_[static_cast<size_t>(first + g)];
    }
    const auto stride = static_cast<size_t>(channels_);
    const float* in = frames + first;
    for (size_t f = 0; f < count; ++f, in += stride) {
        for (int g = 0; g < Group; ++g) {
            const double x = in[g];
            const double p = (pre.b0 * x + pre.b1 * px1[g] + pre.b2 * px2[g] - pre.a2 * py2[g]) -
                             pre.a1 * py1[g];
            px2[g] = px1[g], px1[g] = x, py2[g] = py1[g], py1[g] = p;
            const double r = (rlb.b0 * p + rlb.b1 * rx1[g] + rlb.b2 * rx2[g] - rlb.a2 * ry2[g]) -
                             rlb.a1 * ry1[g];
            rx2[g] = rx1[g], rx1[g] = p, ry2[g] = ry1[g], ry1[g] = r;
            sum[g] += r * r;
        }
    }
    for (int g = 0; g < Group; ++g) {
        const auto c = static_cast<size_t>(first + g);
        ChannelState& st = states_[c];
        st.preX1 = px1[g], st.preX2 = px2[g], st.preY1 = py1[g], st.preY2 = py2[g];
        st.rlbX1 = rx1[g], st.rlbX2 = rx2[g], st.rlbY1 = ry1[g], st.rlbY2 = ry2[g];
        segmentSums_[c] = sum[g];
        if (inRemainder) partialSums_[c] = sum[g];
    }
}

double LUFSMeter::Accumulator::weighted(const std::vector<double>& sums) const {
    double energy = 0;
    for (size_t c = 0; c < sums.size(); ++c) energy += gains_[c] * sums[c];
    return energy;
}

void LUFSMeter::Accumulator::closeSegment() {
    segmentEnergies_.push_back(weighted(segmentSums_));
    partialEnergies_.push_back(weighted(partialSums_));
    std::fill(segmentSums_.begin(), segmentSums_.end(), 0.0);
    std::fill(partialSums_.begin(), partialSums_.end(), 0.0);
}

void LUFSMeter::Accumulator::addInterleaved(std::span<const float> interleaved) {
    if (channels_ == 0 || hop_ < 1) return;
    const size_t frames = interleaved.size() / static_cast<size_t>(channels_);
    // Runs that end where a segment or its first `remainder_` frames end: a run's sums belong to
    // one segment. Each channel's sum takes its frames in order, so the portions the frames come
    // in change nothing.
    size_t done = 0;
    while (done < frames) {
        const int64_t inSegment = position_ % hop_;
        const bool inRemainder = inSegment < remainder_;
        const int64_t runEnd = inRemainder ? remainder_ : hop_;
        const size_t count = std::min(frames - done, static_cast<size_t>(runEnd - inSegment));
        const float* run = interleaved.data() + done * static_cast<size_t>(channels_);
        int c = 0;
        for (; c + 4 <= channels_; c += 4) filterRun<4>(run, count, c, inRemainder);
        for (; c + 2 <= channels_; c += 2) filterRun<2>(run, count, c, inRemainder);
        for (; c < channels_; ++c) filterRun<1>(run, count, c, inRemainder);
        position_ += static_cast<int64_t>(count);
        done += count;
        if (position_ % hop_ == 0) closeSegment();
    }
}

std::optional<double> LUFSMeter::Accumulator::integratedLoudness() const {
    if (channels_ == 0 || hop_ < 1 || block_ < 1 || block_ > position_) return std::nullopt;
    const int64_t whole = block_ / hop_;
    // The open segment's partial energy serves the last block when it ends inside it.
    const double openPartial = weighted(partialSums_);
    auto partial = [&](int64_t k) {
        return k < static_cast<int64_t>(partialEnergies_.size()) ? partialEnergies_[k]
                                                                 : openPartial;
    };
    std::vector<double> blocks;
    for (int64_t k = 0; k * hop_ + block_ <= position_; ++k) {
        double energy = remainder_ > 0 ? partial(k + whole) : 0.0;
        for (int64_t j = k; j < k + whole; ++j) energy += segmentEnergies_[j];
        const double z = energy / static_cast<double>(block_);
        if (z > 0) blocks.push_back(loudnessOf(z));
    }
    if (blocks.empty()) return std::nullopt;

    std::vector<double> absolute;
    std::copy_if(blocks.begin(), blocks.end(), std::back_inserter(absolute),
                 [](double l) { return l > kAbsoluteGate; });
    if (absolute.empty()) return kAbsoluteGate;
    const double absoluteLevel = gatedMean(absolute);
    std::vector<double> relative;
    std::copy_if(absolute.begin(), absolute.end(), std::back_inserter(relative),
                 [&](double l) { return l > absoluteLevel - 10.0; });
    if (relative.empty()) return absoluteLevel;
    return gatedMean(relative);
}

std::optional<double> LUFSMeter::measureIntegratedLUFS(const std::filesystem::path& file) const {
    return measureIntegratedLUFS(TakeAudio::file(file));
}

std::optional<double> LUFSMeter::measureIntegratedLUFS(const TakeAudio& take) const {
    auto reader = take.open();
    if (!reader || reader->frameCount() <= 0 || reader->sampleRate() <= 0) return std::nullopt;
    const int channels = reader->channelCount();
    Accumulator accumulator(channels, reader->sampleRate());
    constexpr int64_t kChunk = 8192;
    std::vector<float> buffer(static_cast<size_t>(kChunk * channels));
    int64_t total = 0;
    for (;;) {
        const int64_t got = reader->read(buffer.data(), kChunk);
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        accumulator.addInterleaved({buffer.data(), static_cast<size_t>(got * channels)});
        total += got;
    }
    if (total == 0) return std::nullopt;
    return accumulator.integratedLoudness();
}

std::optional<double> LUFSMeter::measureRoutedLUFS(const std::filesystem::path& file,
                                                   const std::vector<BlockDecision>& blocks) const {
    return measureRoutedLUFS(TakeAudio::file(file), blocks);
}

std::optional<double> LUFSMeter::measureRoutedLUFS(const TakeAudio& take,
                                                   const std::vector<BlockDecision>& blocks) const {
    auto reader = take.open();
    if (!reader || reader->frameCount() <= 0 || reader->sampleRate() <= 0) return std::nullopt;
    const int channels = reader->channelCount();
    const double rate = reader->sampleRate();
    Accumulator accumulator(1, rate);
    constexpr int64_t kChunk = 8192;
    std::vector<float> buffer(static_cast<size_t>(kChunk * channels));
    std::vector<float> routed(static_cast<size_t>(kChunk));
    size_t j = 0;
    int64_t total = 0;
    for (;;) {
        const int64_t got = reader->read(buffer.data(), kChunk);
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        for (int64_t i = 0; i < got; ++i) {
            const double t = static_cast<double>(total + i) / rate;
            while (j + 1 < blocks.size() && blocks[j + 1].startSeconds <= t) ++j;
            float sample = 0;
            if (!blocks.empty()) {
                const BlockDecision& block = blocks[j];
                if (block.startSeconds <= t && t < block.endSeconds && block.activeTrack >= 1 &&
                    block.activeTrack <= channels) {
                    sample = buffer[static_cast<size_t>(i * channels + block.activeTrack - 1)] *
                             static_cast<float>(block.gainMultiplier);
                }
            }
            routed[static_cast<size_t>(i)] = sample;
        }
        accumulator.addInterleaved({routed.data(), static_cast<size_t>(got)});
        total += got;
    }
    if (total == 0) return std::nullopt;
    return accumulator.integratedLoudness();
}

std::optional<double> LUFSMeter::measureBuffer(const std::vector<std::vector<float>>& channels,
                                               int64_t frameCount, int channelCount,
                                               double sampleRate) {
    if (channelCount <= 0 || frameCount <= 0 || static_cast<int>(channels.size()) < channelCount) {
        return std::nullopt;
    }
    for (int c = 0; c < channelCount; ++c) {
        if (static_cast<int64_t>(channels[static_cast<size_t>(c)].size()) < frameCount) {
            return std::nullopt;
        }
    }
    Accumulator accumulator(channelCount, sampleRate);
    constexpr int64_t kChunk = 8192;
    std::vector<float> interleaved(static_cast<size_t>(kChunk * channelCount));
    for (int64_t first = 0; first < frameCount; first += kChunk) {
        const int64_t count = std::min(kChunk, frameCount - first);
        for (int64_t f = 0; f < count; ++f) {
            for (int c = 0; c < channelCount; ++c) {
                interleaved[static_cast<size_t>(f * channelCount + c)] =
                    channels[static_cast<size_t>(c)][static_cast<size_t>(first + f)];
            }
        }
        accumulator.addInterleaved({interleaved.data(), static_cast<size_t>(count * channelCount)});
    }
    return accumulator.integratedLoudness();
}

}  // namespace korvel
