// Smart collections and their fifteen match rules: reading, writing, version gates and the
// validation of property rules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "elements/element_io.h"
#include "support/element_checks.h"
#include "zephrane/model/smartcollection/smart_collection.h"

namespace zephrane {
namespace {

using testing::readError;
using testing::readXML;
using testing::writeXML;

TEST(SmartCollectionDeclarations, MatchTheDocumentTypes) {
    testing::expectDeclarationsMatchDTD<
        SmartCollection, MatchText, MatchRatings, MatchMedia, MatchClip, MatchStabilization,
        MatchKeywords, KeywordName, MatchShot, MatchProperty, MatchTime, MatchTimeRange,
        MatchRoles, MatchRole, MatchUsage, MatchRepresentation, MatchMarkers, MatchAnalysisType>();
}

/// Every rule kind, as read and as written back for 1.14.
const char* const everyRule[] = {
    R"(<match-text enabled="0" rule="startsWith" value="Int" scope="notes"/>)",
    R"(<match-ratings value="favorites"/>)",
    R"(<match-media type="stills"/>)",
    R"(<match-clip rule="is" type="project"/>)",
    R"(<match-stabilization rule="doesNotIncludeAll"><stabilization-type value="excessiveShake"/></match-stabilization>)",
    R"(<match-keywords rule="includesAll"><keyword-name value="a"/><keyword-name value=""/></match-keywords>)",
    R"(<match-shot rule="includesAny"><shot-type value="closeUp"/><shot-type value="closeUp"/></match-shot>)",
    R"(<match-property key="cinematic" rule="isSet"/>)",
    R"(<match-time type="dateImported" rule="isBefore" value="2023-05-01 10:00:00 +0200"/>)",
    R"(<match-timeRange type="contentCreated" rule="isInLast" value="3" units="week"/>)",
    R"(<match-roles rule="includesAny"><role name="dialogue"/></match-roles>)",
    R"(<match-usage rule="unused"/>)",
    R"(<match-representation type="proxy" rule="isMissing"/>)",
    R"(<match-markers type="allTodo"/>)",
    R"(<match-analysis-type value="transcript" rule="isMissing"/>)",
};

TEST(SmartCollection, EveryRuleRoundTrips) {
    std::string xml = R"(<smart-collection name="All" match="all">)";
    for (const char* rule : everyRule) {
        EXPECT_EQ(writeXML(readXML<MatchItem>(rule)), rule);
        xml += rule;
    }
    xml += "</smart-collection>";
    const SmartCollection collection = readXML<SmartCollection>(xml);
    EXPECT_EQ(collection.items->size(), std::size(everyRule));
    EXPECT_EQ(writeXML(collection), xml);
    EXPECT_EQ(readXML<SmartCollection>(writeXML(collection)), collection);
}

TEST(SmartCollection, WrittenDocumentsPassTheDocumentTypes) {
    std::string rules;
    for (const char* rule : everyRule) rules += rule;
    const SmartCollection collection = readXML<SmartCollection>(
        R"(<smart-collection name="All" match="any">)" + rules + "</smart-collection>");
    for (FCPXMLVersion version : allFCPXMLVersions) {
        const std::string document = "<fcpxml version=\"" + std::string(rawValue(version)) +
                                     "\"><library>" + writeXML(collection, version) +
                                     "</library></fcpxml>";
        EXPECT_EQ(testing::dtdViolations(document, version), "") << rawValue(version);
    }
}

TEST(SmartCollection, LeavesOutRulesTheVersionLacks) {
    const SmartCollection collection(
        "Used", SmartCollection::Match::any,
        {MatchRatings(true, MatchRatings::Value::rejects), MatchUsage(true, MatchUsage::Rule::used),
         MatchMedia(true, MatchMedia::Rule::isNot, MatchMedia::MediaType::audioOnly)});
    EXPECT_EQ(writeXML(collection, FCPXMLVersion::v1_8),
              R"(<smart-collection name="Used" match="any"><match-ratings value="rejected"/>)"
              R"(<match-media rule="isNot" type="audioOnly"/></smart-collection>)");
    EXPECT_EQ(writeXML(collection, FCPXMLVersion::v1_9),
              R"(<smart-collection name="Used" match="any"><match-ratings value="rejected"/>)"
              R"(<match-usage rule="used"/><match-media rule="isNot" type="audioOnly"/>)"
              R"(</smart-collection>)");
    const struct {
        MatchItem item;
        FCPXMLVersionRange versions;
    } cases[] = {
        {MatchShot(), allVersions()},
        {MatchUsage(), from(FCPXMLVersion::v1_9)},
        {MatchRepresentation(true, MatchRepresentation::RepresentationType::proxy,
                             MatchRepresentation::Rule::isMissing),
         from(FCPXMLVersion::v1_10)},
        {MatchMarkers(), from(FCPXMLVersion::v1_10)},
        {MatchAnalysisType(), only(FCPXMLVersion::v1_14)},
        {MatchProperty(true, MatchProperty::Key::projection, MatchProperty::Rule::is, "cubic"),
         from(FCPXMLVersion::v1_9)},
        {MatchProperty(true, MatchProperty::Key::cinematic, MatchProperty::Rule::isSet, {}),
         from(FCPXMLVersion::v1_10)},
        {MatchProperty(true, MatchProperty::Key::stereoscopic, MatchProperty::Rule::endsWith, "x"),
         from(FCPXMLVersion::v1_12)},
        {MatchProperty(true, MatchProperty::Key::reel, MatchProperty::Rule::isNot, "A"),
         allVersions()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.item.available(), c.versions) << c.item.debugDescription();
        for (FCPXMLVersion version : allFCPXMLVersions)
            EXPECT_EQ(writeXML(c.item, version).empty(), !c.versions.contains(version));
    }
}

TEST(SmartCollection, RefusesWhatTheFormatRefuses) {
    EXPECT_EQ(readError<SmartCollection>(R"(<smart-collection match="any"/>)").kind(),
              FCPXMLError::Kind::uninitializedAttribute);
    EXPECT_EQ(readError<SmartCollection>(R"(<smart-collection name="a" match="All"/>)").kind(),
              FCPXMLError::Kind::invalidAttribute);
    EXPECT_THROW(writeXML(SmartCollection()), FCPXMLError);
    EXPECT_EQ(writeXML(SmartCollection("Empty", SmartCollection::Match::all)),
              R"(<smart-collection name="Empty" match="all"/>)");
    EXPECT_FALSE(MatchItem::wrapping(SmartCollection()));
    EXPECT_TRUE(MatchItem::wrapping(MatchShot())->holds<MatchShot>());
    EXPECT_EQ(readError<MatchItem>(R"(<match-timerange/>)").kind(),
              FCPXMLError::Kind::unmatchedElement);
}

TEST(MatchText, StatesOnlyRulesTheVersionCanHold) {
    const MatchText startsWith(true, MatchText::Rule::startsWith, "Int", MatchText::Scope::all);
    EXPECT_EQ(writeXML(startsWith, FCPXMLVersion::v1_11), "");
    EXPECT_EQ(writeXML(startsWith, FCPXMLVersion::v1_12),
              R"(<match-text rule="startsWith" value="Int"/>)");
    const MatchText notes(true, MatchText::Rule::includes, "x", MatchText::Scope::notes);
    EXPECT_EQ(writeXML(notes, FCPXMLVersion::v1_9), "");
    EXPECT_EQ(writeXML(notes, FCPXMLVersion::v1_10),
              R"(<match-text rule="includes" value="x" scope="notes"/>)");
    const MatchText allText(false, MatchText::Rule::is, "x", MatchText::Scope::allText);
    EXPECT_EQ(writeXML(allText, FCPXMLVersion::v1_13), "");
    EXPECT_EQ(writeXML(allText, FCPXMLVersion::v1_14),
              R"(<match-text enabled="0" rule="is" value="x" scope="all-text"/>)");
    EXPECT_EQ(writeXML(MatchText(true, MatchText::Rule::isRelatedTo, "x", MatchText::Scope::all),
                       FCPXMLVersion::v1_13),
              "");
    // A rule every version holds is written for all of them.
    const MatchText plain(true, MatchText::Rule::includes, "x", MatchText::Scope::all);
    EXPECT_EQ(writeXML(plain, FCPXMLVersion::v1_6), R"(<match-text rule="includes" value="x"/>)");
}

TEST(MatchText, ReadingRefusesCasesTheDocumentVersionLacks) {
    const FCPXMLError error = readError<MatchText>(
        R"(<match-text rule="startsWith" value="a"/>)", FCPXMLVersion::v1_11);
    EXPECT_EQ(error.kind(), FCPXMLError::Kind::invalidValue);
    EXPECT_THAT(std::string(error.what()),
                ::testing::HasSubstr("it is not supported in version 1.11"));
    EXPECT_EQ(readXML<MatchText>(R"(<match-text rule="startsWith" value="a"/>)",
                                 FCPXMLVersion::v1_12)
                  .rule.get(),
              MatchText::Rule::startsWith);
    EXPECT_EQ(readError<MatchText>(R"(<match-text value="a" scope="transcript"/>)",
                                   FCPXMLVersion::v1_13)
                  .kind(),
              FCPXMLError::Kind::invalidValue);
    // Before 1.10 the scope attribute is not looked at.
    EXPECT_EQ(readXML<MatchText>(R"(<match-text value="a" scope="notes"/>)", FCPXMLVersion::v1_9)
                  .scope.get(),
              MatchText::Scope::all);
    const MatchText unset = readXML<MatchText>(R"(<match-text value="a"/>)");
    EXPECT_EQ(unset.rule.get(), MatchText::Rule::includes);
    EXPECT_EQ(writeXML(unset), R"(<match-text value="a"/>)");
    EXPECT_THROW(writeXML(MatchText()), FCPXMLError);
}

TEST(MatchRules, OutputPoliciesOfTheirRules) {
    const struct {
        std::string written;
        const char* expected;
    } cases[] = {
        {writeXML(MatchShot(true, MatchShot::Rule::includesAny, {})),
         R"(<match-shot rule="includesAny"/>)"},
        {writeXML(MatchStabilization(true, MatchStabilization::Rule::includesAny, {})),
         R"(<match-stabilization/>)"},
        {writeXML(MatchKeywords(true, MatchKeywords::Rule::includesAny, {"one", "two"})),
         R"(<match-keywords rule="includesAny"><keyword-name value="one"/><keyword-name value="two"/></match-keywords>)"},
        {writeXML(MatchKeywords()), R"(<match-keywords/>)"},
        {writeXML(MatchRoles()), R"(<match-roles/>)"},
        {writeXML(MatchUsage()), R"(<match-usage/>)"},
        {writeXML(MatchMarkers(false, MatchMarkers::MarkerType::allTodo)),
         R"(<match-markers enabled="0" type="allTodo"/>)"},
        {writeXML(MatchAnalysisType(true, MatchAnalysisType::Value::any,
                                    MatchAnalysisType::Rule::isAvailable)),
         R"(<match-analysis-type rule="isAvailable"/>)"},
        {writeXML(MatchClip(false, MatchClip::Rule::isNot, MatchClip::Type::layeredGraphic)),
         R"(<match-clip enabled="0" rule="isNot" type="layeredGraphic"/>)"},
        {writeXML(readXML<MatchClip>(R"(<match-clip type="audition"/>)")),
         R"(<match-clip type="audition"/>)"},
        {writeXML(readXML<MatchProperty>(R"(<match-property key="reel" value="A"/>)")),
         R"(<match-property key="reel" value="A"/>)"},
        {writeXML(readXML<MatchTimeRange>(
             R"(<match-timeRange type="dateImported" rule="isNotInLast" value="two"/>)")),
         R"(<match-timeRange type="dateImported" rule="isNotInLast" value="two"/>)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);
    EXPECT_EQ(MatchMarkers(), MatchMarkers(true, MatchMarkers::MarkerType::all));
    EXPECT_EQ(readXML<MatchItem>(R"(<match-ratings enabled="0" value="rejected"/>)").enabled(),
              false);
}

TEST(MatchRules, RefuseUnknownTextsAndMissingAttributes) {
    const struct {
        const char* xml;
        FCPXMLError::Kind kind;
    } cases[] = {
        {R"(<match-media type="Stills"/>)", FCPXMLError::Kind::invalidAttribute},
        {R"(<match-media type="video"/>)", FCPXMLError::Kind::invalidAttribute},
        {R"(<match-clip type="Project"/>)", FCPXMLError::Kind::invalidAttribute},
        {R"(<match-clip/>)", FCPXMLError::Kind::uninitializedAttribute},
        {R"(<match-property rule="is"/>)", FCPXMLError::Kind::uninitializedAttribute},
        {R"(<match-ratings/>)", FCPXMLError::Kind::uninitializedAttribute},
        {R"(<match-ratings value="Favorites"/>)", FCPXMLError::Kind::invalidAttribute},
        {R"(<match-representation rule="isMissing"/>)", FCPXMLError::Kind::uninitializedAttribute},
        {R"(<match-time type="dateImported" value="2023-05-01 10:00:00 +0200"/>)",
         FCPXMLError::Kind::uninitializedAttribute},
        {R"(<match-time type="dateImported" rule="is" value="yesterday"/>)",
         FCPXMLError::Kind::invalidAttribute},
        {R"(<match-time type="dateImported" rule="isNotInLast" value="2023-05-01 10:00:00 +0200"/>)",
         FCPXMLError::Kind::invalidAttribute},
        {R"(<match-timeRange type="dateImported" rule="isBefore" value="1"/>)",
         FCPXMLError::Kind::invalidAttribute},
        {R"(<match-timeRange type="dateImported" rule="isInLast" value="1" units="weeks"/>)",
         FCPXMLError::Kind::invalidAttribute},
        {R"(<match-markers type="All"/>)", FCPXMLError::Kind::invalidAttribute},
        {R"(<match-usage enabled="yes"/>)", FCPXMLError::Kind::invalidAttribute},
    };
    for (const auto& c : cases) EXPECT_EQ(readError<MatchItem>(c.xml).kind(), c.kind) << c.xml;
    // A failing value element ends the read of its rule (the list reader reports it).
    for (const char* xml : {R"(<match-roles><role/></match-roles>)",
                            R"(<match-shot><shot-type value="CloseUp"/></match-shot>)",
                            R"(<match-stabilization><stabilization-type/></match-stabilization>)"})
        EXPECT_ANY_THROW(readXML<MatchItem>(xml)) << xml;
    const FCPXMLError stereo = readError<MatchProperty>(
        R"(<match-property key="stereoscopic" value="mono"/>)", FCPXMLVersion::v1_8);
    EXPECT_THAT(std::string(stereo.what()), ::testing::HasSubstr("it is not supported in version 1.8"));
    EXPECT_NO_THROW(readXML<MatchProperty>(R"(<match-property key="stereoscopic" value="mono"/>)",
                                           FCPXMLVersion::v1_9));
}

TEST(MatchProperty, ValidationMessages) {
    using Key = MatchProperty::Key;
    using Rule = MatchProperty::Rule;
    const struct {
        MatchProperty rule;
        const char* message;  // nullptr: valid
    } cases[] = {
        {MatchProperty(true, Key::projection, Rule::is, "fisheye"), nullptr},
        {MatchProperty(true, Key::projection, Rule::is, "back-to-back fisheye"), nullptr},
        {MatchProperty(true, Key::projection, Rule::is, "Fisheye"),
         "requires self.value is correct, but failed because \"Fisheye\" is not a valid "
         "Projection value."},
        {MatchProperty(true, Key::stereoscopic, Rule::is, "side by side"), nullptr},
        {MatchProperty(true, Key::stereoscopic, Rule::is, "sideBySide"),
         "requires self.value is correct, but failed because \"sideBySide\" is not a valid "
         "Stereoscopic value."},
        {MatchProperty(true, Key::reel, Rule::isSet, "A"),
         "requires self.value is correct, but failed because when isSet the value must be nil"},
        {MatchProperty(true, Key::projection, Rule::isSet, "no projection"),
         "requires self.value is correct, but failed because when isSet the value must be nil"},
        {MatchProperty(true, Key::reel, Rule::isNotSet, std::nullopt), nullptr},
        {MatchProperty(true, Key::reel, Rule::includes, std::nullopt),
         "requires self.value is correct, but failed because when includes the value must not "
         "be nil"},
        {MatchProperty(true, Key::reel, Rule::includes, ""), nullptr},
    };
    for (const auto& c : cases) {
        const std::vector<Violation> violations = testing::violationsOf(c.rule);
        if (!c.message) {
            EXPECT_THAT(violations, ::testing::IsEmpty()) << c.rule.debugDescription();
        } else {
            ASSERT_EQ(violations.size(), 1u) << c.rule.debugDescription();
            EXPECT_EQ(violations[0].description(), c.message);
        }
    }
}

}  // namespace
}  // namespace zephrane
