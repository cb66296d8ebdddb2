// Library, event, collection folders, keyword collections and import options.
#include "zephrane/model/library/library.h"

#include <gtest/gtest.h>

#include "element_io.h"
#include "zephrane/model/library/import_options.h"

namespace zephrane {
namespace {

using testing::readError;
using testing::readXML;
using testing::writeXML;

Project project(std::optional<std::string> name, const char* format) {
    return Project(std::move(name), std::nullopt, std::nullopt, std::nullopt, std::nullopt, format,
                   std::nullopt, std::nullopt, {});
}

TEST(LibraryTest, AttributesAndLookupByName) {
    EXPECT_EQ(writeXML(Library(std::nullopt, std::nullopt, {})), "<library/>");
    Library library(
        "file:///Users/me/My Library (2).fcpbundle/?x=1&y", Library::ColorProcessing::wideHDR,
        {Event("Day", std::nullopt, {}), Event(std::nullopt, "u", {}), Event("Day", "second", {})});
    Library read = readXML<Library>(writeXML(library));
    EXPECT_EQ(read, library);
    EXPECT_EQ(read.location.get(), "file:///Users/me/My Library (2).fcpbundle/?x=1&y");
    EXPECT_NE(writeXML(library).find(R"(colorProcessing="wide-hdr")"), std::string::npos);
    EXPECT_EQ(read.events().size(), 3u);
    EXPECT_FALSE(read.event("Day")->uid.get());
    EXPECT_FALSE(read.event("day"));
    EXPECT_EQ(readError<Library>(R"(<library colorProcessing="hdr"/>)").kind(),
              FCPXMLError::Kind::invalidAttribute);
}

TEST(EventTest, ItemsKeepOrderAndProjectsAreFoundByName) {
    EXPECT_EQ(writeXML(Event()), "<event/>");
    EXPECT_FALSE(readXML<Event>("<event/>").name.get());
    Event event("Day 1", std::nullopt,
                {KeywordCollection("Picks"), project(std::nullopt, "r0"), project("Cut", "r1"),
                 project("Cut", "r2")});
    Event read = readXML<Event>(writeXML(event));
    EXPECT_EQ(read, event);
    EXPECT_EQ(read.projects().size(), 3u);
    EXPECT_EQ(read.project("Cut")->format(), IDREF<Format>("r1"));
    EXPECT_FALSE(read.project(""));
    EXPECT_TRUE(Event().projects().empty());
    EXPECT_EQ(readError<Event>(R"(<event><format id="r1"/></event>)").kind(),
              FCPXMLError::Kind::invalidNode);
}

TEST(CollectionFolderTest, NestingSurvivesReadAndWrite) {
    CollectionFolder folder("Outer", {CollectionFolder("Inner", {KeywordCollection("Scene 1")}),
                                      KeywordCollection("B")});
    std::string text = writeXML(folder);
    EXPECT_EQ(
        text,
        R"(<collection-folder name="Outer"><collection-folder name="Inner"><keyword-collection name="Scene 1"/>)"
        R"(</collection-folder><keyword-collection name="B"/></collection-folder>)");
    EXPECT_EQ(readXML<CollectionFolder>(text), folder);
    EXPECT_TRUE(readXML<CollectionFolder>(R"(<collection-folder name="E"/>)").items->empty());
    EXPECT_EQ(readError<CollectionFolder>(R"(<collection-folder/>)").kind(),
              FCPXMLError::Kind::uninitializedAttribute);
    EXPECT_EQ(readError<KeywordCollection>(R"(<keyword-collection/>)").kind(),
              FCPXMLError::Kind::uninitializedAttribute);
}

TEST(ImportOptionsTest, KeepsEveryOptionAsWritten) {
    const char* text =
        R"(<import-options><option key="a" value=""/><option key="a" value="2"/></import-options>)";
    ImportOptions read = readXML<ImportOptions>(text);
    EXPECT_EQ(read, (ImportOptions{ImportOption("a", ""), ImportOption("a", "2")}));
    EXPECT_EQ(writeXML(read), text);
    EXPECT_TRUE(readXML<ImportOptions>("<import-options/>").options->empty());
    EXPECT_EQ(readError<ImportOption>(R"(<option key="a"/>)").kind(),
              FCPXMLError::Kind::uninitializedAttribute);
}

}  // namespace
}  // namespace zephrane
