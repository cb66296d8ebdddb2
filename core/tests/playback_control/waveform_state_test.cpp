#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/playback/waveform_state.h"
#include "playback_control/test_audio.h"
#include "support/scoped_temp_folder.h"

namespace korvel::waveform_state_test {

using namespace korvel::playback;

TEST(WaveformState, BinsOfTheMixAndOfEachChannel) {
    korvel::testing::ScopedTempFolder dir;
    // Channels that cancel: the mix is silent while each channel is not.
    std::vector<float> stereo;
    for (int i = 0; i < 1000; ++i) {
        const float v = 0.5f * std::sin(i * 0.1f);
        stereo.push_back(v);
        stereo.push_back(-v);
    }
    ASSERT_TRUE(playback_fakes::writeWav(dir.path() / "cancel.wav", 48000, 2, stereo));
    auto data = computeWaveform(dir.path() / "cancel.wav", 300);
    ASSERT_EQ(data.peaks.size(), 333u);  // 3 frames a bin
    EXPECT_DOUBLE_EQ(data.binsPerSecond, 16000);
    ASSERT_EQ(data.rmsPerChannel.size(), 2u);
    for (std::size_t bin = 1; bin < data.rms.size(); ++bin) {
        EXPECT_EQ(data.rms[bin], 0.0f);
        EXPECT_GT(data.peaks[bin], 0.0f);
        EXPECT_GT(data.rmsPerChannel[0][bin], 0.0f);
    }
    // A bin above full scale: peak capped at 1, RMS not.
    ASSERT_TRUE(playback_fakes::writeWav(dir.path() / "hot.wav", 48000, 1, std::vector<float>(100, 1.5f)));
    data = computeWaveform(dir.path() / "hot.wav", 800);
    ASSERT_EQ(data.peaks.size(), 100u);
    EXPECT_EQ(data.peaks[0], 1.0f);
    EXPECT_FLOAT_EQ(data.rms[0], 1.5f);
    EXPECT_TRUE(data.peaksPerChannel.empty());  // mono
    EXPECT_FLOAT_EQ(waveformDrawingScale(data), 0.95f);
    EXPECT_TRUE(computeWaveform(dir.path() / "missing.wav", 100).peaks.empty());
}

// Claps 0.1 s apart: the markers keep at least 0.3 s between them, so of ten claps the first,
// fourth, seventh and tenth are marked, each where its clap begins.
TEST(WaveformState, OnsetMarkersStandAtLeastAThirdOfASecondApart) {
    korvel::testing::ScopedTempFolder dir;
    constexpr int rate = 48000;
    std::vector<float> mono(2 * rate, 0.f);
    std::vector<double> claps;
    for (int k = 0; k < 10; ++k) {
        const int start = rate / 2 + k * rate / 10;
        claps.push_back(double(start) / rate);
        for (int i = 0; i < 240; ++i) mono[static_cast<std::size_t>(start + i)] = (i % 2 ? -0.5f : 0.5f);
    }
    ASSERT_TRUE(playback_fakes::writeWav(dir.path() / "claps.wav", rate, 1, mono));
    RunLoopExecutor executor(RunLoopExecutor::BackgroundWork::onLoop);
    WaveformState state;
    state.load(dir.path() / "claps.wav", 960, executor);  // 100 frames a bin
    executor.runUntilIdle();
    // The reference: a clap is marked when it comes at least 0.3 s after the last marked one.
    std::vector<double> expected;
    for (double clap : claps)
        if (expected.empty() || clap - expected.back() >= 0.3 - 1e-9) expected.push_back(clap);
    const std::vector<double>& markers = state.onsetMarkers.get();
    ASSERT_EQ(markers.size(), expected.size());
    for (std::size_t i = 0; i < markers.size(); ++i) EXPECT_NEAR(markers[i], expected[i], 1.0 / 480) << i;
}

TEST(WaveformState, AResultForAnEarlierFileIsDropped) {
    korvel::testing::ScopedTempFolder dir;
    ASSERT_TRUE(playback_fakes::writeWav(dir.path() / "a.wav", 48000, 1, std::vector<float>(4800, 0.5f)));
    ASSERT_TRUE(playback_fakes::writeWav(dir.path() / "b.wav", 48000, 1, std::vector<float>(4800, 0.25f)));
    RunLoopExecutor executor(RunLoopExecutor::BackgroundWork::onLoop);
    WaveformState state;
    state.load(dir.path() / "a.wav", 100, executor);
    state.load(dir.path() / "b.wav", 100, executor);
    executor.runUntilIdle();
    ASSERT_FALSE(state.peaks->empty());
    EXPECT_FLOAT_EQ(state.peaks.get()[0], 0.25f);
    EXPECT_FALSE(state.isLoading.get());
    state.load(dir.path() / "a.wav", 100, executor);
    state.reset();  // the clip changed meanwhile
    executor.runUntilIdle();
    EXPECT_TRUE(state.peaks->empty());
}

}  // namespace korvel::waveform_state_test
