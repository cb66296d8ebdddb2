#include "core/utilities/timecode_utils.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace korvel {
namespace {

using namespace TimecodeUtils;

TEST(TimecodeUtilsTest, FrameRateFromFramesPerSecond) {
    const std::pair<double, TimecodeRate> cases[] = {
        {23.976, TimecodeRate::fps23_976},
        {23.98, TimecodeRate::fps23_976},
        {24.0, TimecodeRate::fps24},
        {24.005, TimecodeRate::fps24},
        {24.98, TimecodeRate::fps25},
        {25.0, TimecodeRate::fps25},
        {29.97, TimecodeRate::fps29_97DF},
        {30, TimecodeRate::fps30},
        {47.952, TimecodeRate::fps48},
        {50, TimecodeRate::fps50},
        {59.94, TimecodeRate::fps59_94DF},
        {60, TimecodeRate::fps60},
        {0, TimecodeRate::fps24},
        {100, TimecodeRate::fps24},
        {119.88, TimecodeRate::fps24},
        {120, TimecodeRate::fps24},
        {std::numeric_limits<double>::infinity(), TimecodeRate::fps24},
    };
    for (const auto& [fps, rate] : cases) {
        EXPECT_EQ(frameRate(fps), rate) << fps;
    }
    EXPECT_FALSE(frameRateIfDefined(std::numeric_limits<double>::quiet_NaN()).has_value());
    EXPECT_FALSE(frameRateIfDefined(1e300).has_value());
}

TEST(TimecodeUtilsTest, FrameRateFromIXMLText) {
    const std::pair<const char*, std::optional<TimecodeRate>> cases[] = {
        {"25", TimecodeRate::fps25},
        {"23.976", TimecodeRate::fps23_976},
        {"29.97DF", TimecodeRate::fps29_97DF},
        {" 29.97 df\n", TimecodeRate::fps29_97DF},
        {"29.97NDF", TimecodeRate::fps29_97},
        {"30000/1001", TimecodeRate::fps29_97DF},
        {"24000/1001", TimecodeRate::fps23_976},
        {"30000//1001", TimecodeRate::fps29_97DF},
        {"30000/1001 NDF", TimecodeRate::fps29_97},
        {"+25/1", TimecodeRate::fps25},
        {"25 FPS", TimecodeRate::fps25},
        {"25DF", TimecodeRate::fps25},
        {"30DF", TimecodeRate::fps30DF},
        {"60NDF", TimecodeRate::fps60},
        {"/1001", std::nullopt},
        {"30/0", std::nullopt},
        {"-30/1", std::nullopt},
        {"30/1/1", std::nullopt},
        {"3e1/1", std::nullopt},
        {"0", std::nullopt},
        {"-25", std::nullopt},
        {"", std::nullopt},
        {"  \n", std::nullopt},
        {"abc", std::nullopt},
        {"INF", std::nullopt},
        {"1E300", std::nullopt},
        {"99999999999999999999/1", std::nullopt},
    };
    for (const auto& [text, rate] : cases) {
        EXPECT_EQ(timecodeFrameRate(std::string_view(text)), rate) << '"' << text << '"';
    }
    EXPECT_EQ(timecodeFrameRate(std::nullopt), std::nullopt);
}

TEST(TimecodeUtilsTest, TextAndSecondsAtNumericRates) {
    EXPECT_DOUBLE_EQ(tcToSeconds("01:00:00:00", 25.0), 3600.0);
    EXPECT_DOUBLE_EQ(tcToSeconds("00:00:01:00", 23.976), 1.001);
    EXPECT_DOUBLE_EQ(tcToSeconds("01:00:00;00", 29.97), 107892.0 * 1001.0 / 30000.0);
    EXPECT_DOUBLE_EQ(tcToSeconds("", 25.0), 0.0);
    EXPECT_DOUBLE_EQ(tcToSeconds("not a timecode", 25.0), 0.0);
    EXPECT_DOUBLE_EQ(tcToSeconds("01:00:00:00", TimecodeRate::fps29_97), 3603.6);
    // Colons throughout mark non-drop numbering even at a rate number that defaults to drop-frame.
    EXPECT_DOUBLE_EQ(tcToSeconds("01:00:00:00", 29.97), 3603.6);
    EXPECT_DOUBLE_EQ(tcToSeconds("01:00:00:00", TimecodeRate::fps59_94DF), 3603.6);
    // And ";" marks drop-frame numbering at the whole rates 30 and 60 as well.
    EXPECT_DOUBLE_EQ(tcToSeconds("01:00:00;00", 30.0), 3596.4);
    EXPECT_DOUBLE_EQ(tcToSeconds("01:00:00;00", 60.0), 3596.4);
    EXPECT_EQ(secondsToTC(3600.0, 25.0), "01:00:00:00");
    EXPECT_EQ(secondsToTC(tcToSeconds("10:11:12;13", 29.97), 29.97), "10:11:12;13");
    EXPECT_EQ(secondsToTC(1.001, TimecodeRate::fps23_976), "00:00:01:00");
    EXPECT_EQ(framesToTC(108000, TimecodeRate::fps29_97DF), "01:00:03;18");
}

TEST(TimecodeUtilsTest, BextTimeReferences) {
    EXPECT_DOUBLE_EQ(bextToSeconds(172800000, 48000), 3600.0);
    EXPECT_EQ(bextToTC(172800000, 48000, 25.0), "01:00:00:00");
    EXPECT_EQ(bextToTC(172972800, 48000, 23.976), "01:00:00:00");
    EXPECT_EQ(bextToTC(172799827, 48000, TimecodeRate::fps29_97DF), "01:00:00;00");
    EXPECT_EQ(bextToTC(2304000000ULL, 48000, 25.0), "13:20:00:00");
    EXPECT_EQ(bextToTC(96000 * 61, 96000, 24.0), "00:01:01:00");
    // The frame in progress, not the nearest one: 19.74 frames past the hour.
    EXPECT_EQ(bextToTC(48000ull * 3600 + 37900, 48000, 25.0), "01:00:00:19");
}

TEST(TimecodeUtilsTest, ExactRatesFromStoredNumbers) {
    EXPECT_EQ(exactFrameRate(30000.0 / 1001, false), TimecodeRate::fps29_97);
    EXPECT_EQ(exactFrameRate(30000.0 / 1001, true), TimecodeRate::fps29_97DF);
    EXPECT_EQ(exactFrameRate(30, true), TimecodeRate::fps30DF);
    EXPECT_EQ(exactFrameRate(120000.0 / 1001, false), TimecodeRate::fps119_88);
    EXPECT_EQ(exactFrameRate(25, true), std::nullopt);
    EXPECT_EQ(exactFrameRate(59.94097, false), std::nullopt);
    EXPECT_EQ(exactFrameRate(std::numeric_limits<double>::quiet_NaN(), false), std::nullopt);
}

}  // namespace
}  // namespace korvel
