// Metadata items and their typed values.
#include <gtest/gtest.h>

#include "elements/element_io.h"
#include "support/element_checks.h"
#include "zephrane/model/annotations/metadata.h"

namespace zephrane {
namespace {

using testing::readError;
using testing::readXML;
using testing::writeXML;
using V = FCPXMLVersion;

MetadataItem item(MetadataValue value) {
    return MetadataItem("com.apple.proapps.studio.scene", std::move(value), false, std::nullopt,
                        std::nullopt, std::nullopt);
}

TEST(MetadataTest, ValuesKeepTheirTypes) {
    const std::string key = R"(<md key="com.apple.proapps.studio.scene")";
    struct Case {
        MetadataValue value;
        std::string written;
    };
    const std::vector<Case> cases{
        {MetadataValue::string("12A"), key + R"( value="12A"/>)"},
        {MetadataValue::string(std::nullopt), key + "/>"},
        {MetadataValue::boolean(false), key + R"( value="0" type="boolean"/>)"},
        {MetadataValue::integer(-42), key + R"( value="-42" type="integer"/>)"},
        {MetadataValue::floatingPoint(0.5f), key + R"( value="0.5" type="float"/>)"},
        {MetadataValue::date(DateTime::literal("2026-12-14 09:30:00 +0100")),
         key + R"( value="2026-12-14 09:30:00 +0100" type="date"/>)"},
        {MetadataValue::timecode(*Timecode::parse("01:00:00;02")),
         key + R"( value="01:00:00;02" type="timecode"/>)"},
        {MetadataValue::array({"Anna", "Ben"}),
         key + "><array><string>Anna</string><string>Ben</string></array></md>"},
        {MetadataValue::array({}), key + "><array/></md>"},
        {MetadataValue::unsupported("boolean", "yes", std::nullopt),
         key + R"( value="yes" type="boolean"/>)"},
        {MetadataValue::unsupported("Integer", "3", std::nullopt),
         key + R"( value="3" type="Integer"/>)"},
        {MetadataValue::unsupported("integer", std::nullopt, std::nullopt),
         key + R"( type="integer"/>)"},
    };
    for (const Case& c : cases) {
        MetadataItem written = item(c.value);
        EXPECT_EQ(writeXML(written), c.written);
        EXPECT_EQ(readXML<MetadataItem>(c.written).value(), c.value) << c.written;
    }
    // An unsupported value whose type and text parse reads back typed.
    EXPECT_EQ(readXML<MetadataItem>(writeXML(item(MetadataValue::unsupported("boolean", "1", std::nullopt))))
                  .value(),
              MetadataValue::boolean(true));
    // Only the standard types' texts validate (others are kept for the documents that hold them).
    for (V version : allFCPXMLVersions) {
        for (std::size_t i = 0; i < 9; ++i) {
            EXPECT_EQ(testing::elementDTDViolations(cases[i].written, version), "") << cases[i].written;
        }
    }
}

TEST(MetadataTest, ValueTextWinsOverAListAndClearingRemovesAll) {
    MetadataItem both = readXML<MetadataItem>(
        R"(<md key="k" value="v"><array><string>a</string></array></md>)");
    EXPECT_EQ(both.value(), MetadataValue::string("v"));
    both.setValue(std::nullopt);
    EXPECT_EQ(writeXML(both), R"(<md key="k"/>)");
    EXPECT_EQ(both.value(), MetadataValue::string(std::nullopt));
    EXPECT_EQ(readError<MetadataItem>(R"(<md value="v"/>)").kind(),
              FCPXMLError::Kind::uninitializedAttribute);
}

TEST(MetadataTest, ItemAttributesAndTheList) {
    MetadataItem full("k", MetadataValue::string("v"), true, "Scene", "The scene", "ALE");
    EXPECT_EQ(writeXML(full),
              R"(<md key="k" value="v" editable="1" displayName="Scene" description="The scene" source="ALE"/>)");
    Metadata metadata({full, item(MetadataValue::integer(7))});
    const std::string xml = writeXML(metadata);
    EXPECT_EQ(readXML<Metadata>(xml), metadata);
    for (V version : allFCPXMLVersions) EXPECT_EQ(testing::elementDTDViolations(xml, version), "");
    EXPECT_EQ(writeXML(Metadata()), "<metadata/>");
}

}  // namespace
}  // namespace zephrane
