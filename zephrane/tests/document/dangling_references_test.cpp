// A write for an older version leaves out elements that version lacks; a kept element's
// reference to an id one of them carried must not dangle in the written document.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/document_reading.h"
#include "support/dtd_documents.h"
#include "zephrane/document/fcpxml.h"
#include "zephrane/xml/omissions.h"
#include "zephrane/xml/references.h"
#include "zephrane/xml/xml_node.h"

namespace zephrane {
namespace {

using Counts = std::map<std::string, std::size_t>;

// From a generated document: the tracking shape sits in a clip anchored to a live drawing,
// which 1.10 does not have, while a clip that 1.10 keeps tracks it.
constexpr const char* trackedFromALiveDrawing = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE fcpxml>
<fcpxml version="1.11"><resources><format id="r1"/><asset id="r2" start="0s" duration="10s"><media-rep kind="original-media" src="file:///media/A001.mov"/></asset></resources><library><event name="E"><project name="P"><sequence format="r1"><spine><live-drawing duration="5s"><asset-clip ref="r2" lane="1" duration="1s"><object-tracker><tracking-shape id="r3"/></object-tracker></asset-clip></live-drawing><asset-clip ref="r2" duration="5s"><adjust-transform tracking="r3"/></asset-clip></spine></sequence></project></event></library></fcpxml>
)";

TEST(DanglingReferencesTest, AReferenceToALeftOutIdIsLeftOutAndCounted) {
    const auto& older = testing::dtdDocumentGenerator(FCPXMLVersion::v1_10);
    ASSERT_EQ(testing::dtdDocumentGenerator(FCPXMLVersion::v1_11).violations(
                  trackedFromALiveDrawing),
              "");
    const FCPXML document = FCPXML::fromXMLString(trackedFromALiveDrawing);

    Counts textCounts;
    std::string text;
    {
        OmissionRecording recording;
        text = document.toXMLString(FCPXMLVersion::v1_10);
        textCounts = recording.counts();
    }
    EXPECT_EQ(older.violations(text), "");
    EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("tracking=")));
    EXPECT_THAT(text, ::testing::HasSubstr("<adjust-transform"));
    EXPECT_EQ(textCounts, (Counts{{"adjust-transform@tracking", 1}, {"live-drawing", 1}}));

    // The tree and the text agree, in what they hold and in what they count.
    OmissionRecording recording;
    const XMLNodePtr tree = document.toXMLDocument(FCPXMLVersion::v1_10);
    EXPECT_EQ(documentXMLString(*tree), text);
    EXPECT_EQ(recording.counts(), textCounts);

    // The version the document was read in keeps the reference.
    EXPECT_THAT(document.toXMLString(FCPXMLVersion::v1_11), ::testing::HasSubstr("tracking=\"r3\""));
}

TEST(DanglingReferencesTest, AnElementWhoseRequiredReferenceIsGoneIsLeftOutWithItsIds) {
    // The first clip's asset is gone: the clip goes, and with it the tracking shape that the
    // second clip's transform and mask refer to. An id the document never held (r8) is no
    // reference that a write took away: it stays as it was.
    const XMLNodePtr document = parseXMLDocument(
        R"(<fcpxml><resources><format id="r1"/></resources><spine format="r1">)"
        R"(<asset-clip ref="r9" format="r1"><object-tracker><tracking-shape id="r3"/></object-tracker></asset-clip>)"
        R"(<title ref="r9"/><title ref="r8"/>)"
        R"(<clip format="r1"><adjust-transform tracking="r3"/><filter-video-mask><mask-shape tracking="r3"/></filter-video-mask></clip>)"
        R"(</spine></fcpxml>)");
    OmissionRecording recording;
    dropDanglingReferences(*document, {"r1", "r3", "r9"});
    const XMLNodePtr expected = parseXMLDocument(
        R"(<fcpxml><resources><format id="r1"/></resources><spine format="r1"><title ref="r8"/>)"
        R"(<clip format="r1"><adjust-transform/><filter-video-mask><mask-shape/></filter-video-mask></clip>)"
        R"(</spine></fcpxml>)");
    EXPECT_EQ(documentXMLString(*document), documentXMLString(*expected));
    EXPECT_EQ(recording.counts(), (Counts{{"adjust-transform@tracking", 1},
                                          {"asset-clip", 1},
                                          {"mask-shape@tracking", 1},
                                          {"title", 1}}));
}

// A document whose ids go wrong every way: an id held twice, references to ids no element
// holds (one of them twice), ids and references with escaped characters, and a prefixed
// attribute that is no id.
constexpr const char* idsGoneWrong = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE fcpxml>
<fcpxml version="1.10" xmlns:x="urn:x"><resources><format id="r1" frameDuration="1/25s"/><format id="r1"/><format x:id="r7"/><effect id="late" name="T" uid="u"/><asset id="a&amp;1" name="A" start="0s" duration="10s" format="r9"><media-rep kind="original-media" src="file:///a.mov"/></asset></resources><library><event name="E"><project name="P"><sequence format="r1"><spine><asset-clip ref="a&amp;1" offset="0s" duration="5s"/><asset-clip ref="r7" offset="5s" duration="5s"/><asset-clip ref="r7" offset="10s" duration="5s"/><title ref="late" offset="15s" duration="5s"/></spine></sequence></project></event></library></fcpxml>
)";

// The problems a read that parses the document once tallies are those the document's tree has,
// in the same order, however the model reads it; a read that parses again counts once.
TEST(DanglingReferencesTest, TheParseTalliesTheProblemsTheTreeHas) {
    std::vector<std::pair<std::string, std::string>> documents{{"ids gone wrong", idsGoneWrong},
                                                               {"no problem", trackedFromALiveDrawing}};
    const std::filesystem::path samples = std::filesystem::path(KORVEL_SHARED_TESTDATA) / "fcpxml-samples";
    for (const auto& entry : std::filesystem::directory_iterator(samples))
        if (entry.path().extension() == ".fcpxml")
            documents.emplace_back(entry.path().filename().string(), testing::fileText(entry.path()));
    for (const auto& [name, text] : documents) {
        SCOPED_TRACE(name);
        const std::vector<std::string> expected = referenceProblems(*parseXMLDocument(text));
        {
            const ParsedReferenceScan scan;
            (void)parseXMLDocument(idsGoneWrong);  // an earlier parse is not counted
            try {
                (void)FCPXML::fromXMLString(text);
            } catch (const std::exception&) {
                // refused or not: the tally is of what was parsed
            }
            EXPECT_EQ(scan.problems(), expected);
        }
        {
            const ParsedReferenceScan scan;
            (void)parseXMLDocument(text);
            EXPECT_EQ(scan.problems(), expected);
        }
    }
    EXPECT_THAT(referenceProblems(*parseXMLDocument(idsGoneWrong)),
                ::testing::ElementsAre("the id \"r1\" is held by 2 elements",
                                       "asset format=\"r9\" names no element",
                                       "asset-clip ref=\"r7\" names no element (2 times)"));
}

}  // namespace
}  // namespace zephrane
