#include "zephrane/values/time.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <unordered_set>

#include "zephrane/values/frame_sampling.h"

namespace zephrane {
namespace {

TEST(TimeTest, TextFormRoundTrips) {
    const struct {
        const char* text;
        const char* printed;
    } cases[] = {
        {"0s", "0s"},
        {"2/4s", "1/2s"},
        {"6/3s", "2s"},
        {"+5s", "5s"},
        {"-5s", "-5s"},
        {"1001/30000s", "1001/30000s"},
        {"-1/2s", "-1/2s"},
        {"3600s", "3600s"},
        {"1/-2s", nullptr},
        // nineteen leading zeros are harmless
        {"00000000000000000005s", "5s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto time = Time::parse(c.text);
        if (c.printed == nullptr) {
            EXPECT_FALSE(time.has_value());
            continue;
        }
        ASSERT_TRUE(time.has_value());
        EXPECT_EQ(time->description(), c.printed);
    }
}

TEST(TimeTest, OnlyTheWholeTextIsATime) {
    for (const char* text :
         {"", "5", "5 s", " 5s", "5s ", "1.5s", "x3/2sy", "3/2sx", "5s\n", "/2s", "1/s",
          "99999999999999999999s", "1/99999999999999999999s", "1/0s", "-3/0s", "0/0s", "1/+2s"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Time::parse(text).has_value());
    }
    EXPECT_EQ(Time::literal("garbage"), Time::zero());
    EXPECT_THROW(Time::decode("1.5s"), std::invalid_argument);
    EXPECT_EQ(Time::decode("3/6s"), Time(1, 2));
}

TEST(TimeTest, ExactArithmeticAndOrdering) {
    EXPECT_LT(Time(1001, 30000), Time(1, 29));
    EXPECT_GT(Time(1001, 30000), Time(1, 30));
    EXPECT_EQ(Time::minute() / Time::second(), mpq_class(60));
    EXPECT_EQ((Time::frameAt29_97fps() * 30000).description(), "1001s");
    Time sum;
    for (int i = 0; i < 30000; ++i) {
        sum += Time::frameAt29_97fps();
    }
    EXPECT_EQ(sum, Time(1001, 1));
    EXPECT_EQ((-Time(1, 2)).magnitude(), Time(1, 2));
    EXPECT_EQ(Time(2, 3).reciprocal(), Time(3, 2));
    EXPECT_EQ(Time(6, -4), Time(-3, 2));
    EXPECT_EQ(Time(6, -4).denominator(), 2);
    EXPECT_DOUBLE_EQ(Time(1, 4).toDouble(), 0.25);
    std::unordered_set<Time> set{Time(1, 2), Time(2, 4), Time(1, 3)};
    EXPECT_EQ(set.size(), 2u);
}

TEST(TimeTest, ZeroNeverBecomesADenominator) {
    EXPECT_THROW(Time(1, 0), std::domain_error);
    EXPECT_THROW(Time::zero().reciprocal(), std::domain_error);
    EXPECT_THROW(Time(1, 2) / Time::zero(), std::domain_error);
    EXPECT_THROW(Time(1, 2) / std::int64_t{0}, std::domain_error);
    EXPECT_THROW(Time(1, 2).toFrame(Time::zero(), FrameSampling::floor), std::domain_error);
}

TEST(TimeTest, SnapsToFrames) {
    const Time frame = Time::frameAt24fps();
    EXPECT_EQ(Time(1, 16).toFrame(frame, FrameSampling::nearestNeighbor), Time(1, 12));
    EXPECT_EQ(Time(1, 16).toFrame(frame, FrameSampling::floor), Time(1, 24));
    EXPECT_EQ(Time(-1, 16).toFrame(frame, FrameSampling::nearestNeighbor), Time(-1, 12));
    EXPECT_EQ(Time(-1, 16).toFrame(frame, FrameSampling::floor), Time(-1, 24));
    for (auto sampling :
         {FrameSampling::floor, FrameSampling::nearestNeighbor, FrameSampling::opticalFlowFrc}) {
        EXPECT_EQ(frame.toFrame(frame, sampling), frame);
    }
}

}  // namespace
}  // namespace zephrane
