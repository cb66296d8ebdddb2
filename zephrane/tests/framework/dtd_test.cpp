// The declarations of the framework's test element types against the format's DTDs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/fcpxml_dtd.h"
#include "test_elements.h"

namespace zephrane::framework_testing {
namespace {

using ::testing::IsEmpty;
using zephrane::testing::DTD;
using zephrane::testing::DTDElement;
using zephrane::testing::dtdMismatches;
using zephrane::testing::fcpxmlDTD;
using zephrane::testing::parseDTD;

TEST(DTDReader, ReadsElementsAttributesAndEntities) {
    const DTD dtd = parseDTD(R"(
    <!ENTITY % time "CDATA">
    <!ENTITY % items "a | b">
    <!-- <!ELEMENT ignored EMPTY> -->
    <!ELEMENT e (note?, (%items;)*, #PCDATA)>
    <!ATTLIST e x %time; #REQUIRED y (0 | 1) "1">
    <!ATTLIST e z CDATA #FIXED "k" w CDATA #IMPLIED>)");
    ASSERT_TRUE(dtd.elements.contains("e"));
    EXPECT_FALSE(dtd.elements.contains("ignored"));
    const DTDElement& e = dtd.elements.at("e");
    EXPECT_EQ(e.children, (std::set<std::string>{"note", "a", "b"}));
    EXPECT_TRUE(e.text);
    EXPECT_EQ(e.attributes, (std::set<std::string>{"x", "y", "z", "w"}));
    EXPECT_EQ(e.requiredAttributes, (std::set<std::string>{"x"}));
}

TEST(DTDReader, FormatDTDsDeclareTheCoreElements) {
    for (FCPXMLVersion version : allFCPXMLVersions) {
        const DTD& dtd = fcpxmlDTD(version);
        EXPECT_TRUE(dtd.elements.contains("fcpxml"));
        EXPECT_EQ(dtd.elements.contains("caption"), version >= FCPXMLVersion::v1_8)
            << rawValue(version);
        EXPECT_EQ(dtd.elements.at("asset").children.contains("media-rep"),
                  version >= FCPXMLVersion::v1_9);
    }
}

TEST(DTDCheck, TestElementTypesMatchTheFormat) {
    for (FCPXMLVersion version : allFCPXMLVersions) {
        SCOPED_TRACE(rawValue(version));
        EXPECT_THAT(dtdMismatches<FadeIn>(version, true), IsEmpty());
        EXPECT_THAT(dtdMismatches<FadeOut>(version, true), IsEmpty());
        EXPECT_THAT(dtdMismatches<Keyframe>(version), IsEmpty());
        EXPECT_THAT(dtdMismatches<KeyframeAnimation>(version, true), IsEmpty());
        EXPECT_THAT(dtdMismatches<Param>(version), IsEmpty());
        EXPECT_THAT(dtdMismatches<Mute>(version, true), IsEmpty());
    }
    // A declaration that disagrees is reported.
    EXPECT_THAT(dtdMismatches<Gap>(FCPXMLVersion::v1_14),
                ::testing::Contains("1.14 gap: undeclared attribute format"));
}

}  // namespace
}  // namespace zephrane::framework_testing
