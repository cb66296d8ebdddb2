// The XML tree: safe parsing, white space, rendering, paths and text content.
#include "zephrane/xml/xml_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "test_elements.h"
#include "zephrane/model/base/pcdata.h"
#include "zephrane/xml/element_children.h"

namespace zephrane::framework_testing {
namespace {

std::string parseError(std::string_view xml) {
    try {
        parseXMLDocument(xml);
    } catch (const XMLParseError& error) {
        return error.what();
    }
    return "ok";
}

TEST(XMLParsing, RefusesEntityDeclarationsAndExternalReferences) {
    const std::string_view refused[] = {
        R"(<!DOCTYPE a [<!ENTITY e SYSTEM "file:///etc/passwd">]><a>&e;</a>)",
        R"(<!DOCTYPE a [<!ENTITY x "xx"><!ENTITY y "&x;&x;&x;&x;">]><a>&y;</a>)",
        R"(<!DOCTYPE a [<!ENTITY % p SYSTEM "http://example.invalid/p.dtd"> %p;]><a/>)",
        R"(<!DOCTYPE a [<!ENTITY u SYSTEM "x" NDATA gif>]><a/>)",
    };
    for (std::string_view xml : refused) {
        EXPECT_EQ(parseError(xml), "documents that declare entities are not accepted") << xml;
    }
    // An external DTD is never loaded; an entity it might define stays undeclared.
    EXPECT_NE(parseError(R"(<!DOCTYPE a SYSTEM "http://example.invalid/a.dtd"><a>&e;</a>)"), "ok");
    EXPECT_NE(parseError("<a>"), "ok");
    EXPECT_NE(parseError(""), "ok");
    EXPECT_EQ(parseError(R"(<?xml version="1.0"?><!DOCTYPE fcpxml><fcpxml version="1.10"/>)"),
              "ok");
}

TEST(XMLParsing, DropsLayoutWhiteSpaceAndKeepsComments) {
    XMLNodePtr document = parseXMLDocument("<a>\n  <b> x </b>\n  <!-- c -->\n  <d>  </d>\n</a>");
    XMLNodePtr root = document->rootElement();
    ASSERT_EQ(root->childCount(), 3u);
    EXPECT_EQ(root->children()[0]->xmlString(), "<b> x </b>");
    EXPECT_EQ(root->children()[1]->xmlString(), "<!-- c -->");
    EXPECT_EQ(root->children()[2]->stringValue(), "  ");  // white space alone is content
    EXPECT_EQ(document->documentTypeName(), std::nullopt);
}

TEST(XMLNodes, RenderingEscapesAndPaths) {
    XMLNodePtr document = parseXMLDocument(
        R"(<a k="&quot;1&quot; &amp; &lt;2&gt;"><b/><b><c>t&amp;&lt;</c></b></a>)");
    XMLNodePtr root = document->rootElement();
    EXPECT_EQ(root->attribute("k"), R"("1" & <2>)");
    EXPECT_EQ(root->xmlString(),
              R"(<a k="&quot;1&quot; &amp; &lt;2&gt;"><b/><b><c>t&amp;&lt;</c></b></a>)");
    XMLNodePtr c = root->children()[1]->children()[0];
    EXPECT_EQ(c->xPath(), "/a[1]/b[2]/c[1]");
    EXPECT_EQ(c->copy()->xPath(), std::nullopt);
    XMLNodePtr orphan = parseXMLDocument("<a><b/></a>")->rootElement()->children()[0];
    EXPECT_EQ(orphan->parent(), nullptr);  // its document is gone
    EXPECT_EQ(orphan->xPath(), std::nullopt);
    EXPECT_EQ(c->stringValue(), "t&<");

    XMLNodePtr built = XMLNode::makeElement("e");
    built->setAttribute("v", "line\nbreak\t\"q\"");
    built->addChild(XMLNode::makeCDATA("a]]>b"));
    EXPECT_EQ(built->xmlString(),
              R"(<e v="line&#10;break&#9;&quot;q&quot;"><![CDATA[a]]]]><![CDATA[>b]]></e>)");
    EXPECT_EQ(parseXMLElement(built->xmlString())->attribute("v"), "line\nbreak\t\"q\"");
    EXPECT_EQ(parseXMLElement(built->xmlString())->stringValue(), "a]]>b");
}

/// Collapses every element below `node` that allows it, innermost first, as the writer does.
void collapseFromTheLeaves(const XMLNodePtr& node) {
    for (const XMLNodePtr& child : node->children()) collapseFromTheLeaves(child);
    node->collapseToText();
}

TEST(XMLNodes, CollapsedElementsRenderAsTheirTree) {
    // Each fragment is rendered whole (the reference), then again with its elements
    // collapsed, in place at several depths, indented and compact.
    const std::string_view fragments[] = {
        R"(<a x="1"><b y="line&#10;break&#9;tab"><c/><c z="&quot;&lt;"/></b><d/></a>)",
        R"(<a><!-- remark --><b><![CDATA[x]]></b><?pi some data?><e>t &amp; u</e></a>)",
        R"(<a>text <b>bold</b> and <i><b>more</b></i>.</a>)",  // mixed content: compact
        R"(<a><b>   spaces   </b><c>  <d/></c></a>)",
        "<a><b>a line\nbreak</b><c><d/></c></a>",  // the text refuses; its parent too
        "<a><!-- two\nlines --><b/></a>",
        R"(<a/>)",
    };
    for (std::string_view fragment : fragments) {
        const std::pair<std::string_view, std::string_view> wrappers[] = {
            {"", ""}, {"<w>", "</w>"}, {"<w><v>", "</v></w>"}, {"<w>x", "</w>"}};
        for (const auto& [open, close] : wrappers) {
            const std::string text = std::string(open) + std::string(fragment) + std::string(close);
            const XMLNodePtr reference = parseXMLDocument(text);
            const XMLNodePtr collapsed = parseXMLDocument(text);
            collapseFromTheLeaves(collapsed->rootElement());
            EXPECT_EQ(collapsed->xmlString(true), reference->xmlString(true)) << text;
            EXPECT_EQ(collapsed->rootElement()->xmlString(false),
                      reference->rootElement()->xmlString(false))
                << text;
            EXPECT_EQ(collapsed->copy()->xmlString(true), reference->xmlString(true)) << text;
            for (const bool pretty : {true, false}) {
                EXPECT_EQ(collapsed->renderedSize(pretty), reference->xmlString(pretty).size());
                EXPECT_EQ(reference->renderedSize(pretty), reference->xmlString(pretty).size());
            }
        }
    }
    const XMLNodePtr broken = parseXMLElement("<a><b>one\ntwo</b></a>");
    EXPECT_FALSE(broken->children()[0]->collapseToText());
    EXPECT_FALSE(broken->collapseToText());
    EXPECT_FALSE(broken->isCollapsed());
    EXPECT_FALSE(XMLNode::makeText("t")->collapseToText());
}

TEST(XMLNodes, LargeContainersKeepTheirCollapsedChildren) {
    const XMLNodePtr container = XMLNode::makeElement("resources");
    const std::string value(1000, 'v');
    const std::size_t count = XMLNode::collapsedTextLimit / value.size() + 10;
    for (std::size_t i = 0; i < count; ++i) {
        XMLNodePtr child = XMLNode::makeElement("asset");
        child->setAttribute("src", value);
        ASSERT_TRUE(child->collapseToText());
        container->addChild(child);
    }
    const std::string reference = container->xmlString(true);
    EXPECT_FALSE(container->collapseToText());
    EXPECT_EQ(container->childCount(), count);
    EXPECT_EQ(container->xmlString(true), reference);
}

TEST(XMLNodes, AttributesKeepTheOrderAndValuesTheyWereGiven) {
    // Random additions, replacements and removals against a plain list of pairs.
    std::mt19937 random(9);
    const std::vector<std::string> names = {"id", "name", "a", "start", "", "x:y"};
    const std::vector<std::string> values = {"", "1", std::string("nul\0byte", 8),
                                             std::string(300, 'l'), "a \"q\" & <b>\n"};
    for (int round = 0; round < 50; ++round) {
        const XMLNodePtr element = XMLNode::makeElement("e");
        std::vector<std::pair<std::string, std::string>> expected;
        for (int step = 0; step < 30; ++step) {
            const std::string& name = names[random() % names.size()];
            const auto found = std::find_if(expected.begin(), expected.end(),
                                            [&](const auto& entry) { return entry.first == name; });
            if (random() % 4 == 0) {
                element->removeAttribute(name);
                if (found != expected.end()) expected.erase(found);
            } else {
                const std::string& value = values[random() % values.size()];
                element->setAttribute(name, value);
                if (found != expected.end()) {
                    found->second = value;
                } else {
                    expected.emplace_back(name, value);
                }
            }
            if (step % 7 == 0) element->shrinkToFit();
            const std::vector<std::pair<std::string, std::string>> actual(
                element->attributes().begin(), element->attributes().end());
            ASSERT_EQ(actual, expected);
            ASSERT_EQ(element->attributes().size(), expected.size());
            for (const std::string& n : names) {
                const auto entry = std::find_if(expected.begin(), expected.end(),
                                                [&](const auto& e) { return e.first == n; });
                ASSERT_EQ(element->attribute(n),
                          entry == expected.end() ? std::nullopt
                                                  : std::optional<std::string>(entry->second));
            }
        }
    }
}

TEST(TextContent, PlainTextIsEscapedNeverMarkup) {
    const std::string texts[] = {"a & b", "x < y", "<b>not bold</b>", "&amp;", "]]>", ""};
    for (const std::string& text : texts) {
        Note note;
        note.value = text;
        XMLNodePtr node = note.toXMLNode(XMLContext());
        EXPECT_EQ(node->childElements().size(), 0u) << text;
        Note back = Note::fromNode(*parseXMLElement(node->xmlString()), XMLContext());
        EXPECT_EQ(back.value, text);
    }
    Note note;
    note.value = "a & b";
    EXPECT_EQ(note.toXMLNode(XMLContext())->xmlString(), "<note>a &amp; b</note>");
    EXPECT_EQ(Note().toXMLNode(XMLContext())->xmlString(), "<note/>");

    XMLNodePtr element = parseXMLElement("<note>a &amp; <b>c</b></note>");
    EXPECT_EQ(contentXmlString(*element), "a &amp; <b>c</b>");
    EXPECT_EQ(contentText(*element), "a & c");
    EXPECT_EQ(contentXmlString(*XMLNode::makeElement("note")), std::nullopt);
}

TEST(TextContent, PCDATANodes) {
    const XMLContext context;
    EXPECT_TRUE(PCDATA::matches(*XMLNode::makeComment("c")));
    EXPECT_TRUE(PCDATA::matches(*XMLNode::makeText("t")));
    EXPECT_FALSE(PCDATA::matches(*XMLNode::makeElement("string")));
    XMLNodePtr text = parseXMLElement("<s>a &amp; b</s>")->children()[0];
    PCDATA value = PCDATA::fromNode(*text, context);
    EXPECT_EQ(value.value, "a & b");
    EXPECT_EQ(value.toXMLNode(context)->xmlString(), "a &amp; b");
    EXPECT_EQ(PCDATA("x < y").debugDescription(), "x &lt; y");
    EXPECT_EQ(PCDATA::description(), "#PCDATA");
    EXPECT_EQ(std::hash<PCDATA>{}(PCDATA("t")), std::hash<PCDATA>{}(PCDATA("t")));
}

TEST(Comments, ColourDecisionCommentsAreNotPlain) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"info-asc-cdl: slope=1", "slope=1"},
        {"  info-asc-cdl:x  ", "x"},
        {"info-asc-cdl:", ""},
        {"info-asc-cdl: a\nb", std::nullopt},
        {"note: info-asc-cdl: x", std::nullopt},
        {"Info-asc-cdl: x", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(infoAscCdlValue(text), value) << text;
    EXPECT_TRUE(isPlainComment(*XMLNode::makeComment("just a comment")));
    EXPECT_FALSE(isPlainComment(*XMLNode::makeComment("info-asc-cdl: x")));
    EXPECT_FALSE(isPlainComment(*XMLNode::makeText("text")));
}

}  // namespace
}  // namespace zephrane::framework_testing
