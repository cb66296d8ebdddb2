#include "core/playback/waveform_state.h"

#include <algorithm>
#include <cmath>

#include "core/audio/audio_file.h"
#include "core/controllers/quitting.h"
#include "core/utilities/onset_detector.h"

namespace korvel::playback {

namespace {
constexpr double onsetMinGapSeconds = 0.3;
constexpr float onsetThresholdMultiplier = 2.5f;
}  // namespace

WaveformData computeWaveform(const std::filesystem::path& file, int64_t totalBins) {
    WaveformData data;
    auto reader = AudioFileReader::open(file);
    if (!reader || totalBins < 1) return data;
    const int64_t length = reader->frameCount();
    const int channels = reader->channelCount();
    if (length <= 0 || channels <= 0) return data;
    const int64_t perBin = std::max<int64_t>(1, length / totalBins);
    const int64_t bins = length / perBin;
    data.peaks.assign(bins, 0.0f);
    data.rms.assign(bins, 0.0f);
    if (channels >= 2) {
        data.peaksPerChannel.assign(channels, std::vector<float>(bins, 0.0f));
        data.rmsPerChannel.assign(channels, std::vector<float>(bins, 0.0f));
    }
    std::vector<float> buffer(static_cast<std::size_t>(perBin) * channels);
    std::vector<float> channelPeak(channels);
    std::vector<double> channelSquares(channels);
    for (int64_t bin = 0; bin < bins; ++bin) {
        // A waveform nobody will see.
        if (quitting::begun()) return {};
        const int64_t read = reader->read(buffer.data(), perBin);
        if (read < 0) break;
        if (read == 0) continue;
        std::fill(channelPeak.begin(), channelPeak.end(), 0.0f);
        std::fill(channelSquares.begin(), channelSquares.end(), 0.0);
        double mixSquares = 0;
        for (int64_t frame = 0; frame < read; ++frame) {
            double mix = 0;
            for (int c = 0; c < channels; ++c) {
                const float v = buffer[frame * channels + c];
                channelPeak[c] = std::max(channelPeak[c], std::fabs(v));
                channelSquares[c] += static_cast<double>(v) * v;
                mix += v;
            }
            mix /= channels;
            mixSquares += mix * mix;
        }
        data.peaks[bin] = std::min(1.0f, *std::max_element(channelPeak.begin(), channelPeak.end()));
        data.rms[bin] = static_cast<float>(std::sqrt(mixSquares / read));
        if (channels >= 2) {
            for (int c = 0; c < channels; ++c) {
                data.peaksPerChannel[c][bin] = std::min(1.0f, channelPeak[c]);
                data.rmsPerChannel[c][bin] = static_cast<float>(std::sqrt(channelSquares[c] / read));
            }
        }
    }
    data.binsPerSecond = reader->sampleRate() / static_cast<double>(perBin);
    return data;
}

float waveformDrawingScale(const WaveformData& data) {
    float loudest = 0.001f;
    for (float v : data.peaks) loudest = std::max(loudest, v);
    for (const auto& channel : data.peaksPerChannel) {
        for (float v : channel) loudest = std::max(loudest, v);
    }
    return loudest > 0.001f ? 0.95f / loudest : 1.0f;
}

WaveformState::WaveformState() = default;
WaveformState::~WaveformState() = default;

void WaveformState::load(const std::filesystem::path& file, int64_t totalBins,
                         Executor& executor) {
    isLoading.set(true);
    const uint64_t generation = ++generation_;
    std::weak_ptr<bool> alive = alive_;
    struct Result {
        WaveformData data;
        std::vector<double> onsets;
    };
    deliver(
        executor,
        [file, totalBins] {
            Result result{computeWaveform(file, totalBins), {}};
            result.onsets = OnsetDetector::detect(result.data.rms, result.data.binsPerSecond,
                                                  onsetMinGapSeconds, onsetThresholdMultiplier);
            return result;
        },
        [this, alive, generation](Result result) {
            if (alive.expired()) return;
            publish(generation, std::move(result.data), std::move(result.onsets));
        });
}

void WaveformState::publish(uint64_t generation, WaveformData data, std::vector<double> onsets) {
    // A result for a file that is no longer the current one is not shown.
    if (generation != generation_) return;
    binsPerSecond = data.binsPerSecond;
    drawingScale.set(waveformDrawingScale(data));
    peaks.set(std::move(data.peaks));
    rms.set(std::move(data.rms));
    peaksPerChannel.set(std::move(data.peaksPerChannel));
    rmsPerChannel.set(std::move(data.rmsPerChannel));
    onsetMarkers.set(std::move(onsets));
    isLoading.set(false);
}

void WaveformState::reset() {
    ++generation_;
    binsPerSecond = 0;
    peaks.set({});
    rms.set({});
    drawingScale.set(1.0f);
    peaksPerChannel.set({});
    rmsPerChannel.set({});
    onsetMarkers.set({});
    isLoading.set(false);
}

}  // namespace korvel::playback
