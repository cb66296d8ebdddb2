// Format, media representation, effect, locator, media and multicam.
#include <gtest/gtest.h>

#include "element_io.h"
#include "zephrane/model/resources/effect.h"
#include "zephrane/model/resources/format.h"
#include "zephrane/model/resources/locator.h"
#include "zephrane/model/resources/media.h"
#include "zephrane/model/resources/media_rep.h"
#include "zephrane/model/resources/resources.h"

namespace zephrane {
namespace {

using testing::readError;
using testing::readXML;
using testing::writeXML;
using V = FCPXMLVersion;

Format formatWith(std::optional<double> width, std::optional<HeroEye> heroEye) {
    return Format("r1", std::nullopt, std::nullopt, std::nullopt, width, std::nullopt, std::nullopt,
                  std::nullopt, std::nullopt, std::nullopt, std::nullopt, heroEye);
}

std::vector<Violation> violationsOf(const Format& format, V version = V::v1_14) {
    auto collector = std::make_shared<Validate>();
    DefaultRegistry registry;
    format.validate(Require("self", collector, XMLContext(version), registry));
    return collector->violations;
}

TEST(FormatTest, NeedsANameOrADetail) {
    const Violation missing{"self.name", "specified or all other details are specified",
                            "they are required to define a format."};
    EXPECT_EQ(violationsOf(formatWith(std::nullopt, std::nullopt)), std::vector{missing});
    EXPECT_EQ(violationsOf(formatWith(std::nullopt, HeroEye::left)), std::vector{missing});
    EXPECT_TRUE(violationsOf(formatWith(1920, std::nullopt)).empty());
    Format named = formatWith(std::nullopt, std::nullopt);
    named.name = VideoFormat{"FFVideoFormat1080p24"};
    EXPECT_TRUE(violationsOf(named).empty());
}

TEST(FormatTest, AttributesFollowTheirVersions) {
    Format format = formatWith(std::nullopt, HeroEye::right);
    format.colorSpace = VideoColorSpace::rec709();
    format.projection = Projection::cubic;
    format.stereoscopic = Stereoscopic::sideBySide;
    const std::string later =
        R"~( colorSpace="1-1-1 (Rec. 709)" projection="cubic" stereoscopic="side by side")~";
    EXPECT_EQ(writeXML(format, V::v1_6), R"(<format id="r1"/>)");
    EXPECT_EQ(writeXML(format, V::v1_12), R"(<format id="r1")" + later + "/>");
    EXPECT_EQ(writeXML(format, V::v1_13), R"(<format id="r1")" + later + R"( heroEye="right"/>)");

    format = formatWith(std::nullopt, std::nullopt);
    format.projection = Projection::fisheye;
    EXPECT_EQ(writeXML(format, V::v1_8), R"(<format id="r1"/>)");
    EXPECT_EQ(writeXML(format, V::v1_9), R"(<format id="r1" projection="fisheye"/>)");
    EXPECT_EQ(readError<Format>(R"(<format id="r1" projection="fisheye"/>)", V::v1_8).reason(),
              "it is not supported in version 1.8");
    EXPECT_EQ(readXML<Format>(R"(<format id="r1" projection="back-to-back fisheye"/>)", V::v1_9)
                  .projection.get(),
              Projection::backToBackFisheye);
    EXPECT_EQ(readError<Format>(R"(<format id="r1" fieldOrder="Upper First"/>)").kind(),
              FCPXMLError::Kind::invalidAttribute);
}

TEST(FormatTest, ProjectionValidatesAgainstTheVersion) {
    auto collector = std::make_shared<Validate>();
    DefaultRegistry registry;
    validate(Projection::fisheye, Require("self", collector, XMLContext(V::v1_9), registry));
    EXPECT_TRUE(collector->violations.empty());
    validate(Projection::fisheye, Require("self", collector, XMLContext(V::v1_8), registry));
    EXPECT_EQ(
        collector->violations,
        (std::vector<Violation>{{"self.fisheye", "available 1.8", "it is available 1.9...1.14"}}));
}

TEST(MediaRepTest, KindIsAlwaysWrittenAndSourceRequired) {
    MediaRep original(MediaRep::Kind::original, std::nullopt, "file:///a.mov", std::nullopt,
                      std::nullopt);
    EXPECT_EQ(writeXML(original), R"(<media-rep kind="original-media" src="file:///a.mov"/>)");
    EXPECT_EQ(readXML<MediaRep>(R"(<media-rep src="s"/>)").kind.get(), MediaRep::Kind::original);
    EXPECT_EQ(readXML<MediaRep>(R"(<media-rep kind="proxy-media" src="s"/>)").kind.get(),
              MediaRep::Kind::proxy);
    FCPXMLError badKind = readError<MediaRep>(R"(<media-rep kind="proxy" src="s"/>)");
    EXPECT_EQ(badKind.kind(), FCPXMLError::Kind::invalidAttribute);
    EXPECT_NE(
        std::string(badKind.what()).find("it is not a recognised value for Zephrane.MediaRep.Kind"),
        std::string::npos);
    EXPECT_EQ(readError<MediaRep>(R"(<media-rep kind="proxy-media"/>)").kind(),
              FCPXMLError::Kind::uninitializedAttribute);
}

TEST(MediaRepTest, SourceAsURL) {
    auto urlOf = [](std::string src) {
        return MediaRep(MediaRep::Kind::original, std::nullopt, std::move(src), std::nullopt,
                        std::nullopt)
            .srcUrl();
    };
    EXPECT_EQ(urlOf("file:///Volumes/Media/A%20B.mov"), "file:///Volumes/Media/A%20B.mov");
    EXPECT_FALSE(urlOf("file:///Volumes/Media/A B.mov"));
    EXPECT_FALSE(urlOf("/Volumes/Media/clip.mov"));
    EXPECT_FALSE(urlOf("file:///bad%2"));
}

TEST(EffectAndLocatorTest, RequiredAttributesAndOrder) {
    EXPECT_EQ(writeXML(Effect("r2", std::nullopt, "FFTitle", std::nullopt)),
              R"(<effect id="r2" uid="FFTitle"/>)");
    EXPECT_EQ(readError<Effect>(R"(<effect id="r2"/>)").kind(),
              FCPXMLError::Kind::uninitializedAttribute);
    EXPECT_EQ(readError<Effect>(R"(<effect uid="u"/>)").kind(),
              FCPXMLError::Kind::uninitializedAttribute);
    EXPECT_EQ(readError<Locator>(R"(<locator id="r3"/>)").kind(),
              FCPXMLError::Kind::uninitializedAttribute);
    Locator locator =
        readXML<Locator>(R"(<locator id="r3" url="not a url"><bookmark/></locator>)", V::v1_6);
    EXPECT_EQ(locator.bookmark.get(), Bookmark{""});
    EXPECT_EQ(writeXML(Locator("r3", "x", std::nullopt), V::v1_6), R"(<locator id="r3" url="x"/>)");
}

TEST(MediaTest, MulticamAndSequenceContent) {
    Media media("r4", "Scene 1", std::nullopt, std::nullopt, std::nullopt,
                MediaItem(Multicam("r1", std::nullopt, Time(3600, 1), TcFormat::df, std::nullopt)));
    std::string text = writeXML(media);
    EXPECT_EQ(
        text,
        R"(<media id="r4" name="Scene 1"><multicam format="r1" tcStart="3600s" tcFormat="DF"/></media>)");
    EXPECT_EQ(readXML<Media>(text), media);
    EXPECT_EQ(media.item->format().id, ID("r1"));
    Sequence sequence(std::nullopt, "r9", std::nullopt, std::nullopt, std::nullopt,
                      AudioRate::at48k, std::nullopt, std::nullopt, Spine());
    EXPECT_EQ(MediaItem(sequence).format().id, ID("r9"));
    EXPECT_FALSE(readXML<Media>(R"(<media id="r4"/>)").item.get());
    EXPECT_EQ(readError<Media>(R"(<media name="x"/>)").kind(),
              FCPXMLError::Kind::uninitializedAttribute);
    EXPECT_EQ(readError<Multicam>(R"(<multicam/>)").kind(),
              FCPXMLError::Kind::uninitializedAttribute);
}

TEST(MediaTest, RenderColorSpaceLivesOnlyInOneSixDocuments) {
    for (const char* element : {"multicam", "sequence"}) {
        std::string inner = std::string(element) == "sequence" ? "<spine/>" : "";
        std::string text = "<" + std::string(element) +
                           R"( format="r1" renderColorSpace="Rec. 709">)" + inner + "</" + element +
                           ">";
        std::string media = R"(<media id="r2">)" + text + "</media>";
        Media read = readXML<Media>(media, V::v1_6);
        std::string sixteen = writeXML(read, V::v1_6);
        EXPECT_NE(sixteen.find(R"(renderColorSpace="Rec. 709")"), std::string::npos) << sixteen;
        EXPECT_EQ(writeXML(read, V::v1_7).find("renderColorSpace"), std::string::npos);
        EXPECT_EQ(writeXML(readXML<Media>(media, V::v1_10), V::v1_6).find("renderColorSpace"),
                  std::string::npos);
    }
    EXPECT_EQ(
        writeXML(Multicam("r1", std::nullopt, std::nullopt, std::nullopt, std::nullopt), V::v1_6),
        R"(<multicam format="r1"/>)");
}

}  // namespace
}  // namespace zephrane

namespace zephrane {
namespace {

TEST(MediaTest, ValidationChecksTheMulticamFormatReference) {
    Multicam multicam("r1", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    auto collector = std::make_shared<Validate>();
    DefaultRegistry registry;
    multicam.validate(Require("self", collector, XMLContext(), registry));
    ASSERT_EQ(collector->violations.size(), 1u);
    EXPECT_EQ(collector->violations[0].required, "a reference to Format");

    auto resolved = std::make_shared<Validate>();
    addResource(registry,
                Format("r1", VideoFormat{"FFVideoFormat1080p25"}, std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt));
    multicam.validate(Require("self", resolved, XMLContext(), registry));
    EXPECT_TRUE(resolved->violations.empty());
}

}  // namespace
}  // namespace zephrane
