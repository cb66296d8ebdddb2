// Titles, text, text styles and their definitions: reading, writing and version gates.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "elements/element_io.h"
#include "support/element_checks.h"
#include "zephrane/model/titles/title.h"

namespace zephrane {
namespace {

using testing::readError;
using testing::readXML;
using testing::writeXML;

TEST(TitleDeclarations, MatchTheDocumentTypes) {
    testing::expectDeclarationsMatchDTD<Text, TextStyle, TextStyleDef, Title>();
}

TEST(TextStyle, RoundTripsMixedContentAndAttributes) {
    const std::string xml =
        R"(<text-style ref="ts1" font="Helvetica" fontSize="not a size" fontColor="1 0 0 1" )"
        R"(bold="0" alignment="justified"> Hello <param name="Blur" value="2"/> world </text-style>)";
    const TextStyle style = readXML<TextStyle>(xml);
    ASSERT_EQ(style.items->size(), 3u);
    EXPECT_EQ(style.items->at(0).get<PCDATA>()->value, " Hello ");
    EXPECT_TRUE(style.items->at(1).holds<Param>());
    EXPECT_EQ(style.items->at(2).get<PCDATA>()->value, " world ");
    EXPECT_EQ(style.bold.get(), false);
    EXPECT_EQ(style.alignment.get(), TextStyleAlignment::justified);
    EXPECT_EQ(writeXML(style), xml);
    EXPECT_EQ(readXML<TextStyle>(writeXML(style)), style);
}

TEST(TextStyle, CaptionAttributesExistFrom18) {
    TextStyle style;
    style.backgroundColor = "0 0 0 1";
    style.underline = true;
    style.font = "Futura";
    EXPECT_EQ(writeXML(style, FCPXMLVersion::v1_7), R"(<text-style font="Futura"/>)");
    EXPECT_EQ(writeXML(style, FCPXMLVersion::v1_8),
              R"(<text-style font="Futura" backgroundColor="0 0 0 1" underline="1"/>)");
    const TextStyle read = readXML<TextStyle>(
        R"(<text-style backgroundColor="x" underline="1"/>)", FCPXMLVersion::v1_7);
    EXPECT_EQ(read.backgroundColor.get(), std::nullopt);
    EXPECT_EQ(read.underline.get(), std::nullopt);
}

TEST(TextStyle, RefusesUnknownTextsAndNestedStyles) {
    const FCPXMLError alignment = readError<TextStyle>(R"(<text-style alignment="Justified"/>)");
    EXPECT_EQ(alignment.kind(), FCPXMLError::Kind::invalidAttribute);
    EXPECT_THAT(std::string(alignment.what()),
                ::testing::HasSubstr("it is not a recognised value for Zephrane.TextStyle.Alignment"));
    EXPECT_EQ(readError<TextStyle>(R"(<text-style bold="true"/>)").kind(),
              FCPXMLError::Kind::invalidAttribute);
    EXPECT_EQ(readError<TextStyle>(R"(<text-style>a<text-style/></text-style>)").kind(),
              FCPXMLError::Kind::invalidNode);
}

TEST(TextStyle, CopiesShareTheirContent) {
    TextStyle style;
    TextStyle copy = style;
    copy.setItems({"shared"});
    EXPECT_EQ(style.items->size(), 1u);
    TextStyle other;
    other.items = std::vector<TextStyle::Item>{"shared"};
    EXPECT_EQ(style, other);
    EXPECT_EQ(std::hash<TextStyle>{}(style), std::hash<TextStyle>{}(other));
    other.items = std::vector<TextStyle::Item>{"Shared"};
    EXPECT_NE(style, other);
}

TEST(TextStyleDef, RoundTripsInEveryVersionAndNeedsOneStyle) {
    const TextStyleDef def("ts1", "Basic", TextStyle({"x"}));
    for (FCPXMLVersion version : allFCPXMLVersions)
        EXPECT_EQ(readXML<TextStyleDef>(writeXML(def, version), version), def);
    EXPECT_EQ(writeXML(TextStyleDef("ts2", std::nullopt, TextStyle())),
              R"(<text-style-def id="ts2"><text-style/></text-style-def>)");
    EXPECT_EQ(readError<TextStyleDef>(R"(<text-style-def id="a"/>)").kind(),
              FCPXMLError::Kind::minimumChildren);
    EXPECT_EQ(readError<TextStyleDef>(
                  R"(<text-style-def id="a"><text-style/><text-style/></text-style-def>)")
                  .kind(),
              FCPXMLError::Kind::invalidNode);
    EXPECT_EQ(readError<TextStyleDef>(R"(<text-style-def><text-style/></text-style-def>)").kind(),
              FCPXMLError::Kind::uninitializedAttribute);
    TextStyleDef unnamed;
    unnamed.style = TextStyle();
    EXPECT_THROW(writeXML(unnamed), FCPXMLError);
    EXPECT_THAT(testing::violationsOf(TextStyleDef()), ::testing::IsEmpty());
}

TEST(Text, PlacementReadsBottomButIsWrittenOnlyWhenStored) {
    const Text plain = readXML<Text>(R"(<text>Hi</text>)");
    EXPECT_EQ(plain.placement.get(), TextPlacement::bottom);
    EXPECT_EQ(writeXML(plain), R"(<text>Hi</text>)");
    const Text bottom = readXML<Text>(R"(<text placement="bottom">Hi</text>)");
    EXPECT_EQ(writeXML(bottom), R"(<text placement="bottom">Hi</text>)");
    EXPECT_EQ(plain, bottom);
    EXPECT_EQ(std::hash<Text>{}(plain), std::hash<Text>{}(bottom));
    EXPECT_EQ(writeXML(Text("plain string")), R"(<text>plain string</text>)");
}

TEST(Text, CaptionAttributesExistFrom18) {
    const std::string xml =
        R"(<text display-style="roll-up" roll-up-height="3" position="10 20" alignment="center">)"
        "a\n<text-style font=\"F\">b</text-style> c</text>";
    const Text text = readXML<Text>(xml, FCPXMLVersion::v1_8);
    EXPECT_EQ(text.displayStyle.get(), TextDisplayStyle::rollUp);
    EXPECT_EQ(text.rollUpHeight.get(), "3");
    ASSERT_EQ(text.items->size(), 3u);
    EXPECT_EQ(text.items->at(0).get<PCDATA>()->value, "a\n");
    EXPECT_EQ(writeXML(text, FCPXMLVersion::v1_8), xml);
    EXPECT_EQ(writeXML(text, FCPXMLVersion::v1_7),
              "<text>a\n<text-style font=\"F\">b</text-style> c</text>");
    const Text old = readXML<Text>(xml, FCPXMLVersion::v1_7);
    EXPECT_EQ(old.displayStyle.get(), std::nullopt);
    EXPECT_EQ(old.rollUpHeight.get(), std::nullopt);
    EXPECT_EQ(readError<Text>(R"(<text alignment="justified"/>)").kind(),
              FCPXMLError::Kind::invalidAttribute);
    EXPECT_EQ(readError<Text>(R"(<text><param name="a"/></text>)").kind(),
              FCPXMLError::Kind::invalidNode);
}

TEST(Title, WritesOnlyWhatIsSet) {
    const Title title("r2", Time(10));
    EXPECT_EQ(writeXML(title, FCPXMLVersion::v1_6), R"(<title ref="r2" duration="10s"/>)");
    EXPECT_EQ(writeXML(title, FCPXMLVersion::v1_14), R"(<title ref="r2" duration="10s"/>)");
    try {
        (void)writeXML(Title());
        ADD_FAILURE() << "writing the default title succeeded";
    } catch (const FCPXMLError& error) {
        EXPECT_EQ(error.kind(), FCPXMLError::Kind::invalidAttribute);
        EXPECT_THAT(std::string(error.what()), ::testing::HasSubstr("ref"));
    }
}

TEST(Title, RoundTripsItsChildrenInOrder) {
    const std::string xml =
        R"(<title ref="r2" lane="1" offset="5s" name="Basic Title" start="3600s" )"
        R"(duration="10s" enabled="0" role="titles.English">)"
        R"(<param name="Position" key="9999/1/100/101" value="0 -400"/>)"
        R"(<text><text-style ref="ts1">One</text-style></text><text>Two</text><text>Three</text>)"
        R"(<text-style-def id="ts1"><text-style font="Helvetica"/></text-style-def>)"
        R"(<text-style-def id="ts2"><text-style/></text-style-def>)"
        R"(<note>n</note><adjust-transform position="1 2"/>)"
        R"(<title ref="r2" lane="2" offset="6s" duration="1s"/>)"
        R"(<marker start="3601s" duration="1/24s" value="m"/>)"
        R"(<filter-video ref="r3" name="Blur"/><metadata/></title>)";
    const Title title = readXML<Title>(xml);
    EXPECT_EQ(title.text->size(), 3u);
    EXPECT_EQ(title.textStyleDefs->size(), 2u);
    ASSERT_EQ(title.anchored->size(), 1u);
    EXPECT_TRUE(title.anchored->front().holds<Title>());
    EXPECT_FALSE(title.enabled.get());
    EXPECT_EQ(writeXML(title), xml);
    EXPECT_EQ(readXML<Title>(writeXML(title)), title);
}

TEST(Title, ReadingRefusesWhatTheFormatRefuses) {
    const struct {
        const char* xml;
        FCPXMLError::Kind kind;
    } cases[] = {
        {R"(<title duration="1s"/>)", FCPXMLError::Kind::uninitializedAttribute},
        {R"(<title ref="r"/>)", FCPXMLError::Kind::uninitializedAttribute},
        {R"(<title ref="r" duration="one"/>)", FCPXMLError::Kind::invalidAttribute},
        {R"(<title ref="r" lane="one" duration="1s"/>)", FCPXMLError::Kind::invalidAttribute},
        {R"(<title ref="r" duration="1s" enabled="true"/>)", FCPXMLError::Kind::invalidAttribute},
        {R"(<title ref="r" duration="1s"><note/><text/></title>)", FCPXMLError::Kind::invalidNode},
        {R"(<title ref="r" duration="1s"><note/><note/></title>)", FCPXMLError::Kind::invalidNode},
    };
    for (const auto& c : cases) EXPECT_EQ(readError<Title>(c.xml).kind(), c.kind) << c.xml;
}

TEST(Title, ValidationResolvesTheEffectReference) {
    const std::vector<Violation> violations = testing::violationsOf(Title("r9", Time(1)));
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_THAT(violations[0].description(), ::testing::HasSubstr("no value with ID: \"r9\""));
}

}  // namespace
}  // namespace zephrane
