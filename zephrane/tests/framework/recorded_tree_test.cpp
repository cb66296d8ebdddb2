// A tree parsed for one read is built part by part as it is looked at. Walked and rendered, it
// must be the tree the plain parser builds at once: the same nodes in the same places, the same
// text byte for byte, and the same errors for text that is not a document.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "support/document_reading.h"
#include "support/dtd_documents.h"
#include "xml/consumed_tree.h"
#include "zephrane/model/base/fcpxml_version.h"
#include "zephrane/xml/xml_node.h"

namespace zephrane {
namespace {

/// Every node below `node` as one line each: kind, name, attributes, text and path.
void describeTree(const XMLNode& node, std::string& out) {
    out += std::to_string(static_cast<int>(node.kind())) + " " + node.name().value_or("-");
    for (const auto& [name, value] : node.attributes()) {
        out += " ";
        out += name;
        out += "=";
        out += value;
    }
    if (!node.isElement() && node.kind() != XMLNode::Kind::document)
        out += " [" + node.stringValue().value_or("") + "]";
    out += " " + node.xPath().value_or("detached") + " " + std::to_string(node.childCount()) +
           (node.hasChildren() ? " children\n" : " none\n");
    for (const XMLNodePtr& child : node.children()) {
        EXPECT_EQ(child->parent(), &node);
        describeTree(*child, out);
    }
}

void expectSameTree(const std::string& xml, const std::string& what) {
    SCOPED_TRACE(what);
    const XMLNodePtr plain = parseXMLDocument(xml);
    // Rendered before anything else looks at it, and walked on a tree of its own.
    EXPECT_EQ(detail::parseRecordedDocument(xml)->xmlString(true), plain->xmlString(true));
    EXPECT_EQ(detail::parseRecordedDocument(xml)->xmlString(false), plain->xmlString(false));
    std::string plainTree, recordedTree;
    describeTree(*plain, plainTree);
    const XMLNodePtr recorded = detail::parseRecordedDocument(xml);
    describeTree(*recorded, recordedTree);
    EXPECT_EQ(recordedTree, plainTree);
    EXPECT_EQ(recorded->documentTypeName(), plain->documentTypeName());
}

TEST(RecordedTreeTest, MarkupOfEveryKindIsTheTreeThePlainParserBuilds) {
    const struct {
        const char* what;
        const char* xml;
    } cases[] = {
        {"nested elements and layout",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE fcpxml>\n<fcpxml version=\"1.10\">\n  <resources>\n"
         "    <format id=\"r1\" frameDuration=\"1/25s\"/>\n    <asset id=\"r2\"><media-rep "
         "src=\"a&amp;b.mov\"/></asset>\n  </resources>\n  <library/>\n</fcpxml>\n"},
        {"comments and instructions everywhere",
         "<!-- before --><?pi data?><a><!-- x --><?p q r?><b/><!--y--></a><!-- after --><?end?>"},
        {"text, character references and CDATA",
         "<a>one &lt;two&gt; &#233;<b>in</b> three<![CDATA[<raw> ]]> four<![CDATA[]]></a>"},
        {"mixed content keeps its blanks",
         "<title><text>\n  <text-style ref=\"t\">Hello</text-style> <text-style>World</text-style>"
         "\n</text></title>"},
        {"white space alone is text where no element is",
         "<a>\n  <b>   </b>\n  <c>\n\t</c>\n</a>"},
        {"namespaces and prefixed attributes",
         "<a xmlns=\"urn:x\" xmlns:p=\"urn:p\" p:k=\"v\"><p:b p:q=\"&quot;&amp;&apos;\"/></a>"},
        {"attribute values with escapes and line breaks",
         "<a v=\"&#10;x&#9;y&lt;&gt;\" w='single \"quoted\"'/>"},
        {"an empty root", "<fcpxml/>"},
        {"deep nesting",
         "<a><b><c><d><e><f>deep</f></e></d><d2/></c></b><b2>t</b2></a>"},
    };
    for (const auto& test : cases) expectSameTree(test.xml, test.what);
}

TEST(RecordedTreeTest, SampleAndGeneratedDocumentsAreTheTreeThePlainParserBuilds) {
    const std::filesystem::path folder =
        std::filesystem::path(KORVEL_SHARED_TESTDATA) / "fcpxml-samples";
    std::size_t samples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".fcpxml") continue;
        expectSameTree(testing::fileText(entry.path()), entry.path().filename().string());
        ++samples;
    }
    EXPECT_GE(samples, 5u);
    for (const FCPXMLVersion version : {allFCPXMLVersions.front(), allFCPXMLVersions.back()}) {
        for (std::uint64_t seed = 1; seed <= 5; ++seed) {
            std::mt19937_64 random(seed * 7919 + static_cast<std::uint64_t>(version));
            expectSameTree(testing::dtdDocumentGenerator(version).document(random),
                           std::string(rawValue(version)) + " seed " + std::to_string(seed));
        }
    }
}

TEST(RecordedTreeTest, TextThatIsNoDocumentFailsAsThePlainParserFails) {
    const char* texts[] = {
        "",
        "no markup",
        "<a><b></a>",
        "<a>unclosed",
        "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
        "<a>&undeclared;</a>",
        "<a x=\"1\" x=\"2\"/>",
        "<a/><b/>",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::string plainError, recordedError;
        try {
            parseXMLDocument(text);
        } catch (const XMLParseError& error) {
            plainError = error.what();
        }
        try {
            detail::parseRecordedDocument(text);
        } catch (const XMLParseError& error) {
            recordedError = error.what();
        }
        EXPECT_FALSE(plainError.empty());
        EXPECT_EQ(recordedError, plainError);
    }
}

TEST(RecordedTreeTest, PartsTakenOutOfTheTreeOutliveIt) {
    const std::string xml = "<a><b k=\"v\"><c>text</c><!--n--></b><d/></a>";
    XMLNodePtr b;
    {
        const XMLNodePtr document = detail::parseRecordedDocument(xml);
        b = document->rootElement()->children().front();
    }
    // Its content was never looked at while the tree lived.
    EXPECT_EQ(b->xmlString(), "<b k=\"v\"><c>text</c><!--n--></b>");
    EXPECT_EQ(b->copy()->xmlString(), b->xmlString());
}

}  // namespace
}  // namespace zephrane
