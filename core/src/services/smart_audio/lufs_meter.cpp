#include "core/services/smart_audio/lufs_meter.h"

#include <algorithm>
#include <cmath>

#include "core/audio/audio_file.h"

namespace korvel {
namespace {

constexpr double kAbsoluteGate = -70.0;

double loudnessOf(double meanSquare) { return -0.691 + 10.0 * std::log10(meanSquare); }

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
      states_(static_cast<size_t>(channels_) * 2) {
    if (std::abs(sampleRate - 44100.0) <= 1.0 && std::abs(sampleRate - 48000.0) > 1.0) {
        pre_ = {1.53084035300175, -2.65093929292214, 1.16904175313036, -1.66365511325602,
                0.71259542607547};
        rlb_ = {1.0, -2.0, 1.0, -1.98916967058681, 0.9891928641778};
    } else {
        pre_ = {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
                0.73248077421585};
        rlb_ = {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
    }
    if (sampleRate > 0) {
        hop_ = static_cast<int64_t>(sampleRate * 0.1);
        block_ = static_cast<int64_t>(sampleRate * 0.4);
    }
    // A block spans whole segments plus the first `remainder_` frames of the next one.
    remainder_ = hop_ >= 1 ? block_ % hop_ : 0;
}

double LUFSMeter::Accumulator::filter(int channel, double x) {
    double value = x;
    for (int s = 0; s < 2; ++s) {
        const Section& c = s == 0 ? pre_ : rlb_;
        State& st = states_[static_cast<size_t>(channel) * 2 + s];
        const double y = c.b0 * value + c.b1 * st.x1 + c.b2 * st.x2 - c.a1 * st.y1 - c.a2 * st.y2;
        st.x2 = st.x1;
        st.x1 = value;
        st.y2 = st.y1;
        st.y1 = y;
        value = y;
    }
    return value;
}

void LUFSMeter::Accumulator::addInterleaved(std::span<const float> interleaved) {
    if (channels_ == 0 || hop_ < 1) return;
    const size_t frames = interleaved.size() / static_cast<size_t>(channels_);
    for (size_t f = 0; f < frames; ++f) {
        double energy = 0;
        for (int c = 0; c < channels_; ++c) {
            const double y = filter(c, interleaved[f * static_cast<size_t>(channels_) + c]);
            energy += gains_[static_cast<size_t>(c)] * y * y;
        }
        const int64_t inSegment = position_ % hop_;
        segmentEnergy_ += energy;
        if (inSegment < remainder_) partialEnergy_ += energy;
        ++position_;
        if (inSegment == hop_ - 1) {
            segmentEnergies_.push_back(segmentEnergy_);
            partialEnergies_.push_back(partialEnergy_);
            segmentEnergy_ = partialEnergy_ = 0;
        }
    }
}

std::optional<double> LUFSMeter::Accumulator::integratedLoudness() const {
    if (channels_ == 0 || hop_ < 1 || block_ < 1 || block_ > position_) return std::nullopt;
    const int64_t whole = block_ / hop_;
    // The open segment's partial energy serves the last block when it ends inside it.
    auto partial = [&](int64_t k) {
        return k < static_cast<int64_t>(partialEnergies_.size()) ? partialEnergies_[k]
                                                                 : partialEnergy_;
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
    auto reader = AudioFileReader::open(file);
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
    std::vector<float> frame(static_cast<size_t>(channelCount));
    for (int64_t f = 0; f < frameCount; ++f) {
        for (int c = 0; c < channelCount; ++c) {
            frame[static_cast<size_t>(c)] = channels[static_cast<size_t>(c)][f];
        }
        accumulator.addInterleaved(frame);
    }
    return accumulator.integratedLoudness();
}

}  // namespace korvel
