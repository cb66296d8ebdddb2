#include "core/utilities/onset_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace korvel {
namespace {

struct DetectCase {
    const char* name;
    std::vector<float> rms;
    double binsPerSecond;
    double minGapSeconds;
    float multiplier;
    std::vector<double> expected;
};

TEST(OnsetDetectorTest, DetectFollowsTheEnvelopeRules) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<DetectCase> cases = {
        {"four bins are too few", {0, 1, 0, 1}, 10, 0, 2.5f, {}},
        {"zero bin rate", {0, 1, 0, 1, 0}, 0, 0, 2.5f, {}},
        {"NaN bin rate", {0, 1, 0, 1, 0}, nan, 0, 2.5f, {}},
        // Silence: background 0, so the floor of 0.02 decides; 0.02 itself is not above it.
        {"silent floor", {0, 0, 0.02f, 0, 0.03f, 0}, 10, 0, 2.5f, {0.4}},
        {"loud from bin 0 starts at bin 1", {1, 1, 0, 0, 0, 0}, 10, 0, 2.5f, {0.1}},
        {"long rise gives one onset", {0, 0, 1, 1, 1, 1, 1, 0}, 10, 0, 2.5f, {0.2}},
        // Background is sorted[7 / 5] = sorted[1] = 0.1, threshold 0.25 (exactly equal is not
        // above).
        {"threshold from background",
         {0.1f, 0.1f, 0.25f, 0.1f, 0.26f, 0.1f, 0.1f},
         10,
         0,
         2.5f,
         {0.4}},
        // Edges at 2, 4 and 7 with a gap of 5 bins: 4 is dropped and does not move the reference.
        {"gap drops early edge only", {0, 0, 1, 0, 1, 0, 0, 1, 0, 0}, 10, 0.5, 2.5f, {0.2, 0.7}},
        {"gap truncates toward zero", {0, 0, 1, 0, 1, 0, 0, 0}, 10, 0.29, 2.5f, {0.2, 0.4}},
        // Levels that are not numbers are never above the threshold and sort above every level.
        {"NaN levels", {std::nanf(""), 0, std::nanf(""), 0, 0.5f, 0}, 10, 0, 2.5f, {0.4}},
        {"NaN multiplier falls back to the floor",
         {0, 0, 0.03f, 0, 0, 0},
         10,
         0,
         std::nanf(""),
         {0.2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OnsetDetector::detect(c.rms, c.binsPerSecond, c.minGapSeconds, c.multiplier),
                  c.expected)
            << c.name;
    }
}

TEST(OnsetDetectorTest, DetectSurvivesGapsBeyondTheIntegerRange) {
    const std::vector<float> rms = {0, 1, 0, 1, 0, 1};
    EXPECT_EQ(OnsetDetector::detect(rms, 10, 1e300, 2.5f), std::vector<double>{0.1});
    EXPECT_EQ(OnsetDetector::detect(rms, 10, std::numeric_limits<double>::infinity(), 2.5f),
              std::vector<double>{0.1});
    EXPECT_EQ(OnsetDetector::detect(rms, 10, -1e300, 2.5f), (std::vector<double>{0.1, 0.3, 0.5}));
}

TEST(OnsetDetectorTest, SnapPicksTheEarliestListedOfEquallyNearOnsets) {
    const std::vector<double> onsets = {0.5, 1.5};
    EXPECT_EQ(OnsetDetector::snap(1.0, onsets, 0.6), 0.5);
    EXPECT_EQ(OnsetDetector::snap(1.0, onsets, 0.5), 1.0);  // distance must be strictly smaller
    EXPECT_EQ(OnsetDetector::snap(1.4, onsets, 0.25), 1.5);
    EXPECT_EQ(OnsetDetector::snap(1.0, {}, 10), 1.0);
}

TEST(OnsetDetectorTest, NearestOnsetHonoursTheGapStrictly) {
    const std::vector<double> onsets = {3.0, 1.0, 2.0};  // any order
    EXPECT_EQ(OnsetDetector::nearestOnsetBefore(2.5, onsets, 0.5),
              1.0);  // 2.0 lies exactly at the gap
    EXPECT_EQ(OnsetDetector::nearestOnsetBefore(2.51, onsets, 0.5), 2.0);
    EXPECT_EQ(OnsetDetector::nearestOnsetBefore(1.0, onsets, 0.0), std::nullopt);
    EXPECT_EQ(OnsetDetector::nearestOnsetAfter(1.5, onsets, 0.5), 3.0);
    EXPECT_EQ(OnsetDetector::nearestOnsetAfter(1.49, onsets, 0.5), 2.0);
    EXPECT_EQ(OnsetDetector::nearestOnsetAfter(3.0, onsets, 0.0), std::nullopt);
}

}  // namespace
}  // namespace korvel
