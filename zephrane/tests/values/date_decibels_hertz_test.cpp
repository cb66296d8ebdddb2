#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "zephrane/values/date_time.h"
#include "zephrane/values/decibels.h"
#include "zephrane/values/hertz.h"

namespace zephrane {
namespace {

TEST(DateTimeTest, KeepsTheZoneItWasWrittenIn) {
    const struct {
        const char* text;
        int offset;
    } cases[] = {
        {"2024-01-02 03:04:05 +0100", 3600},
        {"2024-01-02 03:04:05 -0830", -(8 * 3600 + 30 * 60)},
        {"2024-01-02 03:04:05 -0030", -30 * 60},
        {"2000-02-29 23:59:59 +0000", 0},
        {"1969-12-31 23:00:00 -1400", -14 * 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto date = DateTime::parse(c.text);
        ASSERT_TRUE(date.has_value());
        EXPECT_EQ(date->timeZone, c.offset);
        EXPECT_EQ(date->text(), c.text);
    }
    // The same moment in two zones.
    EXPECT_EQ(DateTime::parse("2024-01-02 03:04:05 +0100")->date,
              DateTime::parse("2024-01-02 02:04:05 +0000")->date);
    EXPECT_EQ(DateTime::parse("1970-01-01 00:00:00 +0000")->date, 0);
}

TEST(DateTimeTest, RefusesOtherTexts) {
    for (const char* text :
         {"2024-01-02 03:04:05", "2024-01-02T03:04:05 +0100", "2024-01-02 03:04:05 +01:00",
          "2024-01-02 03:04:05 CET", "2023-02-29 03:04:05 +0100", "2024-13-02 03:04:05 +0100",
          "2024-01-02 24:04:05 +0100", "2024-01-02 03:04:05 +0100 ",
          "\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa4-01-02 03:04:05 +0100", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(DateTime::parse(text).has_value());
    }
    EXPECT_THROW(DateTime::literal("yesterday"), std::invalid_argument);
}

TEST(DateTimeTest, WithoutAZonePrintsInTheMachineZone) {
    const DateTime date{86400.0 * 365, std::nullopt};
    const std::time_t moment = 86400 * 365;
    std::tm local{};
    localtime_r(&moment, &local);
    char expected[64];
    std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S %z", &local);
    EXPECT_EQ(date.text(), expected);
}

TEST(HumanReadableTimeTest, Parts) {
    const struct {
        std::int64_t seconds;
        const char* text;
    } cases[] = {{0, "0sec"},
                 {1, "1sec"},
                 {59, "59secs"},
                 {60, "1min"},
                 {61, "1min 1sec"},
                 {3600, "1hr"},
                 {3725, "1hr 2mins 5secs"},
                 {7322, "2hrs 2mins 2secs"},
                 {86400, "24hrs"}};
    for (const auto& c : cases) {
        EXPECT_EQ(humanReadableTime(c.seconds), c.text);
    }
    EXPECT_EQ(humanReadableTime(3599.9), "59mins 59secs");
}

TEST(DecibelsTest, TextFormBothWays) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0.0dB"},          {-0.0, "-0.0dB"},
        {-6, "-6dB"},          {-6.5, "-6.5dB"},
        {1e-6, "1e-06dB"},     {1e-5, "1e-05dB"},
        {2.5e-6, "2.5e-06dB"}, {2e-5, "0.00002dB"},
        {1234.5, "1234.5dB"},  {1.0 / 3, "0.3333333333dB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Decibels{c.value}.description(), c.text);
        const auto read = Decibels::parse(c.text);
        ASSERT_TRUE(read.has_value());
        if (c.value != 1.0 / 3) {
            EXPECT_EQ(read->value, c.value);
        }
    }
    EXPECT_EQ(Decibels::parse("+3dB")->value, 3);
    for (const char* text : {".5dB", "1E5dB", "1e5dB", "6 dB", "6", "6db", "dB", ""}) {
        EXPECT_FALSE(Decibels::parse(text).has_value()) << text;
    }
    EXPECT_EQ(Decibels{-0.0}, Decibels{0.0});
    EXPECT_EQ(std::hash<Decibels>{}(Decibels{-0.0}), std::hash<Decibels>{}(Decibels{0.0}));
    EXPECT_THROW(Decibels::literal("loud"), std::invalid_argument);
}

TEST(HertzTest, WholeNumbersOnly) {
    const XMLContext context;
    EXPECT_EQ(Hertz{48000}.attributeValue(context), "48000");
    EXPECT_EQ(Hertz::parse("48000"), Hertz{48000});
    EXPECT_EQ(Hertz::parse("+48000"), Hertz{48000});
    EXPECT_EQ(Hertz::parse("-1"), Hertz{-1});
    for (const char* text : {"48k", "48000.0", "", " 48000", "99999999999999999999"}) {
        EXPECT_FALSE(Hertz::parse(text).has_value()) << text;
    }
    EXPECT_EQ(Hertz::at48kHz().frameDuration(), Time::sampleAt48kHz());
    EXPECT_THROW(Hertz{0}.frameDuration(), std::domain_error);
}

}  // namespace
}  // namespace zephrane
