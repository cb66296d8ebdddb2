#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "zephrane/fcpxml_error.h"
#include "zephrane/values/image_color_space.h"
#include "zephrane/values/output_channel.h"
#include "zephrane/values/point_2d.h"
#include "zephrane/values/render_color_space.h"
#include "zephrane/values/role.h"
#include "zephrane/values/video_color_space.h"
#include "zephrane/values/video_format.h"

namespace zephrane {
namespace {

const XMLContext context;

// Read by this file's own static initialisation, before any test runs.
const std::string formatReadAtStart = VideoFormat::FFVideoFormat720p25.value;

TEST(VideoColorSpaceTest, TripleWithOptionalName) {
    const auto bare = VideoColorSpace::fromRawValue("1-1-1");
    ASSERT_TRUE(bare.has_value());
    EXPECT_FALSE(bare->name.has_value());
    EXPECT_EQ(bare->rawValue(), "1-1-1");
    EXPECT_NE(*bare, VideoColorSpace::rec709());
    EXPECT_EQ(VideoColorSpace::fromRawValue("1-1-1 (Rec. 709)"), VideoColorSpace::rec709());
    EXPECT_EQ(VideoColorSpace::fromRawValue("9-1-9 (Custom (v2))")->name, "Custom (v2)");
    EXPECT_EQ(VideoColorSpace::fromRawValue("1-1-1 (Rec. 709)\n"), VideoColorSpace::rec709());
    for (const char* text : {"1-1-1 ()", "1-1-1  (Rec. 709)", "1-1-1 (Rec. 709) ", "1-1-1 (x)y",
                             "1-1", "1-1-1-1", "a-1-1", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(VideoColorSpace::fromRawValue(text).has_value());
        try {
            fromAttributeValue<VideoColorSpace>(text, context);
            ADD_FAILURE() << "read a colour space that is not one";
        } catch (const FCPXMLError& error) {
            EXPECT_EQ(error.reason(), "it is not a recognised value for Zephrane.VideoColorSpace");
        }
    }
}

TEST(ColorSpaceAndFormatTest, TextsPassThrough) {
    EXPECT_EQ(fromAttributeValue<RenderColorSpace>("Rec. 601 (NTSC)", context),
              RenderColorSpace::rec601NTSC);
    EXPECT_THROW(fromAttributeValue<RenderColorSpace>("Rec. 601 NTSC", context), FCPXMLError);
    EXPECT_EQ(fromAttributeValue<ImageColorSpace>("anything at all", context)->value,
              "anything at all");
    EXPECT_EQ(attributeValue(ImageColorSpace::sRGB(), context), "sRGB IEC61966-2.1");
    EXPECT_EQ(fromAttributeValue<VideoFormat>("", context)->value, "");
    EXPECT_EQ(attributeValue(VideoFormat::FFVideoFormatRateUndefined, context),
              "FFVideoFormatRateUndefined");
    EXPECT_EQ(VideoFormat::FFVideoFormat1080p24.value, "FFVideoFormat1080p24");
    EXPECT_EQ(VideoFormat::allNames().size(), 212u);
}

TEST(VideoFormatTest, EveryConstantIsItsOwnNameInDeclarationOrder) {
    struct Constant {
        const VideoFormat* format;
        std::string_view name;
    };
#define ZEPHRANE_TEST_VIDEO_FORMAT(name) Constant{&VideoFormat::name, #name},
    const std::vector<Constant> constants = {ZEPHRANE_VIDEO_FORMATS(ZEPHRANE_TEST_VIDEO_FORMAT)};
#undef ZEPHRANE_TEST_VIDEO_FORMAT
    const auto names = VideoFormat::allNames();
    ASSERT_EQ(constants.size(), names.size());
    std::set<const VideoFormat*> addresses;
    for (std::size_t i = 0; i < constants.size(); ++i) {
        SCOPED_TRACE(constants[i].name);
        EXPECT_EQ(constants[i].format->value, constants[i].name);
        EXPECT_EQ(names[i], constants[i].name);
        EXPECT_EQ(constants[i].format->description(), constants[i].name);
        EXPECT_EQ(attributeValue(*constants[i].format, context), std::string(constants[i].name));
        EXPECT_EQ(fromAttributeValue<VideoFormat>(constants[i].name, context),
                  *constants[i].format);
        EXPECT_TRUE(addresses.insert(constants[i].format).second);
    }
}

TEST(VideoFormatTest, ConstantsAreReadyForStaticInitialisersAndCopyAsValues) {
    EXPECT_EQ(formatReadAtStart, "FFVideoFormat720p25");
    std::optional<VideoFormat> name;
    name = VideoFormat::FFVideoFormatDV720x576i50_16x9;
    ASSERT_TRUE(name.has_value());
    name->value += "x";
    EXPECT_EQ(name->value, "FFVideoFormatDV720x576i50_16x9x");
    EXPECT_EQ(VideoFormat::FFVideoFormatDV720x576i50_16x9.value, "FFVideoFormatDV720x576i50_16x9");
    EXPECT_NE(*name, VideoFormat::FFVideoFormatDV720x576i50_16x9);
    EXPECT_EQ(std::hash<VideoFormat>{}(VideoFormat::FFVideoFormat1080p24),
              std::hash<std::string>{}(std::string("FFVideoFormat1080p24")));
}

TEST(RoleTest, NamesSubrolesAndDescriptions) {
    const struct {
        const char* id;
        const char* name;
        std::optional<std::string> subrole;
        const char* description;
    } cases[] = {
        {"dialogue", "dialogue", std::nullopt, "Dialogue"},
        {"dialogue.dialogue-1", "dialogue", "dialogue-1", "Dialogue"},
        {"dialogue.dialogue-2", "dialogue", "dialogue-2", "Dialogue (Dialogue-2)"},
        {"dialogue.Boom", "dialogue", "Boom", "Dialogue (Boom)"},
        {"Dialogue", "Dialogue", std::nullopt, "Dialogue"},
        {"interviews", "interviews", std::nullopt, "interviews"},
        {"music.a.b", "music", std::nullopt, "Music"},
        {"effects.", "effects", "", "Effects ()"},
        {"", "", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const AudioRole role(c.id);
        EXPECT_EQ(role.name(), c.name);
        EXPECT_EQ(role.subrole(), c.subrole);
        EXPECT_EQ(role.description(), c.description);
        EXPECT_EQ(fromAttributeValue<AudioRole>(c.id, context)->attributeValue(context), c.id);
    }
    EXPECT_EQ(VideoRole::roleDescription("titles-3"), "Titles-3");
    EXPECT_EQ(AudioRole::roleDescription("titles"), "titles");
    EXPECT_EQ(AudioRole::dialogue(), AudioRole("dialogue"));
}

TEST(OutputChannelTest, ListsOfCodes) {
    using C = OutputChannel;
    EXPECT_EQ(fromAttributeValue<C>("LFE", context), C::lowFrequencyEffects);
    EXPECT_THROW(fromAttributeValue<C>("lfe", context), FCPXMLError);
    EXPECT_EQ(attributeValue(std::vector<C>{C::left, C::right}, context), "L, R");
    EXPECT_EQ(fromAttributeValue<std::vector<C>>(" L ,R,,", context),
              (std::vector<C>{C::left, C::right}));
}

TEST(Point2DTest, TextFormBothWays) {
    const struct {
        const char* text;
        double x, y;
    } reads[] = {
        {"1 2", 1, 2},     {"1\t2", 1, 2},        {" 1\n 2 ", 1, 2}, {"0,5 -1,25", 0.5, -1.25},
        {"1,000 2", 1, 2}, {"1e2 0x10", 100, 16},
    };
    for (const auto& c : reads) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Point2D::parse(c.text), (Point2D{c.x, c.y}));
    }
    for (const char* text : {"1 2 3", "1", "", "1,0,0 2", "a b"}) {
        SCOPED_TRACE(text);
        try {
            fromAttributeValue<Point2D>(text, context);
            ADD_FAILURE() << "read a point that is not one";
        } catch (const Point2D::InvalidString& error) {
            EXPECT_EQ(std::string(error.what()),
                      "invalid string value: '" + std::string(text) + "'");
        }
    }
    EXPECT_EQ(Point2D::zeros().description(), "0 0");
    EXPECT_EQ((Point2D{1.0 / 3, -2.5}).description(), "0.3333333333 -2.5");
    EXPECT_EQ((Point2D::ones() * 2.0 + Point2D{1, 1}), (Point2D{3, 3}));
}

}  // namespace
}  // namespace zephrane
