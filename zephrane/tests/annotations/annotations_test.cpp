// Markers, chapter markers, keywords, ratings, hidden-clip and analysis markers, the marker
// item choice and notes.
#include <gtest/gtest.h>

#include "elements/element_io.h"
#include "support/element_checks.h"
#include "zephrane/model/annotations/marker_item.h"
#include "zephrane/model/annotations/note.h"

namespace zephrane {
namespace {

using testing::readError;
using testing::readXML;
using testing::violationsOf;
using testing::writeXML;
using V = FCPXMLVersion;

TEST(MarkersTest, WriteTheAttributesTheyHoldInOrder) {
    struct Case {
        MarkerItem item;
        const char* written;
    };
    const std::vector<Case> cases{
        {Marker(Time(1, 1), std::nullopt, "Clap", std::nullopt, std::nullopt),
         R"(<marker start="1s" value="Clap"/>)"},
        {Marker(Time(1, 1), Time(0, 1), "Clap", false, "check"),
         R"(<marker start="1s" duration="0s" value="Clap" completed="0" note="check"/>)"},
        {ChapterMarker(Time(2, 1), std::nullopt, "Act 1", std::nullopt, Time(0, 1)),
         R"(<chapter-marker start="2s" value="Act 1" posterOffset="0s"/>)"},
        {Keyword(std::nullopt, std::nullopt, "Scene 12, Take 3", std::nullopt),
         R"(<keyword value="Scene 12, Take 3"/>)"},
        {Keyword(Time(0, 1), Time(5, 1), "", "n"),
         R"(<keyword start="0s" duration="5s" value="" note="n"/>)"},
        {Rating(std::nullopt, std::nullopt, std::nullopt, RatingValue::reject, std::nullopt),
         R"(<rating value="reject"/>)"},
        {Rating("Best", std::nullopt, std::nullopt, RatingValue::favorite, "yes"),
         R"(<rating name="Best" value="favorite" note="yes"/>)"},
        {HiddenClipMarker(), "<hidden-clip-marker/>"},
        {AnalysisMarker(Time(0, 1), Time(2, 1), {ShotType(ShotKind::closeUp)}),
         R"(<analysis-marker start="0s" duration="2s"><shot-type value="closeUp"/></analysis-marker>)"},
    };
    for (const Case& c : cases) {
        for (V version : allFCPXMLVersions) {
            // The format has hidden-clip markers from 1.13 on; a marker list leaves them out
            // of older documents.
            if (c.item.holds<HiddenClipMarker>() && version < V::v1_13) {
                EXPECT_FALSE(c.item.available().contains(version));
                continue;
            }
            EXPECT_EQ(writeXML(c.item, version), c.written) << rawValue(version);
            EXPECT_EQ(testing::elementDTDViolations(writeXML(c.item, version), version), "") << c.written;
        }
        EXPECT_EQ(readXML<MarkerItem>(c.written), c.item) << c.written;
    }
}

TEST(MarkersTest, ReadFailuresAndUnreadableTimes) {
    FCPXMLError completed = readError<Marker>(R"(<marker start="1s" value="v" completed="true"/>)");
    EXPECT_EQ(completed.kind(), FCPXMLError::Kind::invalidAttribute);
    EXPECT_NE(std::string(completed.what()).find(R"(it must be "1" or "0")"), std::string::npos)
        << completed.what();
    EXPECT_EQ(readError<Marker>(R"(<marker start="1.5s" value="v"/>)").kind(),
              FCPXMLError::Kind::invalidAttribute);
    EXPECT_EQ(readError<Marker>(R"(<marker start="1s" duration="x" value="v"/>)").kind(),
              FCPXMLError::Kind::invalidAttribute);
    EXPECT_EQ(readError<Marker>(R"(<Marker start="1s" value="v"/>)").kind(),
              FCPXMLError::Kind::invalidElement);
    EXPECT_EQ(readError<ChapterMarker>(R"(<chapter-marker start="1s"/>)").kind(),
              FCPXMLError::Kind::uninitializedAttribute);
    EXPECT_EQ(readError<Keyword>("<keyword/>").kind(), FCPXMLError::Kind::uninitializedAttribute);
    FCPXMLError rating = readError<Rating>(R"(<rating value="Favorite"/>)");
    EXPECT_NE(std::string(rating.what()).find("it is not a recognised value for Zephrane.Rating.Value"),
              std::string::npos)
        << rating.what();
    EXPECT_THROW(writeXML(Marker()), FCPXMLError);
}

TEST(MarkersTest, EqualityGoesByEveryAttribute) {
    Marker a(Time(1, 1), std::nullopt, "v", std::nullopt, "x");
    Marker b(Time(1, 1), std::nullopt, "v", std::nullopt, "y");
    EXPECT_NE(a, b);
    EXPECT_NE(Marker(Time(1, 1), std::nullopt, "v", false, std::nullopt),
              Marker(Time(1, 1), std::nullopt, "v", std::nullopt, std::nullopt));
    EXPECT_EQ(MarkerItem(HiddenClipMarker()), MarkerItem(HiddenClipMarker()));
    EXPECT_NE(MarkerItem(Marker(Time(1, 1), std::nullopt, "v", std::nullopt, std::nullopt)),
              MarkerItem(ChapterMarker(Time(1, 1), std::nullopt, "v", std::nullopt, std::nullopt)));
}

TEST(MarkerItemTest, OnlyTheSixMarkerElementsAreItems) {
    for (const char* text : {"<note/>", "<metadata/>"}) {
        EXPECT_FALSE(MarkerItem::matches(*parseXMLElement(text)));
        EXPECT_EQ(readError<MarkerItem>(text).kind(), FCPXMLError::Kind::unmatchedElement);
    }
    EXPECT_EQ(MarkerItem::wrappedTypeNames(),
              (std::vector<std::string>{"Marker", "ChapterMarker", "Rating", "Keyword",
                                        "AnalysisMarker", "HiddenClipMarker"}));
    EXPECT_TRUE(readXML<MarkerItem>(R"(<keyword value="k"/>)").holds<Keyword>());
}

TEST(AnalysisMarkerTest, RepeatedItemsAreViolations) {
    const ShotType closeUp(ShotKind::closeUp);
    AnalysisMarker twice(std::nullopt, std::nullopt, {closeUp, closeUp});
    EXPECT_EQ(violationsOf(twice),
              (std::vector<Violation>{{"self[1]", "unique",
                                       "a shot-type with a value of '<shot-type value=\"closeUp\"/>' "
                                       "already exists."}}));
    AnalysisMarker thrice(std::nullopt, std::nullopt, {closeUp, closeUp, closeUp});
    EXPECT_EQ(violationsOf(thrice).size(), 2U);
    AnalysisMarker different(std::nullopt, std::nullopt,
                             {closeUp, ShotType(ShotKind::wideShot),
                              StabilizationType(StabilizationKind::excessiveShake)});
    EXPECT_TRUE(violationsOf(different).empty());

    const char* ordered =
        R"(<analysis-marker><stabilization-type value="excessiveShake"/><shot-type value="group"/></analysis-marker>)";
    AnalysisMarker read = readXML<AnalysisMarker>(ordered);
    EXPECT_EQ(writeXML(read), ordered);
    EXPECT_NE(read, AnalysisMarker(std::nullopt, std::nullopt,
                                   {ShotType(ShotKind::group),
                                    StabilizationType(StabilizationKind::excessiveShake)}));
    EXPECT_EQ(readError<AnalysisMarker>("<analysis-marker/>").kind(),
              FCPXMLError::Kind::minimumChildren);
    EXPECT_EQ(readError<AnalysisMarker>(R"(<analysis-marker><rating value="reject"/></analysis-marker>)")
                  .kind(),
              FCPXMLError::Kind::invalidNode);
    EXPECT_THROW(writeXML(AnalysisMarker()), FCPXMLError);
}

TEST(AnalysisMarkerTest, ValueElementsReadTheirOneAttribute) {
    EXPECT_EQ(writeXML(ShotType(ShotKind::twoPersons)), R"(<shot-type value="twoPersons"/>)");
    EXPECT_EQ(readError<ShotType>(R"(<shot-type value="CloseUp"/>)").kind(),
              FCPXMLError::Kind::invalidAttribute);
    EXPECT_EQ(readError<StabilizationType>("<stabilization-type/>").kind(),
              FCPXMLError::Kind::missingAttribute);
    EXPECT_EQ(readError<ShotType>(R"(<stabilization-type value="excessiveShake"/>)").kind(),
              FCPXMLError::Kind::invalidElement);
    EXPECT_EQ(readError<AnalysisMarkerItem>(R"(<keyword value="x"/>)").kind(),
              FCPXMLError::Kind::unmatchedElement);
}

TEST(NoteTest, IsPlainTextThatRoundTrips) {
    EXPECT_EQ(readXML<Note>("<note/>").value, "");
    EXPECT_EQ(writeXML(Note("")), "<note/>");
    Note escaped = readXML<Note>("<note>Tom &amp; Jerry &lt;3</note>");
    EXPECT_EQ(escaped.value, "Tom & Jerry <3");
    EXPECT_EQ(writeXML(escaped), "<note>Tom &amp; Jerry &lt;3</note>");
    // Text typed by a user is never markup, and never stops the writing.
    EXPECT_EQ(writeXML(Note("a & <b>")), "<note>a &amp; &lt;b&gt;</note>");
    for (V version : allFCPXMLVersions)
        EXPECT_EQ(testing::elementDTDViolations(writeXML(Note("x & y"), version), version), "");
    EXPECT_EQ(readError<Note>("<notes/>").kind(), FCPXMLError::Kind::invalidElement);
}

}  // namespace
}  // namespace zephrane
