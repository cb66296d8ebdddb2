#include "core/utilities/onset_detector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace korvel {
namespace {

constexpr std::size_t kMinimumBins = 5;
constexpr float kThresholdFloor = 0.02f;

// Truncates toward zero; a product that is not finite or lies beyond the 64-bit range saturates
// instead of invoking an undefined conversion.
std::int64_t gapInBins(double binsPerSecond, double minGapSeconds) {
    const double product = binsPerSecond * minGapSeconds;
    if (std::isnan(product)) return 0;
    constexpr double kLimit = 9.2e18;
    if (product >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (product <= -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(product);
}

}  // namespace

std::vector<double> OnsetDetector::detect(std::span<const float> rms, double binsPerSecond,
                                          double minGapSeconds, float thresholdMultiplier) {
    std::vector<double> onsets;
    if (rms.size() < kMinimumBins || !(binsPerSecond > 0)) return onsets;

    std::vector<float> sorted(rms.begin(), rms.end());
    // Levels that are not numbers sort last, keeping the order strict for the sort.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](float a, float b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
    const float background = sorted[sorted.size() / 5];

    const std::int64_t minGapBins = gapInBins(binsPerSecond, minGapSeconds);
    const float product = background * thresholdMultiplier;
    const float threshold =
        std::isnan(product) ? kThresholdFloor : std::max(product, kThresholdFloor);

    // The first rising edge is never held back by the gap.
    std::optional<std::int64_t> lastAccepted;
    bool previousAbove = false;
    for (std::size_t i = 1; i < rms.size(); ++i) {
        const bool above = threshold < rms[i];
        const auto index = static_cast<std::int64_t>(i);
        if (above && !previousAbove && (!lastAccepted || index - *lastAccepted >= minGapBins)) {
            onsets.push_back(static_cast<double>(i) / binsPerSecond);
            lastAccepted = index;
        }
        previousAbove = above;
    }
    return onsets;
}

double OnsetDetector::snap(double time, std::span<const double> onsets, double thresholdSeconds) {
    if (onsets.empty()) return time;
    double best = onsets.front();
    double bestDistance = std::abs(best - time);
    for (const double onset : onsets.subspan(1)) {
        const double distance = std::abs(onset - time);
        if (distance < bestDistance) {
            best = onset;
            bestDistance = distance;
        }
    }
    return bestDistance < thresholdSeconds ? best : time;
}

std::optional<double> OnsetDetector::nearestOnsetBefore(double before,
                                                        std::span<const double> onsets,
                                                        double minGapSeconds) {
    const double limit = before - minGapSeconds;
    std::optional<double> result;
    for (const double onset : onsets) {
        if (onset < limit && (!result || onset > *result)) result = onset;
    }
    return result;
}

std::optional<double> OnsetDetector::nearestOnsetAfter(double after, std::span<const double> onsets,
                                                       double minGapSeconds) {
    const double limit = after + minGapSeconds;
    std::optional<double> result;
    for (const double onset : onsets) {
        if (onset > limit && (!result || onset < *result)) result = onset;
    }
    return result;
}

}  // namespace korvel
