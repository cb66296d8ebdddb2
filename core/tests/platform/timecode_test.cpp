#include "core/platform/timecode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace korvel {
namespace {

struct FrameCase {
    TimecodeRate rate;
    int64_t frames;
    std::string text;
};

TEST(TimecodeTest, FrameCountsAndTextsAtKnownPoints) {
    const FrameCase cases[] = {
        {TimecodeRate::fps29_97DF, 108000, "01:00:03;18"},
        {TimecodeRate::fps29_97DF, 107892, "01:00:00;00"},
        {TimecodeRate::fps29_97DF, 1799, "00:00:59;29"},
        {TimecodeRate::fps29_97DF, 1800, "00:01:00;02"},
        {TimecodeRate::fps29_97DF, 17982, "00:10:00;00"},
        {TimecodeRate::fps30DF, 1800, "00:01:00;02"},
        {TimecodeRate::fps59_94DF, 3600, "00:01:00;04"},
        {TimecodeRate::fps60DF, 35964, "00:10:00;00"},
        {TimecodeRate::fps119_88DF, 7200, "00:01:00;008"},
        {TimecodeRate::fps120, 432000, "01:00:00:000"},
        {TimecodeRate::fps100, 360099, "01:00:00:99"},
        {TimecodeRate::fps29_97, 108000, "01:00:00:00"},
        {TimecodeRate::fps23_976, 86400, "01:00:00:00"},
        {TimecodeRate::fps25, 90000, "01:00:00:00"},
        {TimecodeRate::fps24_98, 25, "00:00:01:00"},
        {TimecodeRate::fps47_952, 48 * 61 + 3, "00:01:01:03"},
        {TimecodeRate::fps95_904, 96 * 3600, "01:00:00:00"},
        {TimecodeRate::fps90, 89, "00:00:00:89"},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.rate.name() + " " + c.text);
        EXPECT_EQ(Timecode::fromFrames(c.frames, c.rate).text(), c.text);
        const auto parsed = Timecode::parse(c.text, c.rate);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->frameCount(), c.frames);
    }
}

TEST(TimecodeTest, EveryRateConvertsBothWays) {
    ASSERT_EQ(TimecodeRate::all().size(), 23u);
    for (const TimecodeRate& rate : TimecodeRate::all()) {
        SCOPED_TRACE(rate.name());
        const int64_t day = rate.framesPerDay();
        const int64_t base = rate.timebase();
        for (int64_t frames : {int64_t{0}, int64_t{1}, base - 1, base * 60 - 1, base * 60,
                               base * 600, base * 3600 + 7, day / 2 + 13, day - 1}) {
            const Timecode tc = Timecode::fromFrames(frames, rate);
            const auto parsed = Timecode::parse(tc.text(), rate);
            ASSERT_TRUE(parsed.has_value()) << tc.text();
            EXPECT_EQ(parsed->frameCount(), frames) << tc.text();
            const double seconds = tc.realTimeSeconds();
            EXPECT_DOUBLE_EQ(seconds, static_cast<double>(frames) *
                                          static_cast<double>(rate.denominator) /
                                          static_cast<double>(rate.numerator));
            EXPECT_EQ(Timecode::fromSeconds(seconds, rate).text(), tc.text());
        }
    }
}

TEST(TimecodeTest, RatesAreFoundByValueAsFractions) {
    EXPECT_EQ(TimecodeRate::find(60000, 2002, true), TimecodeRate::fps29_97DF);
    EXPECT_EQ(TimecodeRate::find(30000, 1001, false), TimecodeRate::fps29_97);
    EXPECT_EQ(TimecodeRate::find(25, 1, true), std::nullopt);  // no drop-frame 25
    EXPECT_EQ(TimecodeRate::find(0, 1, false), std::nullopt);
    EXPECT_EQ(TimecodeRate::fps29_97DF.name(), "29.97 DF");
    EXPECT_EQ(TimecodeRate::fps23_976.name(), "23.976");
}

// A label names the frame in progress, as recorders and sound reports do: times round down,
// but a time computed in floating point that lands within a millionth of a frame below a
// boundary means that boundary.
TEST(TimecodeTest, SecondsNameTheFrameInProgress) {
    const TimecodeRate r25 = TimecodeRate::fps25;
    EXPECT_EQ(Timecode::fromSeconds(3599.99999999, r25).text(), "01:00:00:00");  // 2.5e-7 frame
    EXPECT_EQ(Timecode::fromSeconds(3599.9999999, r25).text(), "00:59:59:24");   // 2.5e-6 frame
    EXPECT_EQ(Timecode::fromSeconds(3600.039, r25).text(), "01:00:00:00");       // 0.975 frame in
    EXPECT_EQ(Timecode::fromSeconds(0.039, r25).frameCount(), 0);
    EXPECT_EQ(Timecode::fromSeconds(0.02, r25).frameCount(), 0);  // half a frame is still frame 0
    EXPECT_EQ(Timecode::fromSeconds(0.04, r25).frameCount(), 1);
    EXPECT_EQ(Timecode::fromSeconds(86399.97, r25).text(), "23:59:59:24");
    // 1.001 s is exactly 24 frames at 23.976, even though 1.001 has no exact binary form.
    EXPECT_EQ(Timecode::fromSeconds(1.001, TimecodeRate::fps23_976).text(), "00:00:01:00");
    EXPECT_EQ(Timecode::fromSeconds(3599.9964, TimecodeRate::fps29_97DF).text(), "01:00:00;00");
    EXPECT_EQ(Timecode::fromSeconds(std::numeric_limits<double>::quiet_NaN(), r25).text(),
              "00:00:00:00");
}

TEST(TimecodeTest, ClockWrapsAroundTwentyFourHours) {
    EXPECT_EQ(Timecode::fromFrames(-1, TimecodeRate::fps25).text(), "23:59:59:24");
    EXPECT_EQ(Timecode::fromFrames(2160000, TimecodeRate::fps25).text(), "00:00:00:00");
    EXPECT_EQ(Timecode::fromFrames(-1, TimecodeRate::fps29_97DF).text(), "23:59:59;29");
    EXPECT_EQ(Timecode::fromSeconds(-0.04, TimecodeRate::fps25).text(), "23:59:59:24");
}

TEST(TimecodeTest, SampleCountsConvertExactly) {
    // One hour of drop-frame timecode at 48 kHz is 172,799,827.2 samples: the recorder writes
    // the whole sample below, which must still read as the hour, not the frame before it.
    EXPECT_EQ(Timecode::fromSamples(172799827, 48000, TimecodeRate::fps29_97DF).text(),
              "01:00:00;00");
    EXPECT_EQ(Timecode::fromSamples(172972800, 48000, TimecodeRate::fps23_976).text(),
              "01:00:00:00");
    // Above 2^31 samples: 13:20:00:00 at 25 fps and 48 kHz.
    EXPECT_EQ(Timecode::fromSamples(2304000000ULL, 48000, TimecodeRate::fps25).text(),
              "13:20:00:00");
    EXPECT_EQ(Timecode::fromSamples(44100 * 10, 44100.0, TimecodeRate::fps24).text(),
              "00:00:10:00");
    EXPECT_EQ(Timecode::fromSamples(1000, 0.0, TimecodeRate::fps24).text(), "00:00:00:00");
}

// A time reference names the frame that holds the file's first sample: samples × rate
// numerator ÷ (sample rate × rate denominator), rounded down, in integers.
TEST(TimecodeTest, SampleCountsNameTheFrameInProgress) {
    struct Case {
        uint64_t samples;
        double sampleRate;
        TimecodeRate rate;
        std::string text;
    };
    const Case cases[] = {
        {48000ull * 3600 + 37900, 48000, TimecodeRate::fps25, "01:00:00:19"},  // 19.74 frames in
        {48000ull * 3600 - 1, 48000, TimecodeRate::fps25, "00:59:59:24"},
        {1919, 48000, TimecodeRate::fps25, "00:00:00:00"},  // the last sample of frame 0
        {1920, 48000, TimecodeRate::fps25, "00:00:00:01"},
        {172799826, 48000, TimecodeRate::fps29_97DF, "00:59:59;29"},  // 1.2 samples early
        {44100 * 10 + 44099, 44100, TimecodeRate::fps24, "00:00:10:23"},
        {172972800 + 2001, 48000, TimecodeRate::fps23_976, "01:00:00:00"},  // 0.9995 frame in
        {9ull * 48000 * 86400 + 48000, 48000, TimecodeRate::fps25, "00:00:01:00"},  // wraps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.samples) + " at " + c.rate.name());
        EXPECT_EQ(Timecode::fromSamples(c.samples, c.sampleRate, c.rate).text(), c.text);
    }
}

// A text is read with the numbering it was written in, whatever the rate's own flag.
TEST(TimecodeTest, TextsAreReadWithTheirOwnNumbering) {
    struct Case {
        const char* text;
        TimecodeRate rate;
        TimecodeRate readAt;
    };
    const Case cases[] = {
        {"01:00:00;00", TimecodeRate::fps30, TimecodeRate::fps30DF},
        {"01:00:00;00", TimecodeRate::fps60, TimecodeRate::fps60DF},
        {"01:00:00.00", TimecodeRate::fps29_97, TimecodeRate::fps29_97DF},
        {"01:00:00:00", TimecodeRate::fps29_97DF, TimecodeRate::fps29_97},
        {"01:00:00:00.50", TimecodeRate::fps30DF, TimecodeRate::fps30},  // "." before sub-frames
        {"01:00:00;00", TimecodeRate::fps25, TimecodeRate::fps25},       // 25 has no drop form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + c.rate.name());
        const auto tc = Timecode::read(c.text, c.rate);
        ASSERT_TRUE(tc.has_value());
        EXPECT_EQ(tc->rate, c.readAt);
    }
    EXPECT_DOUBLE_EQ(Timecode::read("01:00:00;00", TimecodeRate::fps30)->realTimeSeconds(), 3596.4);
    EXPECT_FALSE(Timecode::read("01:00", TimecodeRate::fps30).has_value());
    EXPECT_DOUBLE_EQ(TimecodeRate::fps29_97.secondsPerDay(), 86486.4);
    EXPECT_DOUBLE_EQ(TimecodeRate::fps25.secondsPerDay(), 86400);
}

TEST(TimecodeTest, ParsingTakesComponentsAsTheyStand) {
    const TimecodeRate r25 = TimecodeRate::fps25;
    const auto outOfRange = Timecode::parse("00:00:99:30", r25);
    ASSERT_TRUE(outOfRange.has_value());
    EXPECT_EQ(outOfRange->frameCount(), 99 * 25 + 30);

    const auto withSubFrames = Timecode::parse("00:00:01:00.50", r25);
    ASSERT_TRUE(withSubFrames.has_value());
    EXPECT_EQ(withSubFrames->subFrames, 50);
    EXPECT_DOUBLE_EQ(withSubFrames->realTimeSeconds(), 1.02);

    EXPECT_TRUE(Timecode::parse("01;00;00;00", r25).has_value());
    EXPECT_TRUE(Timecode::parse(" 01:00:00:00 ", r25).has_value());
    for (const char* bad : {"", "abc", "01:00:00", "1::00:00", "-1:00:00:00", "01:00:00:00:00:00",
                            "01:00:00:0a", "01:00:00:", "1234567890:00:00:00"}) {
        EXPECT_FALSE(Timecode::parse(bad, r25).has_value()) << bad;
    }
}

}  // namespace
}  // namespace korvel
