#include "core/services/room_tone/quiet_ambient_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "smart_audio/smart_audio_fixtures.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

using testing::readChannels;
using testing::ScopedTempFolder;
using testing::writeChannels;

// Gaussian noise at an RMS level in dBFS, appended to `out`.
void appendNoise(std::vector<float>& out, double seconds, int rate, double dbfs, uint32_t seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> normal(0.0f, static_cast<float>(std::pow(10.0, dbfs / 20)));
    const auto count = static_cast<size_t>(std::lround(seconds * rate));
    for (size_t i = 0; i < count; ++i) out.push_back(normal(random));
}

struct Piece {
    double seconds;
    double dbfs;  // below −200: digital silence
};

std::vector<float> pieces(const std::vector<Piece>& list, int rate, uint32_t seed) {
    std::vector<float> out;
    for (const auto& piece : list) {
        if (piece.dbfs < -200) {
            out.resize(out.size() + static_cast<size_t>(std::lround(piece.seconds * rate)), 0.0f);
        } else {
            appendNoise(out, piece.seconds, rate, piece.dbfs, seed++);
        }
    }
    return out;
}

struct Span {
    int channel;
    int64_t start;
    int64_t end;
    friend bool operator==(const Span&, const Span&) = default;
};

std::vector<Span> spans(const std::vector<AtmoCandidate>& candidates) {
    std::vector<Span> out;
    for (const auto& c : candidates) out.push_back({c.channelIndex, c.startSample, c.endSample});
    return out;
}

TEST(QuietScanTest, FindsTheQuietSteadyStretchesTheRecordingHas) {
    ScopedTempFolder folder;
    const int rate = 48000;
    struct Case {
        const char* name;
        std::vector<std::vector<Piece>> channels;
        std::vector<Span> expected;
    };
    const std::vector<Case> cases = {
        {"three seconds at -70 inside loud material",
         {{{2, -20}, {3, -70}, {2, -20}}},
         {{0, 20 * 4800, 50 * 4800}}},
        {"2.4 seconds is too short", {{{2, -20}, {2.4, -70}, {2.6, -20}}}, {}},
        {"a noise floor above -60 dBFS is never quiet", {{{3, -30}, {6, -55}, {3, -30}}}, {}},
        // Quiet for under a tenth of the file: the ceiling alone decides what is quiet.
        {"a steady run at -74 in a long loud recording",
         {{{15, -20}, {1.5, -74}, {0.1, -74}, {1.5, -74}, {15, -20}}},
         {{0, 150 * 4800, 181 * 4800}}},
        {"one window at -66 breaks the same run's stability",
         {{{15, -20}, {1.5, -74}, {0.1, -66}, {1.5, -74}, {15, -20}}},
         {}},
        {"digital silence has a mean of zero",
         {{{2, -20}, {4, -999}, {2, -20}}},
         {}},
        {"channel 0 wins over a quieter channel 2",
         {{{2, -20}, {3, -70}, {2, -20}}, {{7, -20}}, {{2, -20}, {3, -80}, {2, -20}}},
         {{0, 20 * 4800, 50 * 4800}}},
        {"channel 0 loud: the quieter of channels 1 and 2",
         {{{7, -20}}, {{2, -20}, {3, -70}, {2, -20}}, {{2, -20}, {3, -75}, {2, -20}}},
         {{2, 20 * 4800, 50 * 4800}}},
    };
    uint32_t seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<float>> channels;
        for (const auto& list : c.channels) channels.push_back(pieces(list, rate, seed += 10));
        const auto file = folder / "scan.wav";
        ASSERT_TRUE(writeChannels(file, channels, rate));
        const auto found = QuietAmbientGenerator().scanQuietSegments(file);
        EXPECT_EQ(spans(found), c.expected);
        for (const auto& candidate : found) {
            EXPECT_EQ(candidate.url, file);
            EXPECT_EQ(candidate.sampleRate, rate);
            EXPECT_NEAR(candidate.rmsDBFS(), c.channels[static_cast<size_t>(candidate.channelIndex)][1].dbfs, 0.3);
            EXPECT_NEAR(candidate.durationSeconds(), 3.0, 0.11);
        }
    }
}

TEST(QuietScanTest, UnsteadyQuietNoiseIsDropped) {
    // Quiet noise whose level swings by 12 dB every 200 ms inside a long loud recording: every
    // window is under the ceiling, but they vary far more than a quarter of their mean.
    ScopedTempFolder folder;
    const int rate = 48000;
    std::vector<float> samples = pieces({{15, -20}}, rate, 3);
    for (int k = 0; k < 20; ++k) appendNoise(samples, 0.2, rate, k % 2 ? -70 : -82, 100 + k);
    appendNoise(samples, 15, rate, -20, 7);
    ASSERT_TRUE(writeChannels(folder / "unsteady.wav", {samples}, rate));
    EXPECT_TRUE(QuietAmbientGenerator().scanQuietSegments(folder / "unsteady.wav").empty());
}

TEST(QuietScanTest, SoxRecordingWithBurstsAndQuietStretches) {
    if (!testing::haveTool("sox")) GTEST_SKIP() << "sox missing";
    ScopedTempFolder folder;
    // Tone bursts (speech stand-ins) between quiet noise stretches, at 44.1 kHz on two
    // channels: 4 s and 3 s of quiet noise are long enough, 2 s is not.
    const std::vector<std::string> parts = {
        "synth 1.5 sine 300 vol 0.3", "synth 4 whitenoise vol 0.0004",
        "synth 1 sine 500 vol 0.3",   "synth 2 whitenoise vol 0.0004",
        "synth 1 sine 700 vol 0.3",   "synth 3 whitenoise vol 0.0004",
        "synth 1 sine 400 vol 0.3"};
    std::string list;
    for (size_t i = 0; i < parts.size(); ++i) {
        const auto part = folder / ("p" + std::to_string(i) + ".wav");
        ASSERT_TRUE(testing::runSox("-n -r 44100 -c 2 -b 32 -e floating-point " +
                                    testing::quotedPath(part) + " " + parts[i]));
        list += testing::quotedPath(part) + " ";
    }
    const auto file = folder / "day.wav";
    ASSERT_TRUE(testing::runSox(list + testing::quotedPath(file)));
    const auto found = QuietAmbientGenerator().scanCandidates({folder / "missing.wav", file});
    // Windows of 4410 frames; the five-second chunks hold 50 whole windows each.
    EXPECT_EQ(spans(found), (std::vector<Span>{{0, 15 * 4410, 55 * 4410}, {0, 95 * 4410, 125 * 4410}}));
    // The level is the mean of the window levels: for steady noise, the stretch's own RMS.
    const auto channels = readChannels(file);
    for (const auto& c : found) {
        double sum = 0;
        for (int64_t i = c.startSample; i < c.endSample; ++i) sum += channels[0][i] * channels[0][i];
        EXPECT_NEAR(c.rmsDBFS(), 10 * std::log10(sum / double(c.endSample - c.startSample)), 0.1);
    }
}

AtmoCandidate candidate(double seconds, float rms, double rate = 48000) {
    return {Uuid::random(), "x.wav", 0, 0, static_cast<int64_t>(seconds * rate), rate, rms};
}

TEST(PickSegmentsTest, LongestFirstQuieterOnTiesUpToTheTargetAndTheCap) {
    const QuietAmbientGenerator generator;
    const auto a = candidate(10, 0.0005f), b = candidate(10, 0.0003f), c = candidate(8, 0.0001f);
    EXPECT_EQ(generator.pickBestSegments({a, b, c}, 15), (std::vector<AtmoCandidate>{b, a}));
    EXPECT_EQ(generator.pickBestSegments({a, b, c}, 25), (std::vector<AtmoCandidate>{b, a, c}));
    EXPECT_TRUE(generator.pickBestSegments({a, b, c}, 0).empty());
    std::vector<AtmoCandidate> many;
    for (int i = 0; i < 50; ++i) many.push_back(candidate(3, 0.0002f));
    const auto taken = generator.pickBestSegments(many, 600);
    ASSERT_EQ(taken.size(), 40u);
    EXPECT_EQ(taken.front(), many.front());  // equal candidates keep their order
    EXPECT_EQ(taken.back(), many[39]);
}

std::vector<float> sine(double seconds, int rate, double hz, float amplitude = 0.01f) {
    std::vector<float> out(static_cast<size_t>(std::lround(seconds * rate)));
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / rate));
    }
    return out;
}

// The whole-segment reference of the stitch: crossfade lengths given per joint.
std::vector<float> referenceStitch(const std::vector<std::vector<float>>& segments,
                                   const std::vector<size_t>& fades) {
    std::vector<float> out = segments[0];
    for (size_t s = 1; s < segments.size(); ++s) {
        const size_t n = fades[s - 1];
        const size_t base = out.size() - n;
        for (size_t k = 0; k < n; ++k) {
            const float t = (static_cast<float>(k) / static_cast<float>(n)) * (std::numbers::pi_v<float> / 2);
            out[base + k] = out[base + k] * std::cos(t) + segments[s][k] * std::sin(t);
        }
        out.insert(out.end(), segments[s].begin() + static_cast<std::ptrdiff_t>(n), segments[s].end());
    }
    return out;
}

void expectSamplesNear(const std::vector<float>& actual, const std::vector<float>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        ASSERT_NEAR(actual[i], expected[i], 1e-6) << "sample " << i;
    }
}

TEST(StitchTest, EqualPowerCrossfadesAndShortSegmentsHoldTheirFades) {
    ScopedTempFolder folder;
    const int rate = 48000;
    // Segments are taken from inside files, after one second of other material.
    const std::vector<std::vector<float>> parts = {sine(3, rate, 200), sine(0.3, rate, 300),
                                                   sine(3, rate, 450)};
    std::vector<AtmoCandidate> segments;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::vector<float> file = sine(1, rate, 50, 0.5f);
        file.insert(file.end(), parts[i].begin(), parts[i].end());
        const auto path = folder / ("seg" + std::to_string(i) + ".wav");
        ASSERT_TRUE(writeChannels(path, {sine(file.size() / double(rate), rate, 60, 0.5f), file}, rate));
        segments.push_back({Uuid::random(), path, 1, rate, rate + static_cast<int64_t>(parts[i].size()),
                            double(rate), 0.007f});
    }
    const QuietAmbientGenerator generator;
    // Two long segments: 6 − 0.25 s.
    const auto two = folder / "two.wav";
    EXPECT_DOUBLE_EQ(generator.stitch({segments[0], segments[2]}, two), 5.75);
    double outRate = 0;
    auto written = readChannels(two, &outRate);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(outRate, rate);
    expectSamplesNear(written[0], referenceStitch({parts[0], parts[2]}, {12000}));
    EXPECT_EQ(audioFileInfo(two)->frameCount, 276000);

    // A 0.3 s segment between them gives half of itself to each neighbour's fade.
    const auto three = folder / "three.wav";
    EXPECT_DOUBLE_EQ(generator.stitch(segments, three), 6.3 - 0.3);
    written = readChannels(three);
    expectSamplesNear(written[0], referenceStitch(parts, {7200, 7200}));
}

// Frequency by counting rising zero crossings over the samples.
double measuredHz(const std::vector<float>& samples, int rate) {
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) crossings += samples[i - 1] < 0 && samples[i] >= 0;
    return crossings * double(rate) / double(samples.size());
}

TEST(StitchTest, SegmentsOfAnotherRateAreResampledToTheFirstSegmentsRate) {
    ScopedTempFolder folder;
    ASSERT_TRUE(writeChannels(folder / "a.wav", {sine(3, 48000, 1000)}, 48000));
    ASSERT_TRUE(writeChannels(folder / "b.wav", {sine(3, 44100, 1000)}, 44100));
    const AtmoCandidate first{Uuid::random(), folder / "a.wav", 0, 0, 144000, 48000, 0.007f};
    const AtmoCandidate second{Uuid::random(), folder / "b.wav", 0, 0, 132300, 44100, 0.007f};
    const auto out = folder / "mixed.wav";
    const double seconds = QuietAmbientGenerator().stitch({first, second}, out);
    EXPECT_NEAR(seconds, 5.75, 0.002);
    double outRate = 0;
    const auto written = readChannels(out, &outRate);
    EXPECT_EQ(outRate, 48000);
    // The second segment still sounds at 1 kHz (sample for sample it would be 1088 Hz).
    const std::vector<float> secondPart(written[0].begin() + 48000 * 3, written[0].end() - 4800);
    EXPECT_NEAR(measuredHz(secondPart, 48000), 1000, 5);
}

TEST(StitchTest, BuildNamesCreatesFoldersAndFailsWithoutSegments) {
    ScopedTempFolder folder;
    testing::ScopedEnvironment tmp("TMPDIR", folder.path().c_str());
    ASSERT_TRUE(writeChannels(folder / "a.wav", {sine(3, 48000, 200)}, 48000));
    const AtmoCandidate c{Uuid::random(), folder / "a.wav", 0, 0, 144000, 48000, 0.007f};
    const QuietAmbientGenerator generator;

    const auto nested = folder / "out" / "day 1";
    const auto result = generator.stitchCandidates({c}, 60, "4:A", nested, "effects.atmosphere");
    EXPECT_EQ(result, (AtmoResult{nested / "4-A=Atmo.wav", "4:A", 3.0, "effects.atmosphere"}));
    EXPECT_TRUE(std::filesystem::exists(result.audioURL));

    const auto inTemp = generator.stitchCandidates({c}, 60, "12/3", std::nullopt, "dialogue");
    EXPECT_EQ(inTemp.audioURL, folder.path() / "12-3=Atmo.wav");

    for (double target : {60.0, 0.0}) {
        const std::vector<AtmoCandidate> given = target > 0 ? std::vector<AtmoCandidate>{} : std::vector{c};
        try {
            generator.stitchCandidates(given, target, "9", nested, "r");
            ADD_FAILURE() << "no failure for target " << target;
        } catch (const QuietAtmoError& error) {
            EXPECT_EQ(error.code(), QuietAtmoError::Code::noQuietSegmentsFound);
        }
    }
    EXPECT_THROW(generator.generate({folder / "missing.wav"}, 60, "9", nested, "r"), QuietAtmoError);
    const AtmoCandidate gone{Uuid::random(), folder / "gone.wav", 0, 0, 144000, 48000, 0.007f};
    EXPECT_THROW(generator.stitch({gone}, folder / "x.wav"), std::runtime_error);
    EXPECT_STREQ(QuietAtmoError(QuietAtmoError::Code::bufferAllocationFailed).what(),
                 "Could not allocate audio buffer for atmo output.");
}

TEST(StitchTest, GenerateReachesTheTargetFromTheLongestStretches) {
    ScopedTempFolder folder;
    const int rate = 48000;
    const auto samples = pieces({{2, -20}, {4, -70}, {1, -20}, {3, -68}, {1, -20}, {5, -72}, {2, -20}}, rate, 40);
    ASSERT_TRUE(writeChannels(folder / "take.wav", {samples}, rate));
    const auto result = QuietAmbientGenerator().generate({folder / "take.wav"}, 8, "7", folder.path(), "effects.atmosphere");
    // 5 s + 4 s reach 8 s: one crossfade of 0.25 s.
    EXPECT_DOUBLE_EQ(result.durationSeconds, 8.75);
    EXPECT_EQ(result.audioURL, folder / "7=Atmo.wav");
    const auto info = audioFileInfo(result.audioURL);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->channelCount, 1);
    EXPECT_EQ(info->frameCount, 420000);
}

TEST(SanitizeTest, SceneNamesBecomeSafeFileNameComponents) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"12/3", "12-3"}, {"4:A", "4-A"},   {".hidden", "hidden"}, {"..", "-"},
        {"", "Unscened"}, {" \t ", "Unscened"}, {"a\\b", "a-b"},    {"x..y...z", "x-y-.z"},
        {std::string("a\0b", 3), "a-b"},     {"  12A \n", "12A \n"}, {"...a", "-.a"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(QuietAmbientGenerator::sanitizeFilenameComponent(in), out) << in;
    }
}

}  // namespace
}  // namespace korvel
