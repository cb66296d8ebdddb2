#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <sstream>

#include "core/audio/dsp.h"
#include "core/controllers/quitting.h"
#include "core/services/smart_audio/mixdown_renderer.h"
#include "core/services/smart_audio/voice_isolation_processor.h"
#include "smart_audio_fixtures.h"
#include "support/failing_writes.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using testing::ScopedTempFolder;

constexpr int kRate = 48000;

std::vector<float> tone(double seconds, double frequency, float amplitude, int rate = kRate) {
    std::vector<float> out(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = amplitude * static_cast<float>(std::sin(2 * M_PI * frequency * i / rate));
    }
    return out;
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

double rms(const std::vector<float>& x, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

BlockDecision block(double start, double end, int64_t track, double gain) {
    return {start, end, track, std::nullopt, BlockKind::lav, gain, 0, ""};
}

TEST(MixdownRendererTest, BlocksPlayTheirTrackAtTheirGainWithSmoothstepCrossFades) {
    ScopedTempFolder folder;
    const auto t1 = tone(4, 300, 0.3f), t2 = tone(4, 700, 0.6f), t3 = tone(4, 900, 0.9f);
    ASSERT_TRUE(testing::writeChannels(folder / "take.wav", {t1, t2, t3}, kRate));
    const SmartAudioMixdownRenderer renderer(folder / "mixdowns");
    EXPECT_FALSE(renderer.render(folder / "take.wav", {}, 0.25));
    EXPECT_FALSE(fs::exists(folder / "mixdowns"));

    const std::vector<BlockDecision> blocks{block(0, 2, 1, 1.0), block(2, 4, 2, 0.5)};
    const auto result = renderer.render(folder / "take.wav", blocks, 0.25);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->sampleRate, kRate);
    EXPECT_DOUBLE_EQ(result->durationSeconds, 4.0);
    EXPECT_EQ(result->url.filename().string().rfind("mixdown_", 0), 0u);
    const auto out = testing::readChannels(result->url);
    ASSERT_EQ(out.size(), 2u);
    for (size_t i = 0; i < out[0].size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double g1 = 1, g2 = 0;
        if (t >= 2.125) {
            g1 = 0, g2 = 0.5;
        } else if (t >= 1.875) {
            const double u = (t - 1.875) / 0.25, s = u * u * (3 - 2 * u);
            g1 = 1 - s, g2 = 0.5 * s;
        }
        const float expected = SmartAudioMixdownRenderer::softClip(t1[i] * static_cast<float>(g1) +
                                                                   t2[i] * static_cast<float>(g2));
        ASSERT_NEAR(out[0][i], expected, 1e-6) << "at " << t;
        ASSERT_EQ(out[0][i], out[1][i]);
    }

    // Asked again in the same run: the same file, not written again.
    const auto written = fs::last_write_time(result->url);
    EXPECT_EQ(renderer.render(folder / "take.wav", blocks, 0.25), result);
    EXPECT_EQ(fs::last_write_time(result->url), written);
    // Deterministic: another renderer writes the same bytes.
    const auto other =
        SmartAudioMixdownRenderer(folder / "other").render(folder / "take.wav", blocks, 0.25);
    EXPECT_EQ(bytesOf(other->url), bytesOf(result->url));
    // A hard switch with ramp 0, and a track beyond the file is silence.
    const auto silent = renderer.render(folder / "take.wav", {block(0, 4, 7, 1.0)}, 0);
    const auto silence = testing::readChannels(silent->url);
    for (float s : silence[0]) ASSERT_EQ(s, 0.0f);
    for (const auto& entry : fs::directory_iterator(folder / "mixdowns")) {
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos);
    }
}

TEST(AudioFileWriterTest, ATargetAppearsOnlyWhenCommittedAndIsPlainWaveWhenSmall) {
    ScopedTempFolder folder;
    {
        auto writer = AudioFileWriter::create(folder / "abandoned.wav", kRate, 2);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->write(std::vector<float>(2000, 0.25f)));
    }  // dropped half-way: neither the target nor the temporary file remains
    EXPECT_TRUE(fs::is_empty(folder.path()));

    auto writer = AudioFileWriter::create(folder / "done.wav", kRate, 2);
    ASSERT_TRUE(writer->write(std::vector<float>(2000, 0.25f)));
    EXPECT_FALSE(fs::exists(folder / "done.wav"));
    ASSERT_TRUE(writer->commit());
    EXPECT_EQ(bytesOf(folder / "done.wav").substr(0, 4), "RIFF");
    const auto info = audioFileInfo(folder / "done.wav");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->frameCount, 1000);
    EXPECT_EQ(info->channelCount, 2);
    EXPECT_FALSE(AudioFileWriter::create(folder / "no-such-folder" / "x.wav", kRate, 1));
}

// A disk that refuses the header, the samples or the header's final form: the writer says why in
// the system's words, and the file it was to replace stays whole with nothing left beside it.
TEST(AudioFileWriterTest, AWriteTheDiskRefusesSaysWhyAndKeepsTheOldFile) {
    struct Case {
        uint64_t nth;
        int error;
        bool lasting;
        const char* reason;
    };
    for (const Case& c : {Case{1, ENOSPC, true, "No space left on device"}, Case{2, EIO, false, "Input/output error"},
                          Case{3, EDQUOT, false, "Disk quota exceeded"}}) {
        SCOPED_TRACE(c.reason);
        ScopedTempFolder folder;
        const fs::path target = folder / "14=Atmo.wav";
        std::ofstream(target) << "the room tone of yesterday";
        std::string problem;
        {
            const testing::FailingWrites refused(c.nth, c.error, c.lasting);
            auto writer = AudioFileWriter::create(target, kRate, 1, &problem);
            if (writer) {
                EXPECT_FALSE(writer->write(std::vector<float>(4800, 0.25f)) && writer->commit());
                problem = writer->problem();
            }
        }
        EXPECT_EQ(problem, c.reason);
        EXPECT_EQ(bytesOf(target), "the room tone of yesterday");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    }
}

TEST(MixdownRendererTest, SoftClipIsContinuousAndTheIdentityBelowTheKnee) {
    EXPECT_EQ(SmartAudioMixdownRenderer::softClip(0.69f), 0.69f);
    EXPECT_EQ(SmartAudioMixdownRenderer::softClip(-0.5f), -0.5f);
    EXPECT_FLOAT_EQ(SmartAudioMixdownRenderer::softClip(0.7f), 0.7f);
    float previous = 0;
    for (float x = 0; x < 4; x += 0.001f) {
        const float y = SmartAudioMixdownRenderer::softClip(x);
        ASSERT_GE(y, previous);
        ASSERT_LT(y - previous, 0.0011f);  // no jump anywhere
        ASSERT_LE(y, 1.0f);
        ASSERT_EQ(SmartAudioMixdownRenderer::softClip(-x), -y);
        previous = y;
    }
}

TEST(MixdownRendererTest, SoloCopiesOneTrackToBothChannels) {
    ScopedTempFolder folder;
    const auto t1 = tone(1, 300, 0.3f), t2 = tone(1, 700, 0.95f);
    ASSERT_TRUE(testing::writeChannels(folder / "take.wav", {t1, t2}, kRate));
    const SmartAudioMixdownRenderer renderer(folder / "mixdowns");
    EXPECT_FALSE(renderer.renderSolo(folder / "take.wav", 3));
    EXPECT_FALSE(renderer.renderSolo(folder / "take.wav", 0));
    EXPECT_FALSE(renderer.renderSolo(folder / "missing.wav", 1));
    const auto solo = renderer.renderSolo(folder / "take.wav", 2);
    ASSERT_TRUE(solo);
    EXPECT_EQ(solo->url.filename().string().rfind("solo_ch2_", 0), 0u);
    const auto out = testing::readChannels(solo->url);
    EXPECT_EQ(out[0], t2);  // unchanged, no clipping
    EXPECT_EQ(out[1], t2);
    // A mono source whose blocks name track 2 renders silence.
    ASSERT_TRUE(testing::writeChannels(folder / "mono.wav", {t1}, kRate));
    const auto mute = renderer.render(folder / "mono.wav", {block(0, 1, 2, 1.0)}, 0.25);
    const auto muted = testing::readChannels(mute->url);
    for (float s : muted[0]) ASSERT_EQ(s, 0.0f);
}

TEST(DspTest, FiltersHaveTheirDesignedResponse) {
    auto gainAt = [](Biquad::Coefficients c, double frequency) {
        Biquad filter(c);
        const auto x = tone(1, frequency, 0.5f);
        std::vector<float> y;
        for (float s : x) y.push_back(static_cast<float>(filter.process(s)));
        return 20 * std::log10(rms(y, x.size() / 2, x.size()) / rms(x, x.size() / 2, x.size()));
    };
    EXPECT_NEAR(gainAt(Biquad::highPass(96, kRate), 96), -3.01, 0.05);
    EXPECT_NEAR(gainAt(Biquad::highPass(96, kRate), 2000), 0.0, 0.01);
    EXPECT_LT(gainAt(Biquad::highPass(180, kRate), 40), -20);
    EXPECT_NEAR(gainAt(Biquad::highShelf(3000, 3, kRate), 15000), 3.0, 0.1);
    EXPECT_NEAR(gainAt(Biquad::highShelf(3000, 3, kRate), 200), 0.0, 0.05);
}

TEST(DspTest, LimiterHoldsTheCeilingWithoutLatencyAndLeavesQuietAudioAlone) {
    std::vector<double> input;
    for (int i = 0; i < kRate; ++i) input.push_back(i > 20000 && i < 20100 ? 1.8 : 0.4);
    LookaheadLimiter limiter(0.012, 0.024, 0, 1.0, kRate);
    std::vector<double> out;
    for (double x : input) {
        double y = 0;
        if (limiter.process(x, y)) out.push_back(y);
    }
    limiter.drain(out);
    ASSERT_EQ(out.size(), input.size());
    for (size_t i = 0; i < out.size(); ++i) ASSERT_LE(std::abs(out[i]), 1.0 + 1e-12) << i;
    EXPECT_EQ(out[100], 0.4);            // before the peak: untouched and aligned
    EXPECT_NEAR(out[20050], 1.0, 1e-9);  // the peak sits at the ceiling
    EXPECT_NEAR(out.back(), 0.4, 1e-6);  // recovered after the decay
    Compressor compressor({-24, 4, 0.005, 0.05, 0}, kRate);
    EXPECT_EQ(compressor.ratio(), 6.0);
}

struct PreviewTest : ::testing::Test {
    ScopedTempFolder folder;
    VoiceIsolationProcessor processor{folder / "VoiceIsolation"};
};

TEST_F(PreviewTest, ParametersFollowTheSettings) {
    using P = VoiceIsolationProcessor;
    const auto drama = P::parameters({0.4, 0.25, 0.25, 0});
    EXPECT_DOUBLE_EQ(drama.highPassHz, 96);
    EXPECT_NEAR(drama.shelfGainDB, 1.2, 1e-12);
    EXPECT_DOUBLE_EQ(drama.thresholdDB, -15);
    EXPECT_NEAR(drama.headRoomDB, 8.42, 0.005);
    EXPECT_DOUBLE_EQ(drama.makeUpGainDB, 1.5);
    EXPECT_NEAR(drama.attackSeconds, 0.00875, 1e-12);
    EXPECT_NEAR(drama.releaseSeconds, 0.1625, 1e-12);
    EXPECT_DOUBLE_EQ(P::parameters({1.5, 0, 0, 0}).highPassHz, 180);
    EXPECT_NEAR(P::parameters({0, 0, 0, 6}).outputGain, 1.995, 0.001);
    EXPECT_TRUE((P::Settings{0, 0, 0, 0}).isBypass());
    EXPECT_TRUE((P::Settings{0.001, 0, 0.0005, 0.009}).isBypass());
    EXPECT_FALSE((P::Settings{0, 0, 0, 0.02}).isBypass());
}

TEST_F(PreviewTest, BypassAnswersTheInputAndGainOnlyScalesIt) {
    const auto input = tone(2, 1000, 0.03f);
    ASSERT_TRUE(testing::writeChannels(folder / "take.wav", {input}, kRate));
    const auto bypass = processor.process(folder / "take.wav", {0, 0, 0, 0});
    ASSERT_TRUE(bypass);
    EXPECT_EQ(bypass->url, folder / "take.wav");
    EXPECT_DOUBLE_EQ(bypass->durationSeconds, 2.0);

    const auto lifted = processor.process(folder / "take.wav", {0, 0, 0, 0.02});
    ASSERT_TRUE(lifted);
    EXPECT_NE(lifted->url, folder / "take.wav");
    const auto out = testing::readChannels(lifted->url)[0];
    ASSERT_EQ(out.size(), input.size());
    EXPECT_NEAR(rms(out, kRate / 2, out.size()) / rms(input, kRate / 2, input.size()),
                std::pow(10.0, 0.02 / 20), 0.001);
}

TEST_F(PreviewTest, StereoInputsRenderAMonoAverageOnceAndDeterministically) {
    const auto left = tone(1.5, 440, 0.5f), right = tone(1.5, 440, 0.1f);
    ASSERT_TRUE(testing::writeChannels(folder / "take.wav", {left, right}, kRate));
    const VoiceIsolationProcessor::Settings drama{0.4, 0.25, 0.25, 0};
    ::testing::internal::CaptureStdout();
    const auto first = processor.process(folder / "take.wav", drama);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(first);
    EXPECT_EQ(printed.rfind("[VoiceIso] rendered 72000 frames \xE2\x86\x92 vi_", 0), 0u);
    const auto out = testing::readChannels(first->url);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].size(), left.size());
    for (float s : out[0]) ASSERT_LE(std::abs(s), 1.0f);
    // The compressor pulls the −9 dBFS average down towards its threshold, the make-up lifts it.
    const double level = 20 * std::log10(rms(out[0], kRate / 2, out[0].size()));
    EXPECT_LT(level, -12.0 + 0.5);
    EXPECT_GT(level, -18.0);

    const auto written = fs::last_write_time(first->url);
    EXPECT_EQ(processor.process(folder / "take.wav", drama), first);
    EXPECT_EQ(fs::last_write_time(first->url), written);
    const auto again =
        VoiceIsolationProcessor(folder / "elsewhere").process(folder / "take.wav", drama);
    EXPECT_EQ(bytesOf(again->url), bytesOf(first->url));

    // Two recorders' files of the same name are two previews.
    fs::create_directories(folder / "B");
    ASSERT_TRUE(testing::writeChannels(folder / "B" / "take.wav", {right, right}, kRate));
    fs::last_write_time(folder / "B" / "take.wav", fs::last_write_time(folder / "take.wav"));
    const auto otherRecorder = processor.process(folder / "B" / "take.wav", drama);
    ASSERT_TRUE(otherRecorder);
    EXPECT_NE(otherRecorder->url, first->url);
}

// Once the application ends with everything the user made written, a preview still being
// rendered stops and leaves no part of itself behind, neither under its name nor half-written.
TEST_F(PreviewTest, APreviewStillRenderingAsTheApplicationEndsStopsAndKeepsNothing) {
    ASSERT_TRUE(testing::writeChannels(folder / "take.wav", {tone(2, 440, 0.3f)}, kRate));
    const VoiceIsolationProcessor::Settings drama{0.4, 0.25, 0.25, 0};
    struct Ending {
        Ending() { quitting::begin(); }
        ~Ending() { quitting::reset(); }
    };
    {
        const Ending ending;
        EXPECT_FALSE(processor.process(folder / "take.wav", drama));
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().rfind("vi_", 0), std::string::npos) << entry.path();
    // A later start renders it in full.
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(processor.process(folder / "take.wav", drama));
    ::testing::internal::GetCapturedStdout();
}

TEST_F(PreviewTest, UnreadableInputsAnswerNothingAndSaySo) {
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(processor.process(folder / "missing.wav", {0.5, 0.5, 0.5, 0}));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[VoiceIso] open failed: missing.wav\n");
    EXPECT_FALSE(processor.process(folder / "missing.wav", {0, 0, 0, 0}));
}

}  // namespace
}  // namespace korvel
