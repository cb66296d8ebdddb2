#include "zephrane/values/frame_rate.h"

#include <gtest/gtest.h>

#include "zephrane/fcpxml_error.h"
#include "zephrane/values/frame_sampling.h"

namespace zephrane {
namespace {

const XMLContext rateV1_11{FCPXMLVersion::v1_11};
const XMLContext v1_12{FCPXMLVersion::v1_12};

TEST(FrameRateTest, TextsAndDurations) {
    for (const auto& [rate, text] : RawValues<FrameRate>::table) {
        EXPECT_EQ(fromAttributeValue<FrameRate>(text, v1_12), rate);
        EXPECT_EQ(attributeValue(rate, v1_12), std::string(text));
        EXPECT_EQ(frameRateFromFrameDuration(frameDuration(rate)), rate);
    }
    EXPECT_EQ(frameDuration(FrameRate::fps29_97), Time(1001, 30000));
    EXPECT_EQ(frameRateFromFrameDuration(Time(2, 48)), FrameRate::fps24);
    EXPECT_FALSE(frameRateFromFrameDuration(Time(1, 23)).has_value());
    for (const char* text : {"23.976", "24.0", "", " 24"}) {
        SCOPED_TRACE(text);
        try {
            fromAttributeValue<FrameRate>(text, v1_12);
            ADD_FAILURE() << "read an unknown rate";
        } catch (const FCPXMLError& error) {
            EXPECT_EQ(error.reason(), "it is not a recognised value for Zephrane.FrameRate");
        }
    }
}

TEST(FrameRateTest, ConformsOnlyListedPairs) {
    using R = FrameRate;
    EXPECT_EQ(conformed(R::fps23_98, R::fps24), R::fps24);
    EXPECT_EQ(conformed(R::fps59_94, R::fps50), R::fps60);
    EXPECT_EQ(conformed(R::fps50, R::fps23_98), R::fps47_95);
    EXPECT_EQ(conformed(R::fps120, R::fps30), R::fps60);
    EXPECT_FALSE(conformed(R::fps24, R::fps24).has_value());
    EXPECT_FALSE(conformed(R::fps59_94, R::fps60).has_value());
    EXPECT_FALSE(conformed(R::fps48, R::fps24).has_value());
}

TEST(FrameSamplingTest, OpticalFlowFrcExistsFrom112) {
    EXPECT_EQ(attributeValue(FrameSampling::opticalFlowFrc, rateV1_11), "optical-flow");
    EXPECT_EQ(attributeValue(FrameSampling::opticalFlowFrc, v1_12), "optical-flow-frc");
    EXPECT_EQ(fromAttributeValue<FrameSampling>("optical-flow-frc", rateV1_11),
              FrameSampling::opticalFlow);
    EXPECT_EQ(fromAttributeValue<FrameSampling>("optical-flow-frc", v1_12),
              FrameSampling::opticalFlowFrc);
    EXPECT_EQ(fromAttributeValue<FrameSampling>("nearest-neighbor", rateV1_11),
              FrameSampling::nearestNeighbor);
    for (const char* text : {"Floor", "optical flow", ""}) {
        EXPECT_FALSE(fromAttributeValue<FrameSampling>(text, v1_12).has_value()) << text;
    }
    // The value itself exists from 1.12 on: an element written for 1.11 leaves it out.
    EXPECT_FALSE(availabilityOf(FrameSampling::opticalFlowFrc).contains(FCPXMLVersion::v1_11));
    EXPECT_TRUE(availabilityOf(FrameSampling::opticalFlowFrc).contains(FCPXMLVersion::v1_12));
    EXPECT_TRUE(availabilityOf(FrameSampling::floor).contains(FCPXMLVersion::v1_6));
}

}  // namespace
}  // namespace zephrane
