// A tree parsed for one read is built part by part as it is looked at. Walked and rendered, it
// must be the tree the plain parser builds at once: the same nodes in the same places, the same
// text byte for byte, and the same errors for text that is not a document.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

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

/// Every element below `node` (itself included), in document order.
void collectElements(const XMLNodePtr& node, std::vector<XMLNodePtr>& out) {
    if (node->isElement()) out.push_back(node);
    for (const XMLNodePtr& child : node->children()) collectElements(child, out);
}

TEST(RecordedTreeTest, AttributesChangedInARecordedTreeChangeAsInAPlainTree) {
    // A recorded element reads its attributes from the recording until they change.
    const std::string xml =
        "<a x=\"1\" y=\"two\"><b k=\"v\" l=\"&amp;w\"><c m=\"n\"/><c/></b><d p=\"q\">t</d>"
        "<e r=\"s\" u=\"v\" w=\"x\"/><f g=\"h\"><i j=\"k\"/></f></a>";
    const auto change = [](XMLNode& element, int how) {
        switch (how) {
            case 0: element.setAttribute("y", "changed"); break;   // replaces or appends
            case 1: element.setAttribute("new", "added"); break;
            case 2: element.removeAttribute("k"); break;
            case 3: element.removeAttribute("absent"); break;
            case 4: element.addAttribute(*XMLNode::makeAttribute("r", "node")); break;
            case 5: element.shrinkToFit(); break;
            case 6: element.collapseToText(); break;
            default: element.removeAllChildren(); break;
        }
    };
    for (int how = 0; how < 8; ++how) {
        SCOPED_TRACE(how);
        const XMLNodePtr plain = parseXMLDocument(xml);
        const XMLNodePtr recorded = detail::parseRecordedDocument(xml);
        std::vector<XMLNodePtr> plainElements, recordedElements;
        collectElements(plain, plainElements);
        collectElements(recorded, recordedElements);
        ASSERT_EQ(recordedElements.size(), plainElements.size());
        for (std::size_t i = 0; i < plainElements.size(); ++i) {
            // Each element's attributes are read before and after the change, its copy kept.
            EXPECT_EQ(recordedElements[i]->attribute("k"), plainElements[i]->attribute("k"));
            const XMLNodePtr copyBefore = recordedElements[i]->copy();
            const std::string before = plainElements[i]->xmlString();
            change(*plainElements[i], how);
            change(*recordedElements[i], how);
            EXPECT_EQ(recordedElements[i]->xmlString(), plainElements[i]->xmlString());
            EXPECT_EQ(recordedElements[i]->excerpt(4), plainElements[i]->excerpt(4));
            EXPECT_EQ(recordedElements[i]->attributeView("y"), plainElements[i]->attributeView("y"));
            EXPECT_EQ(copyBefore->xmlString(), before);
        }
        EXPECT_EQ(recorded->xmlString(true), plain->xmlString(true));
    }
}

TEST(RecordedTreeTest, ElementsOfALargeRecordingReadInAnyOrderAreThePlainParsersElements) {
    // Whatever order the elements are looked at and let go in, and whether the document
    // outlives them or not, every one read is the plain parser's.
    std::mt19937_64 random(20261216);
    std::string xml = "<root>";
    for (int i = 0; i < 3000; ++i) {
        xml += "<item id=\"i" + std::to_string(i) + "\" name=\"" + std::string(20 + i % 90, 'n') +
               "\"><part n=\"" + std::to_string(i) + "\">" + std::string(30 + i % 200, 't') +
               "</part><part/><!--c" + std::to_string(i) + "--></item>";
    }
    xml += "</root>";
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const XMLNodePtr plain = parseXMLDocument(xml);
        XMLNodePtr recorded = detail::parseRecordedDocument(xml);
        const std::vector<XMLNodePtr>& plainItems = plain->rootElement()->children();
        std::vector<XMLNodePtr> items = recorded->rootElement()->children();
        if (round % 2 == 1) recorded.reset();  // the items outlive the document
        std::vector<std::size_t> order(items.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        if (round == 2 || round == 3) std::reverse(order.begin(), order.end());
        if (round >= 4) std::shuffle(order.begin(), order.end(), random);
        for (std::size_t index : order) {
            // Some are looked at only through their attributes, some let go unread.
            switch (random() % 4) {
                case 0:
                    EXPECT_EQ(items[index]->attribute("name"), plainItems[index]->attribute("name"));
                    break;
                case 1:
                    break;
                default:
                    ASSERT_EQ(items[index]->xmlString(), plainItems[index]->xmlString());
            }
            items[index].reset();
        }
    }
}

/// Whether the page holding `at` is resident.
bool resident(const char* at) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(at) / page * page;
    unsigned char state = 0;
    EXPECT_EQ(::mincore(reinterpret_cast<void*>(start), page, &state), 0);
    return (state & 1) != 0;
}

TEST(RecordedTreeTest, TheRecordingGoesBackToTheSystemAsTheElementsReadingItGo) {
    // The recording of a few megabytes: the part that only the elements let go of read is
    // given back while the rest is still read, and what is still read is the plain parser's.
    std::string xml = "<root>";
    for (int i = 0; i < 20000; ++i) {
        xml += "<item id=\"i" + std::to_string(i) + "\" name=\"" + std::string(20 + i % 90, 'n') +
               "\"><part n=\"" + std::to_string(i) + "\">text</part></item>";
    }
    xml += "</root>";
    const XMLNodePtr plain = parseXMLDocument(xml);
    const std::vector<XMLNodePtr>& plainItems = plain->rootElement()->children();
    const XMLNodePtr recorded = detail::parseRecordedDocument(xml);
    std::vector<XMLNodePtr> items = detail::takeChildren(*recorded->rootElement());
    ASSERT_EQ(items.size(), plainItems.size());
    // Attributes are read in the recording itself.
    const char* first = items.front()->attributeView("id")->data();
    const char* last = items.back()->attributeView("id")->data();
    EXPECT_TRUE(resident(first));
    EXPECT_TRUE(resident(last));
    const std::size_t half = items.size() / 2;
    for (std::size_t i = 0; i < half; ++i) {
        if (i % 3 == 0) {
            ASSERT_EQ(items[i]->xmlString(), plainItems[i]->xmlString());
        }
        items[i].reset();
    }
    EXPECT_FALSE(resident(first));
    EXPECT_TRUE(resident(last));
    for (std::size_t i = items.size(); i-- > half;) {
        ASSERT_EQ(items[i]->xmlString(), plainItems[i]->xmlString());
        items[i].reset();
    }
}

}  // namespace
}  // namespace zephrane
