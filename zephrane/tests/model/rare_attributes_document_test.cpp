// The attributes most elements leave unset keep their values apart from their boxes: set on
// every element type that declares one, a document reads, writes, compares, hashes and copies
// exactly as the same document without them, plus the attributes themselves.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "elements/dtd_check.h"
#include "zephrane/document/fcpxml.h"

namespace zephrane::testing {
namespace {

std::string everyElementText() {
    std::ifstream file(std::filesystem::path(KORVEL_TEST_FIXTURES) / "every_element.fcpxml");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Inserted {
    std::string element;     // the start of the element's tag in the fixture
    std::string attributes;  // as written, each with the space before it
};

// One element of each type that declares a rare attribute, all of them set.
const std::vector<Inserted> insertedRareAttributes = {
    {"<asset ", R"( projectionOverride="equirectangular" stereoscopicOverride="side by side")"
                R"( auxVideoFlags="flags &amp; more" heroEyeOverride="right")"},
    {"<media-rep ", R"( suggestedFilename="A001 copy.mov")"},
    {"<sequence ", R"( keywords="one, two")"},
    {"<spine>", R"( name="Main")"},
    {"<param ", R"( auxValue="aux")"},
    {"<keyframe ", R"( auxValue="")"},
    {"<filter-video ", R"( nameOverride="Blur")"},
    {"<filter-audio ", R"( nameOverride="EQ")"},
    {"<md ", R"( displayName="Reel" description="The reel" source="camera")"},
};

std::string withRareAttributes(std::string text) {
    for (const Inserted& each : insertedRareAttributes) {
        const std::size_t at = text.find(each.element);
        EXPECT_NE(at, std::string::npos) << each.element;
        if (at == std::string::npos) continue;
        const std::size_t nameEnd = at + each.element.size() - 1;  // before the space or '>'
        text.insert(nameEnd, each.attributes);
    }
    return text;
}

std::string withoutInserted(std::string text) {
    for (const Inserted& each : insertedRareAttributes) {
        // Written one by one in the writer's order: each name="value" goes on its own.
        std::string rest = each.attributes;
        while (!rest.empty()) {
            const std::size_t valueEnd = rest.find('"', rest.find('"') + 1);
            const std::string one = rest.substr(0, valueEnd + 1);
            rest.erase(0, valueEnd + 1);
            const std::size_t at = text.find(one);
            EXPECT_NE(at, std::string::npos) << one << " not written";
            if (at != std::string::npos) text.erase(at, one.size());
        }
    }
    return text;
}

FCPXML deepCopyOfDocument(const FCPXML& document) {
    FCPXML copy(document.version);
    copy.assignDeepCopy(document);
    return copy;
}

TEST(RareAttributesDocument, WriteAsTheDocumentWithoutThemPlusTheirText) {
    const FCPXML plain = FCPXML::fromXMLString(everyElementText());
    const std::string plainText = plain.toXMLString(FCPXMLVersion::v1_14);

    const FCPXML document = FCPXML::fromXMLString(withRareAttributes(everyElementText()));
    const std::string written = document.toXMLString(FCPXMLVersion::v1_14);
    EXPECT_EQ(dtdViolations(written, FCPXMLVersion::v1_14), "");
    EXPECT_EQ(withoutInserted(written), plainText);
    EXPECT_NE(document, plain);

    const FCPXML read = FCPXML::fromXMLString(written);
    EXPECT_EQ(read, document);
    EXPECT_EQ(read.propertiesHash(), document.propertiesHash());
    EXPECT_EQ(read.toXMLString(FCPXMLVersion::v1_14), written);

    // A deep copy is equal and writes the same text, and keeps its values when another
    // document takes the plain one's values (which then writes as the plain one).
    const FCPXML copy = deepCopyOfDocument(document);
    EXPECT_EQ(copy, document);
    EXPECT_EQ(copy.propertiesHash(), document.propertiesHash());
    EXPECT_EQ(copy.toXMLString(FCPXMLVersion::v1_14), written);
    FCPXML cleared = FCPXML::fromXMLString(written);
    cleared.assignDeepCopy(plain);
    EXPECT_EQ(cleared, plain);
    EXPECT_EQ(cleared.propertiesHash(), plain.propertiesHash());
    EXPECT_EQ(cleared.toXMLString(FCPXMLVersion::v1_14), plainText);
    EXPECT_EQ(copy.toXMLString(FCPXMLVersion::v1_14), written);

    // Set again from the document that has them: the same text once more.
    cleared.assignDeepCopy(document);
    EXPECT_EQ(cleared, document);
    EXPECT_EQ(cleared.toXMLString(FCPXMLVersion::v1_14), written);
}

}  // namespace
}  // namespace zephrane::testing
