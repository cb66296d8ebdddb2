// Captions: timed text connected to clips, from 1.8 on.
#include <gtest/gtest.h>

#include <string>

#include "elements/element_io.h"
#include "support/element_checks.h"
#include "zephrane/model/clips/anchor_item.h"

namespace zephrane {
namespace {

using testing::readError;
using testing::readXML;
using testing::writeXML;
using V = FCPXMLVersion;

constexpr const char* fullCaption =
    R"(<caption lane="2" offset="1s" name="Hello" start="3600s" duration="2s" enabled="0" )"
    R"(role="iTT?captionFormat=ITT.en"><text placement="bottom"><text-style ref="ts1">Hello)"
    R"(</text-style></text><text>world</text><text-style-def id="ts1"><text-style )"
    R"(font="Helvetica"/></text-style-def><note>First line</note></caption>)";

TEST(Caption, ExistsFrom18AndWritesOnlyWhatIsSet) {
    Caption caption;
    caption.duration = Time(2, 1);
    const struct {
        V version;
        const char* written;
    } cases[] = {
        {V::v1_6, ""},
        {V::v1_7, ""},
        {V::v1_8, R"(<caption duration="2s"/>)"},
        {V::v1_14, R"(<caption duration="2s"/>)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(writeXML(caption, c.version), c.written) << rawValue(c.version);
    }
}

TEST(Caption, ReadsAndWritesItsContentInOrder) {
    const Caption caption = readXML<Caption>(fullCaption, V::v1_8);
    EXPECT_EQ(caption.text->size(), 2u);
    EXPECT_EQ(caption.textStyleDefs->size(), 1u);
    ASSERT_TRUE(caption.note.get());
    EXPECT_EQ(caption.note.get()->value, "First line");
    EXPECT_FALSE(caption.enabled.get());
    EXPECT_EQ(caption.role.get(), "iTT?captionFormat=ITT.en");  // plain text, not a role
    for (V version : {V::v1_8, V::v1_11, V::v1_14}) {
        EXPECT_EQ(writeXML(caption, version), fullCaption) << rawValue(version);
        EXPECT_EQ(testing::elementDTDViolations(writeXML(caption, version), version), "");
    }
    EXPECT_EQ(readXML<Caption>(writeXML(caption), V::v1_14), caption);

    // Read without "enabled" it is enabled, equal to one built so, and writes no "enabled".
    const Caption plain = readXML<Caption>(R"(<caption duration="1s"/>)");
    EXPECT_TRUE(plain.enabled.get());
    EXPECT_EQ(plain, Caption(std::nullopt, std::nullopt, std::nullopt, std::nullopt, Time(1, 1),
                             true, std::nullopt, {}, {}, std::nullopt));
    EXPECT_EQ(writeXML(plain), R"(<caption duration="1s"/>)");
}

TEST(Caption, RefusesWhatTheFormatDoesNot) {
    using K = FCPXMLError::Kind;
    const struct {
        const char* xml;
        K kind;
    } cases[] = {
        {R"(<caption name="no duration"/>)", K::uninitializedAttribute},
        {R"(<caption duration="1s" enabled="yes"/>)", K::invalidAttribute},
        {R"(<caption duration="1s"><note>n</note><text>late</text></caption>)", K::invalidNode},
        {R"(<caption duration="1s"><param name="p"/></caption>)", K::invalidNode},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readError<Caption>(c.xml).kind(), c.kind) << c.xml;
    }
    EXPECT_THROW((void)writeXML(Caption(), V::v1_8), FCPXMLError);  // duration never set
    EXPECT_EQ(writeXML(Caption(), V::v1_7), "");
}

// A connected caption is read whatever the document's version, and left out where the
// version has none; the other connected items keep their order.
TEST(Caption, ConnectedCaptionsFollowTheVersion) {
    const AnchorItem read = readXML<AnchorItem>(R"(<caption duration="1s"/>)", V::v1_7);
    ASSERT_TRUE(read.holds<Caption>());
    EXPECT_EQ(read.available(), from(V::v1_8));

    Audio audio;
    audio.ref = "r1";
    audio.duration = Time(1, 1);
    LiveDrawing drawing;
    drawing.duration = Time(1, 1);
    Gap gap;
    gap.anchored = {AnchorItem(audio), read, AnchorItem(drawing)};
    const std::string audioText = R"(<audio ref="r1" duration="1s"/>)";
    const std::string captionText = R"(<caption duration="1s"/>)";
    const std::string drawingText = R"(<live-drawing duration="1s"/>)";
    const struct {
        V version;
        std::string content;
    } cases[] = {
        {V::v1_7, audioText},
        {V::v1_8, audioText + captionText},
        {V::v1_11, audioText + captionText + drawingText},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(writeXML(gap, c.version), R"(<gap duration="0s">)" + c.content + "</gap>")
            << rawValue(c.version);
    }
}

}  // namespace
}  // namespace zephrane
