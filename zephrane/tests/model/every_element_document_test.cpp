// One document holding every element of the format, read and written for each version:
// each written document is valid by that version's document type, keeps every element the
// version has, and reads back to the same model.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "elements/dtd_check.h"
#include "support/fcpxml_dtd.h"
#include "support/model_element_types.h"

namespace zephrane::testing {
namespace {

std::string fixture() {
    std::ifstream file(std::filesystem::path(KORVEL_TEST_FIXTURES) / "every_element.fcpxml");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void collectNames(const XMLNode& node, std::set<std::string>& names) {
    if (node.isElement()) names.insert(*node.name());
    for (const XMLNodePtr& child : node.children()) collectNames(*child, names);
}

std::set<std::string> elementNames(const std::string& xml) {
    std::set<std::string> names;
    collectNames(*parseXMLDocument(xml)->rootElement(), names);
    return names;
}

TEST(EveryElementDocument, HoldsEveryElementTypeOfTheModel) {
    const std::string source = fixture();
    ASSERT_EQ(dtdViolations(source, FCPXMLVersion::v1_14), "");
    const std::set<std::string> written =
        elementNames(FCPXML::fromXMLString(source).toXMLString(FCPXMLVersion::v1_14));
    for (const auto& [name, declared] : modelDeclarations(FCPXMLVersion::v1_14)) {
        EXPECT_TRUE(written.contains(name)) << name;
    }
}

class EveryElementDocumentVersions : public ::testing::TestWithParam<FCPXMLVersion> {};

TEST_P(EveryElementDocumentVersions, IsValidKeepsWhatTheVersionHasAndReadsBack) {
    const FCPXMLVersion version = GetParam();
    const FCPXML document = FCPXML::fromXMLString(fixture());
    const std::string written = document.toXMLString(version);
    EXPECT_EQ(dtdViolations(written, version), "") << written;

    const std::set<std::string> names = elementNames(written);
    for (const auto& [name, element] : fcpxmlDTD(version).elements) {
        EXPECT_TRUE(names.contains(name)) << name << " left out";
    }

    const FCPXML read = FCPXML::fromXMLString(written);
    EXPECT_EQ(read.toXMLString(version), written);
    if (version == FCPXMLVersion::v1_14) {
        EXPECT_EQ(read, document);
    }
}

INSTANTIATE_TEST_SUITE_P(AllVersions, EveryElementDocumentVersions,
                         ::testing::ValuesIn(allFCPXMLVersions), [](const auto& info) {
                             std::string name(rawValue(info.param));
                             name[1] = '_';
                             return "v" + name;
                         });

}  // namespace
}  // namespace zephrane::testing
