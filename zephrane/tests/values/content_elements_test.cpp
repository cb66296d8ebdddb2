#include <gtest/gtest.h>

#include "zephrane/model/values/bookmark.h"
#include "zephrane/model/values/conform_rate.h"
#include "zephrane/model/values/data.h"
#include "zephrane/values/comment.h"

namespace zephrane {
namespace {

const XMLContext v1_11{FCPXMLVersion::v1_11};
const XMLContext v1_14{FCPXMLVersion::v1_14};

XMLNodePtr element(std::string_view xml) { return parseXMLElement(xml); }

TEST(ConformRateTest, WritesOnlyWhatDiffersFromTheDefaults) {
    EXPECT_EQ(ConformRate().toXMLNode(v1_14)->xmlString(), "<conform-rate/>");
    EXPECT_EQ(
        ConformRate(false, FrameRate::fps25, FrameSampling::floor).toXMLNode(v1_14)->xmlString(),
        "<conform-rate scaleEnabled=\"0\" srcFrameRate=\"25\"/>");
    const ConformRate frc(true, std::nullopt, FrameSampling::opticalFlowFrc);
    // 1.11 has no optical flow FRC: the attribute is left out.
    EXPECT_EQ(frc.toXMLNode(v1_11)->xmlString(), "<conform-rate/>");
    EXPECT_EQ(frc.toXMLNode(v1_14)->xmlString(),
              "<conform-rate frameSampling=\"optical-flow-frc\"/>");

    const auto read = ConformRate::fromNode(
        *element("<conform-rate srcFrameRate=\"29.97\" frameSampling=\"nearest-neighbor\"/>"),
        v1_14);
    EXPECT_TRUE(read.scaleEnabled.get());
    EXPECT_EQ(read.srcFrameRate.get(), FrameRate::fps29_97);
    EXPECT_EQ(read.frameSampling.get(), FrameSampling::nearestNeighbor);
    EXPECT_EQ(ConformRate().frameSampling.get(), FrameSampling::floor);
    EXPECT_THROW(ConformRate::fromNode(*element("<conform-rate srcFrameRate=\"23.976\"/>"), v1_14),
                 FCPXMLError);
}

TEST(DataTest, KeepsItsContentAsPlainText) {
    const auto data = Data::fromNode(*element("<data key=\"k\">a &amp; b &lt; c</data>"), v1_14);
    EXPECT_EQ(data.key, "k");
    EXPECT_EQ(data.value, "a & b < c");
    EXPECT_EQ(data.toXMLNode(v1_14)->xmlString(), "<data key=\"k\">a &amp; b &lt; c</data>");
    // Markup characters in a payload are escaped, never injected or refused.
    EXPECT_EQ((Data{std::nullopt, "<unclosed>"}).toXMLNode(v1_14)->xmlString(),
              "<data>&lt;unclosed&gt;</data>");

    const auto keyless = Data::fromNode(*element("<data>payload</data>"), v1_14);
    EXPECT_FALSE(keyless.key.has_value());
    EXPECT_EQ(keyless.toXMLNode(v1_14)->xmlString(), "<data>payload</data>");
    EXPECT_NE(keyless, (Data{std::string(), "payload"}));

    try {
        Data::fromNode(*element("<data key=\"k\"/>"), v1_14);
        ADD_FAILURE() << "read a data element without content";
    } catch (const FCPXMLError& error) {
        EXPECT_STREQ(error.what(), "invalid element with name \"data\" because it has no content.");
    }
    EXPECT_THROW(Data::fromNode(*element("<bookmark>x</bookmark>"), v1_14), FCPXMLError);
    EXPECT_FALSE(Data::matches(*element("<bookmark>x</bookmark>")));
}

TEST(BookmarkTest, ContentAndLocation) {
    const auto empty = Bookmark::fromNode(*element("<bookmark/>"), v1_14);
    EXPECT_EQ(empty.encodedValue, "");
    EXPECT_EQ(empty.toXMLNode(v1_14)->xmlString(), "<bookmark/>");

    auto bookmark = Bookmark::forPath("media/clip.mov");
    EXPECT_EQ(Bookmark::fromNode(*bookmark.toXMLNode(v1_14), v1_14), bookmark);
    EXPECT_EQ(bookmark.resourceURL("/x"), std::filesystem::path("/x/media/clip.mov"));
    EXPECT_EQ(Bookmark::forPath("/abs/a.wav").resourceURL("/x"),
              std::filesystem::path("/abs/a.wav"));

    Bookmark garbage{"not base64!"};
    EXPECT_FALSE(garbage.resourceURL().has_value());
    EXPECT_EQ(garbage.encodedValue, "not base64!");
    for (const char* text : {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg=="}) {
        EXPECT_EQ(base64Encoded(*base64Decoded(text)), text);
    }
    for (const char* text : {"Zg=", "Z===", "Zm9v\n", "Zg==Zg==", "Z=g="}) {
        EXPECT_FALSE(base64Decoded(text).has_value()) << text;
    }
}

TEST(CommentTest, TellsColourDecisionsFromPlainComments) {
    const auto cdl = XMLNode::makeComment("  info-asc-cdl:   slope 1.0  \n");
    ASSERT_TRUE(InfoAscCdl::matches(*cdl));
    EXPECT_FALSE(Comment::matches(*cdl));
    const auto read = InfoAscCdl::fromNode(*cdl, v1_14);
    EXPECT_EQ(read.value, "slope 1.0");
    EXPECT_EQ(read.toXMLNode(v1_14)->xmlString(), "<!-- info-asc-cdl: slope 1.0 -->");

    const auto upper = XMLNode::makeComment("INFO-ASC-CDL: x");
    EXPECT_TRUE(Comment::matches(*upper));
    EXPECT_EQ(Comment::fromNode(*upper, v1_14).value, "INFO-ASC-CDL: x");

    const struct {
        XMLNodePtr node;
        bool asComment;
        const char* reason;
    } failures[] = {
        {cdl, true, "it is an ASC CDL info comment"},
        {XMLNode::makeElement("a"), true, "it is not a comment"},
        {upper, false, "it does not match"},
    };
    for (const auto& f : failures) {
        try {
            if (f.asComment) {
                Comment::fromNode(*f.node, v1_14);
            } else {
                InfoAscCdl::fromNode(*f.node, v1_14);
            }
            ADD_FAILURE() << "read " << f.reason;
        } catch (const FCPXMLError& error) {
            EXPECT_EQ(error.reason(), f.reason);
        }
    }
}

}  // namespace
}  // namespace zephrane
