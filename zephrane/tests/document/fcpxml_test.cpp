#include "zephrane/document/fcpxml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "support/document_reading.h"

namespace zephrane {
namespace {

using testing::readingError;

std::string errorText(const std::string& xml) { return readingError(xml); }

TEST(FCPXMLTest, AddsItsResourcesToARegistryInOrder) {
    const auto document = FCPXML::fromXMLString(
        "<fcpxml version=\"1.10\"><resources>"
        "<format id=\"r1\" frameDuration=\"1/25s\"/><effect id=\"r2\" uid=\"x\"/>"
        "</resources></fcpxml>");
    DefaultRegistry registry;
    addResources(registry, document);
    EXPECT_TRUE(registry.containsValue<ResourceItem>(ID("r1")));
    EXPECT_TRUE(registry.containsValue<ResourceItem>(ID("r2")));
    try {
        addResources(registry, document);
        ADD_FAILURE() << "a second registration of r1 was accepted";
    } catch (const RegistryError& error) {
        EXPECT_STREQ(error.what(), "duplicate value with ID of \"<r1>\"");
    }
    addResources(registry, FCPXML::fromXMLString("<fcpxml version=\"1.10\"/>"));
}

TEST(FCPXMLTest, EmptyRootRoundTrips) {
    const auto document = FCPXML::fromXMLString("<fcpxml version=\"1.10\"/>");
    EXPECT_EQ(document.version, FCPXMLVersion::v1_10);
    EXPECT_FALSE(document.importOptions.get().has_value());
    EXPECT_FALSE(document.resources.get().has_value());
    EXPECT_TRUE(document.items.get().empty());
    EXPECT_EQ(document.toXMLString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE fcpxml>\n"
              "<fcpxml version=\"1.10\"/>\n");
    const auto written = document.toXMLDocument(FCPXMLVersion::v1_9);
    EXPECT_EQ(written->documentTypeName(), "fcpxml");
    EXPECT_EQ(written->rootElement()->attributes().size(), 1u);
    EXPECT_EQ(written->rootElement()->attribute("version"), "1.9");
    EXPECT_EQ(FCPXML::fromDocument(*document.toXMLDocument()), document);
}

std::string sampleText(const std::string& name) {
    std::ifstream in(std::filesystem::path(KORVEL_SHARED_TESTDATA) / "fcpxml-samples" / name,
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text is rendered while the document is written (elements keep only their text once
// complete); it must be exactly the rendering of the whole written tree, for every sample
// and every version, and with text content that breaks lines (which is never collapsed).
TEST(FCPXMLTest, TextIsTheRenderingOfTheWrittenTree) {
    std::vector<FCPXML> documents;
    for (const char* name : {"fcpx_clips.fcpxml", "fcpx_event.fcpxml", "fcpx_example.fcpxml",
                             "fcpx_library.fcpxml", "fcpx_project.fcpxml"}) {
        const std::string text = sampleText(name);
        ASSERT_FALSE(text.empty()) << name;
        documents.push_back(FCPXML::fromXMLString(text));
    }
    documents.push_back(FCPXML::fromXMLString(
        "<fcpxml version=\"1.11\"><library><event name=\"e\">"
        "<project name=\"p\"><sequence format=\"r1\"><spine><gap duration=\"1s\">"
        "<note>first line\nsecond line</note></gap></spine></sequence></project>"
        "<keyword-collection name=\"k\"/></event></library></fcpxml>"));
    for (const FCPXML& document : documents) {
        for (const FCPXMLVersion version : allFCPXMLVersions) {
            SCOPED_TRACE(std::string(rawValue(version)));
            // A version that cannot hold the content refuses it the same way on both paths.
            const auto written = [&](const std::function<std::string()>& write) {
                try {
                    return write();
                } catch (const std::exception& error) {
                    return std::string("refused: ") + error.what();
                }
            };
            const std::string text = written([&] { return document.toXMLString(version); });
            EXPECT_EQ(text,
                      written([&] { return documentXMLString(*document.toXMLDocument(version)); }));
            // Handed out in pieces (as files are written), the text is the same.
            EXPECT_EQ(text, written([&] {
                          std::string pieces;
                          document.writeXML([&](std::string_view piece) { pieces += piece; },
                                            version);
                          return pieces;
                      }));
        }
    }
    EXPECT_NE(documents.back().toXMLString().find("first line\nsecond line"), std::string::npos);
}

TEST(FCPXMLTest, RefusesOtherRootsAndVersions) {
    const struct {
        const char* xml;
        const char* message;
    } cases[] = {
        {"<FCPXML version=\"1.10\"/>", "missing root element"},
        {"<library/>", "missing root element"},
        {"<fcpxml/>", "invalid version: <nil>"},
        {"<fcpxml version=\"1.5\"/>", "invalid version: 1.5"},
        {"<fcpxml version=\"1.15\"/>", "invalid version: 1.15"},
        {"<fcpxml version=\" 1.9\"/>", "invalid version:  1.9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorText(c.xml), c.message) << c.xml;
    }
    EXPECT_NE(errorText("<fcpxml version=\"1.14\"><event/><resources/></fcpxml>")
                  .find("it wasn't expected at index"),
              std::string::npos);
    EXPECT_NE(errorText("<fcpxml version=\"1.14\"><resources/><resources/></fcpxml>")
                  .find("it wasn't expected"),
              std::string::npos);
    EXPECT_NE(errorText("<fcpxml version=\"1.14\"><unknown/></fcpxml>").find("it wasn't expected"),
              std::string::npos);
}

TEST(FCPXMLTest, ReadsItemsInOrderAndLooksThemUp) {
    const auto document = FCPXML::fromXMLString(
        "<fcpxml version=\"1.14\">\n"
        "  <!-- a note -->\n"
        "  <import-options/>\n"
        "  <resources/>\n"
        "  <library><event name=\"inner\"/></library>\n"
        "  <event name=\"day 1\"/>\n"
        "  <event/>\n"
        "  <event name=\"day 1\" uid=\"second\"/>\n"
        "  <keyword-collection name=\"k\"/>\n"
        "</fcpxml>");
    EXPECT_TRUE(document.importOptions.get().has_value());
    EXPECT_TRUE(document.resources.get().has_value());
    ASSERT_EQ(document.items.get().size(), 5u);
    EXPECT_TRUE(document.library().has_value());
    EXPECT_EQ(document.events().size(), 3u);
    EXPECT_FALSE(document.event("inner").has_value());
    EXPECT_FALSE(document.event("").has_value());
    ASSERT_TRUE(document.event("day 1").has_value());
    EXPECT_FALSE(document.event("day 1")->uid.get().has_value());
    EXPECT_FALSE(document.project().has_value());

    const auto reread = FCPXML::fromXMLString(document.toXMLString());
    EXPECT_EQ(reread, document);
}

TEST(FCPXMLTest, CopiesShareTheirContents) {
    FCPXML document(FCPXMLVersion::v1_14);
    FCPXML copy = document;
    copy.items = std::vector<FCPXMLItem>{FCPXMLItem(Event())};
    copy.version = FCPXMLVersion::v1_8;
    EXPECT_EQ(document.items.get().size(), 1u);
    EXPECT_EQ(document.version, FCPXMLVersion::v1_14);
}

TEST(FCPXMLTest, RegistryAnswersFromTheResources) {
    FCPXML document = FCPXML::fromXMLString(
        "<fcpxml version=\"1.14\"><resources><effect id=\"r1\" uid=\"u\"/></resources></fcpxml>");
    EXPECT_TRUE(document.containsValue("r1"));
    EXPECT_FALSE(document.containsValue("r2"));

    FCPXML empty(FCPXMLVersion::v1_14);
    EXPECT_FALSE(empty.containsValue("r1"));
    empty.add(RegistryValue::make(document.resources.get()->items.get().front()), "r1");
    EXPECT_TRUE(empty.resources.get().has_value());
    EXPECT_TRUE(empty.containsValue("r1"));
}

}  // namespace
}  // namespace zephrane
