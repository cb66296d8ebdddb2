#include "zephrane/values/timecode.h"

#include <gtest/gtest.h>

#include "zephrane/fcpxml_error.h"

namespace zephrane {
namespace {

TEST(TimecodeTest, TextFormRoundTrips) {
    for (const char* text : {"10:00:00:00", "00:59:59;29", "05:03:07:123", "99:75:99:1000"}) {
        SCOPED_TRACE(text);
        const auto timecode = Timecode::parse(text);
        ASSERT_TRUE(timecode.has_value());
        EXPECT_EQ(timecode->description(), text);
    }
    EXPECT_EQ(Timecode::parse("00:59:59;29")->dropFrame, true);
    EXPECT_EQ(Timecode::parse("10:00:00:00")->hours, 10);
    EXPECT_EQ((Timecode{1, 0, 0, 2, true}).description(), "01:00:00;02");
    EXPECT_EQ((Timecode{5, 3, 7, 2, false}).description(), "05:03:07:02");
    EXPECT_EQ((Timecode{0, 0, -5, 0, false}).description(), "00:00:-05:00");
}

TEST(TimecodeTest, RefusesOtherTexts) {
    for (const char* text :
         {"1:00:00:00", "01:00:00", "01.00.00.00", "01:00:00:00 ", " 01:00:00:00", "01:00:00:00\n",
          "01:00:00:99999999999999999999", "01:00:00:"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Timecode::parse(text).has_value());
    }
}

TEST(TimecodeTest, FromTimeCountsFramesAtTheExactRate) {
    const Time ntsc = Time::frameAt29_97fps();
    const struct {
        Time time;
        Time frameDuration;
        bool dropFrame;
        const char* expected;
    } cases[] = {
        {Time(3661 * 25 + 12, 25), Time::frameAt25fps(), false, "01:01:01:12"},
        {Time(90000, 1), Time::frameAt25fps(), false, "25:00:00:00"},
        // Sixty wall-clock seconds at 29.97 are 1798 frames: not yet a timecode minute.
        {Time(60, 1), ntsc, true, "00:00:59;28"},
        {Time(60, 1), ntsc, false, "00:00:59:28"},
        // Frame 1800 is the first of minute one; drop-frame labels skip ;00 and ;01.
        {ntsc * 1800, ntsc, true, "00:01:00;02"},
        {ntsc * 1800, ntsc, false, "00:01:00:00"},
        // Minute ten keeps its first labels.
        {ntsc * 17982, ntsc, true, "00:10:00;00"},
        {ntsc * 107894, ntsc, true, "01:00:00;02"},
        {Time::frameAt59_94fps() * 3600, Time::frameAt59_94fps(), true, "00:01:00;04"},
        // 23.976 has no drop-frame numbering: 24 frames to the second.
        {Time::frameAt23_98fps() * 86400, Time::frameAt23_98fps(), false, "01:00:00:00"},
        {Time::frameAt23_98fps() * 25, Time::frameAt23_98fps(), true, "00:00:01;01"},
        // A time within a frame labels that frame.
        {ntsc * 10 + Time(1, 100000), ntsc, false, "00:00:00:10"},
        {-(Time::frameAt25fps() * 26), Time::frameAt25fps(), false, "00:00:-01:-01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const auto timecode = Timecode::at(c.time, c.frameDuration, c.dropFrame);
        ASSERT_TRUE(timecode.has_value());
        EXPECT_EQ(timecode->description(), c.expected);
    }
    EXPECT_FALSE(Timecode::at(Time(1, 1), Time::zero(), false).has_value());
    EXPECT_FALSE(Timecode::at(Time(mpq_class("100000000000000000000000")), Time(1, 1), false));
}

TEST(TimecodeTest, TcFormatTexts) {
    const XMLContext context;
    EXPECT_EQ(fromAttributeValue<TcFormat>("DF", context), TcFormat::df);
    EXPECT_EQ(fromAttributeValue<TcFormat>("NDF", context), TcFormat::ndf);
    for (const char* text : {"df", "ndf", "DF ", ""}) {
        EXPECT_THROW(fromAttributeValue<TcFormat>(text, context), FCPXMLError) << text;
    }
    EXPECT_EQ(attributeValue(TcFormat::df, context), "DF");
}

}  // namespace
}  // namespace zephrane
