#include <gtest/gtest.h>

#include "zephrane/model/containers/audio_rate.h"
#include "zephrane/model/resources/color_space_override.h"
#include "zephrane/model/resources/format_attributes.h"
#include "zephrane/model/resources/lut_override.h"

namespace zephrane {
namespace {

TEST(LUTOverrideTest, TextsParseAndPrint) {
    struct Case {
        const char* text;
        bool parses;
        LUTOverride::Kind kind;
        const char* id;
        const char* name;
    };
    const Case cases[] = {
        {"LUT:f9814a42eb75c58d9d9dc2a5344bd423 (Custom-LUT)", true, LUTOverride::Kind::lut,
         "f9814a42eb75c58d9d9dc2a5344bd423", "Custom-LUT"},
        {"3 (ARRI_LogC_DefaultToneMap)", true, LUTOverride::Kind::log, "3",
         "ARRI_LogC_DefaultToneMap"},
        {"-7 (Odd (inner) name)", true, LUTOverride::Kind::log, "-7", "Odd (inner) name"},
        {"3(ARRI_LogC_DefaultToneMap)", false, LUTOverride::Kind::log, "", ""},
        {"x3 (Name)", false, LUTOverride::Kind::log, "", ""},
        {"3 ()", false, LUTOverride::Kind::log, "", ""},
        {"", false, LUTOverride::Kind::log, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<LUTOverride> value = LUTOverride::fromRawValue(c.text);
        ASSERT_EQ(value.has_value(), c.parses);
        if (!c.parses) continue;
        EXPECT_EQ(value->kind(), c.kind);
        EXPECT_EQ(value->idText(), c.id);
        EXPECT_EQ(value->name(), c.name);
        EXPECT_EQ(value->rawValue(), c.text);
    }
    EXPECT_EQ(*LUTOverride::fromRawValue("3 (ARRI_LogC_DefaultToneMap)"),
              LUTOverride::arriLogCDefaultToneMap());
}

TEST(LUTOverrideTest, FindsBuiltInLogByExactName) {
    EXPECT_EQ(LUTOverride::findLogOverride("Nikon_NLog")->logID(), 96);
    EXPECT_EQ(LUTOverride::findLogOverride("Sony_SLog3_SGamut3"), LUTOverride::sonySLog3SGamut3());
    EXPECT_FALSE(LUTOverride::findLogOverride("nikon_nlog"));
    EXPECT_FALSE(LUTOverride::findLogOverride(""));
}

TEST(LUTOverrideTest, UnknownAttributeTextIsRefused) {
    XMLContext context(FCPXMLVersion::v1_9);
    try {
        (void)zephrane::fromAttributeValue<LUTOverride>("nonsense", context);
        FAIL() << "expected an error";
    } catch (const FCPXMLError& error) {
        EXPECT_EQ(error.kind(), FCPXMLError::Kind::invalidValue);
        EXPECT_EQ(error.reason(), "it is not a recognised value for Zephrane.LUTOverride");
    }
}

TEST(ColorSpaceOverrideTest, VideoTextsBecomeVideoAndAnyOtherTextAnImage) {
    ColorSpaceOverride named = *ColorSpaceOverride::fromRawValue("1-1-1 (Rec. 709)");
    ASSERT_TRUE(named.isVideo());
    EXPECT_EQ(*named.videoColorSpace(), VideoColorSpace::rec709());
    ColorSpaceOverride bare = *ColorSpaceOverride::fromRawValue("1-1-1");
    ASSERT_TRUE(bare.isVideo());
    EXPECT_FALSE(bare.videoColorSpace()->name);
    ColorSpaceOverride image = *ColorSpaceOverride::fromRawValue("Adobe RGB (1998)");
    ASSERT_FALSE(image.isVideo());
    EXPECT_EQ(image.imageColorSpace()->value, "Adobe RGB (1998)");
    // Texts compare, not cases.
    EXPECT_EQ(ColorSpaceOverride::image(ImageColorSpace{"1-1-1 (Rec. 709)"}), named);
}

TEST(ColorSpaceOverrideTest, SixteenFormRoundTripsAndOnlyNamedBuiltInsConvert) {
    for (const auto& [value, text] : RawValues<ColorSpaceOverrideV16>::table) {
        SCOPED_TRACE(text);
        EXPECT_EQ(colorSpaceOverrideV16(colorSpaceOverride(value)), value);
    }
    EXPECT_EQ(fromRawValue<ColorSpaceOverrideV16>("Rec. 709"), ColorSpaceOverrideV16::rec709);
    EXPECT_FALSE(fromRawValue<ColorSpaceOverrideV16>("Rec.709"));
    EXPECT_FALSE(
        colorSpaceOverrideV16(ColorSpaceOverride::video(VideoColorSpace{"1-1-1", std::nullopt})));
    EXPECT_FALSE(colorSpaceOverrideV16(ColorSpaceOverride::video(VideoColorSpace::rec2020PQ())));
    EXPECT_FALSE(colorSpaceOverrideV16(ColorSpaceOverride::image(ImageColorSpace{"Display P3"})));
}

TEST(FormatAttributesTest, ProjectionTextDependsOnVersion) {
    EXPECT_EQ(*attributeValue(Projection::fisheye, XMLContext(FCPXMLVersion::v1_9)), "fisheye");
    EXPECT_EQ(*attributeValue(Projection::cubic, XMLContext(FCPXMLVersion::v1_7)), "cubic");
    try {
        (void)attributeValue(Projection::fisheye, XMLContext(FCPXMLVersion::v1_8));
        FAIL() << "expected an error";
    } catch (const FCPXMLError& error) {
        EXPECT_EQ(error.reason(), "it is not available in 1.8");
    }
    EXPECT_EQ(fromAttributeValue<Projection>("back-to-back fisheye", XMLContext()),
              Projection::backToBackFisheye);
    EXPECT_EQ(fromAttributeValue<FieldOrder>("upper first", XMLContext()), FieldOrder::upperFirst);
    EXPECT_EQ(fromAttributeValue<Stereoscopic>("over under", XMLContext()),
              Stereoscopic::overUnder);
    EXPECT_THROW((void)fromAttributeValue<Stereoscopic>("Side By Side", XMLContext()), FCPXMLError);
}

TEST(AudioRateTest, TextsAndHertz) {
    EXPECT_EQ(fromRawValue<AudioRate>("44.1k"), AudioRate::at44_1k);
    EXPECT_EQ(hertz(AudioRate::at44_1k).value, 44100);
    for (const char* text : {"44.1K", "44100", "44.1"}) {
        EXPECT_FALSE(fromRawValue<AudioRate>(text)) << text;
    }
}

}  // namespace
}  // namespace zephrane
