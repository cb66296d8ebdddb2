// The XML tree: safe parsing, white space, rendering, paths and text content.
#include "zephrane/xml/xml_node.h"

#include <gtest/gtest.h>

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
