// A document's text is written straight from the model, each element kept only as its text
// once it is complete. That text must be the text of the whole written tree, byte for byte:
// for the sample documents and for random documents of every version, written at their own
// version and at the oldest and newest, with and without a hook that changes every element.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/document_reading.h"
#include "support/dtd_documents.h"
#include "zephrane/document/fcpxml.h"

namespace zephrane {
namespace {

using testing::fileText;

/// A hook that changes what a plain write gives: the children of every element in reverse
/// order, and a mark on each element with children.
void reverseChildren(XMLNode& element) {
    std::vector<XMLNodePtr> children = element.children();
    if (children.empty()) return;
    element.removeAllChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) element.addChild(*it);
    element.setAttribute("reversed", std::to_string(children.size()));
}

/// The hook run over a whole tree, children before their parent, leaving out content the
/// model keeps as it was read (that of reserved elements).
void runOverTree(XMLNode& element, WrittenElementHook hook) {
    if (element.name() != "reserved") {
        for (const XMLNodePtr& child : element.children()) {
            if (child->isElement()) runOverTree(*child, hook);
        }
    }
    hook(element);
}

/// The text of the whole written tree, the hook (when given) run over it.
std::string plainText(const FCPXML& document, FCPXMLVersion version, WrittenElementHook hook) {
    const XMLNodePtr tree = document.toXMLDocument(version);
    if (hook) runOverTree(*tree->rootElement(), hook);
    return documentXMLString(*tree);
}

void expectTextsOfTheWholeTree(const std::string& source, const std::string& what) {
    const FCPXML document = FCPXML::fromXMLString(source);
    for (const FCPXMLVersion version :
         {document.version, allFCPXMLVersions.front(), allFCPXMLVersions.back()}) {
        SCOPED_TRACE(what + " written for " + std::string(rawValue(version)));
        std::string written;
        try {
            written = document.toXMLString(version);
        } catch (const std::exception&) {
            // A version that cannot hold the content fails the same way either way.
            EXPECT_ANY_THROW(document.toXMLDocument(version));
            continue;
        }
        EXPECT_EQ(written, plainText(document, version, nullptr));
        std::string piecewise;
        document.writeXML([&piecewise](std::string_view piece) { piecewise += piece; }, version);
        EXPECT_EQ(piecewise, written);
        EXPECT_EQ(document.toXMLString(version, reverseChildren),
                  plainText(document, version, reverseChildren));
    }
}

TEST(WrittenTextTest, SampleDocumentsAsTheWholeTreeWritesThem) {
    const std::filesystem::path folder =
        std::filesystem::path(KORVEL_SHARED_TESTDATA) / "fcpxml-samples";
    std::size_t samples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".fcpxml") continue;
        expectTextsOfTheWholeTree(fileText(entry.path()), entry.path().filename().string());
        ++samples;
    }
    EXPECT_GE(samples, 5u);
}

TEST(WrittenTextTest, GeneratedDocumentsAsTheWholeTreeWritesThem) {
    std::size_t compared = 0;
    for (const FCPXMLVersion version : allFCPXMLVersions) {
        const auto& generator = testing::dtdDocumentGenerator(version);
        for (std::uint64_t seed = 1; seed <= 12; ++seed) {
            std::mt19937_64 random(seed * 7919 + static_cast<std::uint64_t>(version));
            const std::string xml = generator.document(random);
            if (!generator.violations(xml).empty()) continue;
            std::optional<FCPXML> readable;
            try {
                readable = FCPXML::fromXMLString(xml);
            } catch (const std::exception&) {
                continue;  // reading is tested elsewhere
            }
            expectTextsOfTheWholeTree(xml, std::string(rawValue(version)) + " seed " +
                                               std::to_string(seed));
            ++compared;
        }
    }
    EXPECT_GE(compared, allFCPXMLVersions.size() * 6);
}

}  // namespace
}  // namespace zephrane
