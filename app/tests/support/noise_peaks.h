#pragma once
// Waveform peaks of noise with stretches of digital silence, as the peak computation would leave
// them, for the timeline's drawing tests.
#include <memory>
#include <random>

#include "core/audio/waveform_peaks.h"

namespace korvel::app::testing {

// Every level of the peaks of `seconds` of `channels` channels at `rate`, each bin's extent drawn
// from `random`; of every `silenceEvery` runs of `silenceRun` bins, the first is silent.
std::shared_ptr<const korvel::WaveformPeaks> noisePeaks(double seconds, double rate, int channels,
                                                        std::mt19937& random, int silenceRun,
                                                        int silenceEvery);

}  // namespace korvel::app::testing
