#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <vector>

#include "core/services/detection/audio_transient_search.h"
#include "core/services/detection/slate_detector.h"
#include "scratch_files.h"

namespace korvel {
namespace {

using testing::ScratchDirectory;
using testing::writeFloatWav;

// A mono recording of `seconds`, silent or carrying a quiet steady tone, with clicks added.
struct Recording {
    int sampleRate = 48000;
    int channels = 1;
    std::vector<float> samples;

    Recording(int rate, double seconds, float toneLevel = 0.0f, int channelCount = 1)
        : sampleRate(rate), channels(channelCount) {
        const auto frames = static_cast<size_t>(std::lround(seconds * rate));
        samples.resize(frames * static_cast<size_t>(channels));
        for (size_t f = 0; f < frames; ++f) {
            const auto tone =
                static_cast<float>(toneLevel * std::sin(2 * std::numbers::pi * 440.0 * f / rate));
            for (int c = 0; c < channels; ++c) samples[f * channels + c] = tone;
        }
    }
    Recording& click(size_t frame, float level, int channel = 0) {
        samples[frame * channels + channel] = level;
        return *this;
    }
    Recording& fill(size_t fromFrame, size_t toFrame, float level) {
        for (size_t f = fromFrame; f < toFrame; ++f) samples[f * channels] = level;
        return *this;
    }
    std::filesystem::path write(const ScratchDirectory& dir, const std::string& name) const {
        const auto path = dir.file(name);
        EXPECT_TRUE(writeFloatWav(path, sampleRate, channels, samples));
        return path;
    }
};

class ClapDetectionTest : public ::testing::Test {
  protected:
    ScratchDirectory dir;
    SlateDetector detector;
};

TEST_F(ClapDetectionTest, FindsAClickAtTheStartOfItsTenMillisecondBlock) {
    struct Case {
        const char* name;
        int rate;
        double seconds;
        size_t clickFrame;
        double expected;
    };
    const std::vector<Case> cases = {
        // Frames 96,000 to 96,479 form the block that starts at 2.0 s.
        {"48 kHz, click late in its block", 48000, 31, 96479, 2.0},
        {"48 kHz, click at a block start", 48000, 31, 96480, 2.01},
        {"44.1 kHz uses blocks of 441 frames", 44100, 12, 441 * 10 + 440, 0.1},
    };
    for (const auto& c : cases) {
        const auto path =
            Recording(c.rate, c.seconds, 0.001f).click(c.clickFrame, 0.9f).write(dir, "click.wav");
        const auto found = detector.detectClapPoint(path);
        ASSERT_TRUE(found.has_value()) << c.name;
        EXPECT_NEAR(*found, c.expected, 1e-9) << c.name;
    }
}

TEST_F(ClapDetectionTest, FindsAClickOnAnyChannel) {
    const auto path =
        Recording(48000, 6, 0.0f, 4).click(48000 * 3 + 7, -0.7f, 2).write(dir, "poly.wav");
    EXPECT_EQ(detector.detectClapPoint(path), 3.0);
}

TEST_F(ClapDetectionTest, FallsBackToTheTailCountedFromTheStartOfTheFile) {
    // A steady tone has no transient in the head; the click at 85 s lies in the last 30 seconds.
    const auto path =
        Recording(48000, 100, 0.05f).click(48000 * 85 + 100, 0.9f).write(dir, "long.wav");
    EXPECT_EQ(findAudioTransient(path, AudioSearchEnd::head), std::nullopt);
    EXPECT_EQ(detector.detectClapPoint(path), 85.0);
}

TEST_F(ClapDetectionTest, YieldsNothingWithoutAClearTransient) {
    EXPECT_EQ(detector.detectClapPoint(Recording(48000, 40).write(dir, "silent.wav")),
              std::nullopt);
    EXPECT_EQ(detector.detectClapPoint(Recording(48000, 10, 0.3f).write(dir, "tone.wav")),
              std::nullopt);
    EXPECT_EQ(detector.detectClapPoint(dir.file("missing.wav")), std::nullopt);
    std::ofstream(dir.file("text.wav")) << "not audio at all";
    EXPECT_EQ(detector.detectClapPoint(dir.file("text.wav")), std::nullopt);
}

TEST_F(ClapDetectionTest, HeadSearchRequiresAPeakStrictlyFiveTimesTheReference) {
    // The last five seconds of a ten-second window hold a steady 0.1: the reference level.
    auto recording = Recording(48000, 10).fill(48000 * 5, 48000 * 10, 0.1f);
    EXPECT_EQ(findAudioTransient(recording.click(48000, 0.5f).write(dir, "equal.wav"),
                                 AudioSearchEnd::head),
              std::nullopt);
    EXPECT_EQ(findAudioTransient(recording.click(48000, 0.51f).write(dir, "above.wav"),
                                 AudioSearchEnd::head),
              1.0);
}

TEST_F(ClapDetectionTest, KeepsTheEarliestOfEqualPeaksAndIgnoresThePartialLastBlock) {
    const auto equal =
        Recording(48000, 3).click(48000 + 5, 0.8f).click(96000 + 5, 0.8f).write(dir, "twice.wav");
    EXPECT_EQ(findAudioTransient(equal, AudioSearchEnd::head), 1.0);
    // 100 frames after the last whole block are never searched.
    const auto partial =
        Recording(48000, 1.0 + 100.0 / 48000).click(48000 + 50, 0.9f).write(dir, "partial.wav");
    EXPECT_EQ(findAudioTransient(partial, AudioSearchEnd::head), std::nullopt);
}

TEST_F(ClapDetectionTest, ShortFilesUseTheWholeWindowAsReferenceInBothSearches) {
    // Two seconds of steady 0.1 with a single 0.45 peak: the mean is about 0.1, so no search
    // accepts it; 0.6 passes in both.
    auto recording = Recording(48000, 2).fill(0, 96000, 0.1f);
    const auto low = recording.click(30000, 0.45f).write(dir, "low.wav");
    EXPECT_EQ(findAudioTransient(low, AudioSearchEnd::head), std::nullopt);
    EXPECT_EQ(findAudioTransient(low, AudioSearchEnd::tail), std::nullopt);
    const auto high = recording.click(30000, 0.6f).write(dir, "high.wav");
    // Frame 30,000 lies in the block that starts at frame 29,760.
    EXPECT_EQ(findAudioTransient(high, AudioSearchEnd::head), 0.62);
    EXPECT_EQ(findAudioTransient(high, AudioSearchEnd::tail), 0.62);
}

TEST_F(ClapDetectionTest, RatesBelowOneHundredHertzAreNotSearched) {
    const auto path = Recording(50, 10).click(100, 0.9f).write(dir, "slow.wav");
    EXPECT_EQ(detector.detectClapPoint(path), std::nullopt);
}

}  // namespace
}  // namespace korvel
