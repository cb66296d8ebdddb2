#pragma once

#include <optional>
#include <span>
#include <vector>

namespace korvel {

// Finds the moments at which a level envelope rises above its background (a clap, a slate
// hit, the first word of a line) and answers nearest-onset questions for the waveform views.
// Levels are 32-bit floats, one per bin; times are seconds.
class OnsetDetector {
  public:
    OnsetDetector() = delete;

    // Onset times in ascending order. Bin i starts at i / binsPerSecond seconds. Fewer than five
    // bins, or a bin rate that is not positive, yield no onsets.
    static std::vector<double> detect(std::span<const float> rms, double binsPerSecond,
                                      double minGapSeconds, float thresholdMultiplier);

    // The onset nearest to `time` when it lies strictly closer than `thresholdSeconds`, else
    // `time` itself. Of equally near onsets the earliest listed wins.
    static double snap(double time, std::span<const double> onsets, double thresholdSeconds);

    // The greatest onset strictly before `before - minGapSeconds`.
    static std::optional<double> nearestOnsetBefore(double before, std::span<const double> onsets,
                                                    double minGapSeconds);

    // The smallest onset strictly after `after + minGapSeconds`.
    static std::optional<double> nearestOnsetAfter(double after, std::span<const double> onsets,
                                                   double minGapSeconds);
};

}  // namespace korvel
