#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/playback/channel_meters.h"

namespace korvel::channel_meters_test {

using namespace korvel::playback;

TEST(ChannelMeters, MeasurementOfOneChannel) {
    const std::vector<float> silence(256, 0.0f);
    auto level = measureChannel(0, silence.data(), silence.size(), 1);
    EXPECT_NEAR(level.peakDB, -200, 1e-3);
    EXPECT_EQ(level.peak, 0);
    EXPECT_EQ(level.rms, 0);
    const std::vector<float> full = {1.0f, -1.0f, 1.0f, -1.0f};
    level = measureChannel(0, full.data(), full.size(), 1);
    EXPECT_NEAR(level.peakDB, 0, 1e-5);
    EXPECT_EQ(level.peak, 1);
    const std::vector<float> loud = {2.0f, 0.0f};
    level = measureChannel(0, loud.data(), loud.size(), 1);
    EXPECT_GT(level.peakDB, 0);
    EXPECT_EQ(level.peak, 1);
}

TEST(ChannelMeters, NonNumbersAreSilenceAndDoNotStickToTheMeter) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> broken = {nan, 0.1f, inf, -0.1f};
    auto level = measureChannel(0, broken.data(), broken.size(), 1);
    EXPECT_NEAR(level.peakDB, -20, 1e-4);
    EXPECT_TRUE(std::isfinite(level.rmsDB));

    ManualPlaybackScheduler scheduler;
    AudioLevelProvider meters(scheduler);
    const auto generation = meters.attach(1);
    meters.process(generation, broken.data(), 4, 1);
    const std::vector<float> quiet(64, 0.0f);
    for (int i = 0; i < 200; ++i) meters.process(generation, quiet.data(), 64, 1);
    meters.publishNow();
    ASSERT_EQ(meters.levels->channels.size(), 1u);
    EXPECT_LT(meters.levels->channels[0].peakDB, -150);  // fell back, not stuck
}

TEST(ChannelMeters, SmoothingStartsFromRestAndInterleavedChannelsSplit) {
    ManualPlaybackScheduler scheduler;
    AudioLevelProvider meters(scheduler);
    const auto generation = meters.attach(2);
    // Left at 0.1 (−20 dBFS), right silent.
    const std::vector<float> interleaved = {0.1f, 0.0f, -0.1f, 0.0f};
    meters.process(generation, interleaved.data(), 2, 2);
    scheduler.advance(1.0 / 60);
    const auto& levels = meters.levels.get();
    ASSERT_EQ(levels.channels.size(), 2u);
    EXPECT_NEAR(levels.channels[0].peakDB, -88, 1e-3);
    EXPECT_NEAR(levels.channels[0].peak, 0.1, 1e-6);
    EXPECT_EQ(levels.channels[1].peak, 0);
    EXPECT_EQ(levels.channelCount, 2);
    EXPECT_DOUBLE_EQ(levels.timestamp, 1.0 / 60);
}

TEST(ChannelMeters, ResultsOfAnEarlierClipAreDropped) {
    ManualPlaybackScheduler scheduler;
    AudioLevelProvider meters(scheduler);
    const auto first = meters.attach(1);
    const auto second = meters.attach(1);
    const std::vector<float> loud(32, 0.9f);
    meters.process(first, loud.data(), 32, 1);  // a buffer rendered for the old clip
    meters.publishNow();
    EXPECT_EQ(meters.levels->channels[0].peak, 0);
    meters.process(second, loud.data(), 32, 1);
    meters.publishNow();
    EXPECT_GT(meters.levels->channels[0].peak, 0);
    meters.detach();
    EXPECT_FALSE(meters.isActive.get());
    EXPECT_EQ(meters.levels.get(), AudioLevels{});
    EXPECT_EQ(meters.channelCount.get(), 0);
}

TEST(ChannelMeters, MoreChannelsThanDeclaredGrowTheMeters) {
    ManualPlaybackScheduler scheduler;
    AudioLevelProvider meters(scheduler);
    const auto generation = meters.attach(std::nullopt);
    const std::vector<float> three(30, 0.5f);
    meters.process(generation, three.data(), 10, 3);
    meters.publishNow();
    EXPECT_EQ(meters.levels->channels.size(), 3u);
    EXPECT_EQ(meters.levels->channelCount, 0);
}

TEST(ChannelMeters, ChannelNames) {
    struct Case {
        int64_t count, index;
        const char* name;
    };
    const Case cases[] = {{1, 3, "M"},   {2, 0, "L"},   {2, 5, "R"},   {6, 3, "LFE"},
                          {6, 6, "CH7"}, {8, 4, "Lss"}, {8, 7, "Rrs"}, {4, 0, "CH1"},
                          {0, 2, "CH3"}};
    for (const auto& c : cases) {
        AudioLevels levels;
        levels.channelCount = c.count;
        EXPECT_EQ(levels.channelName(c.index), c.name) << c.count << "/" << c.index;
    }
}

}  // namespace korvel::channel_meters_test
