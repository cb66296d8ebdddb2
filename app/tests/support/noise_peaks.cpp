#include "support/noise_peaks.h"

#include <algorithm>
#include <cstdint>

namespace korvel::app::testing {

std::shared_ptr<const korvel::WaveformPeaks> noisePeaks(double seconds, double rate, int channels,
                                                        std::mt19937& random, int silenceRun,
                                                        int silenceEvery) {
    korvel::WaveformPeaks peaks;
    peaks.channels = channels;
    peaks.sampleRate = rate;
    peaks.frames = static_cast<int64_t>(seconds * rate);
    std::uniform_int_distribution<int> level(0, 32767);
    for (int64_t perBin = korvel::WaveformPeaks::baseFramesPerBin;
         static_cast<int>(peaks.levels.size()) < korvel::WaveformPeaks::levelCount;
         perBin *= korvel::WaveformPeaks::levelFactor) {
        korvel::WaveformPeaks::Level step;
        step.framesPerBin = perBin;
        step.bins = (peaks.frames + perBin - 1) / perBin;
        for (int64_t bin = 0; bin < step.bins * channels; ++bin) {
            const bool silent = (bin / channels / silenceRun) % silenceEvery == 0;
            const int lo = silent ? 0 : -level(random);
            step.minMax.push_back(static_cast<int16_t>(lo));
            step.minMax.push_back(static_cast<int16_t>(silent ? 0 : std::max(lo + level(random) / 2, lo)));
        }
        peaks.levels.push_back(std::move(step));
    }
    return std::make_shared<const korvel::WaveformPeaks>(std::move(peaks));
}

}  // namespace korvel::app::testing
