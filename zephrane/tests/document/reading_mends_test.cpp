// Documents other tools write, values that cannot be read, resources across documents, and
// validation that reports instead of throwing.
#include <gtest/gtest.h>

#include <string>

#include "support/document_reading.h"
#include "zephrane/document/fcpxml.h"
#include "zephrane/validate/validate.h"
#include "zephrane/values/timecode.h"
#include "zephrane/xml/element.h"

namespace zephrane {
namespace {

using testing::readingError;

std::string mendsErrorText(const std::string& xml) { return readingError(xml); }

Format formatWithID(std::string id) {
    Format value;
    value.id = ID(std::move(id));
    return value;
}

std::string document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n"
           "<fcpxml version=\"1.11\">" +
           body + "</fcpxml>";
}

// Layout white space and comments inside elements that hold nothing else are valid by the
// format's DTDs and written by other tools; they read like the compact form and write back
// equal.
TEST(ReadingMendsTest, LayoutInsideEmptyElementsReads) {
    const struct {
        const char* laidOut;
        const char* compact;
    } cases[] = {
        {"<resources>  </resources>", "<resources/>"},
        {"<resources>\n  <!-- none yet -->\n</resources>", "<resources/>"},
        {"<library>\n    <event name=\"E\">\n    <!-- later -->\n</event>\n</library>",
         "<library><event name=\"E\"/></library>"},
        {"<resources><format id=\"r1\"/></resources><library><event name=\"E\"><project "
         "name=\"P\"><sequence format=\"r1\"><spine>\n    </spine></sequence></project></event>"
         "</library>",
         "<resources><format id=\"r1\"/></resources><library><event name=\"E\"><project "
         "name=\"P\"><sequence format=\"r1\"><spine/></sequence></project></event></library>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.laidOut);
        const FCPXML read = FCPXML::fromXMLString(document(c.laidOut));
        const FCPXML compact = FCPXML::fromXMLString(document(c.compact));
        EXPECT_EQ(read, compact);
        EXPECT_EQ(read.toXMLString(), compact.toXMLString());
        EXPECT_EQ(FCPXML::fromXMLString(read.toXMLString()), read);
    }
}

TEST(ReadingMendsTest, UnexpectedNodesAreCountedWithCommentsAndLayout) {
    // The index names the node among all child nodes, comments and text included.
    EXPECT_EQ(mendsErrorText(document("<!-- a --><!-- b --><junk/>")),
              "invalid node '<junk/>' because it wasn't expected at index 2 in /fcpxml[1]");
}

TEST(ReadingMendsTest, LongRunsOfCommentsRead) {
    std::string comments;
    for (int i = 0; i < 40000; ++i) comments += "<!-- c -->";
    const FCPXML read =
        FCPXML::fromXMLString(document(comments + "<resources>" + comments + "<format id=\"r1\"/>" +
                                       comments + "</resources>" + comments));
    ASSERT_TRUE(read.resources.get().has_value());
    EXPECT_EQ(read.resources.get()->items.get().size(), 1u);
}

// A value that is present but cannot be read fails the read with the attribute's error; it
// never vanishes or turns into the default.
TEST(ReadingMendsTest, PresentUnreadableValuesAreErrors) {
    const struct {
        const char* body;
        const char* message;
    } cases[] = {
        {"<resources><format id=\"r1\" frameDuration=\"1/0s\"/></resources>",
         "invalid attribute named \"frameDuration\" with value of \"1/0s\""},
        {"<resources><format id=\"r1\" frameDuration=\"0.1s\"/></resources>",
         "invalid attribute named \"frameDuration\" with value of \"0.1s\""},
        {"<resources><format id=\"r1\" frameDuration=\"1 / 25s\"/></resources>",
         "invalid attribute named \"frameDuration\" with value of \"1 / 25s\""},
        {"<resources><format id=\"r1\" width=\" 1920\"/></resources>",
         "invalid attribute named \"width\" with value of \" 1920\""},
        {"<resources><format id=\"r1\" width=\"0x780\"/></resources>",
         "invalid attribute named \"width\" with value of \"0x780\""},
        {"<library><event name=\"E\"><project name=\"P\" modDate=\"yesterday\">"
         "<sequence format=\"r1\"><spine/></sequence></project></event></library>",
         "invalid attribute named \"modDate\" with value of \"yesterday\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_NE(mendsErrorText(document(c.body)).find(c.message), std::string::npos)
            << mendsErrorText(document(c.body));
    }
}

TEST(ReadingMendsTest, TimecodeOfFramesLongerThanASecond) {
    const struct {
        Time time;
        Time frameDuration;
        const char* expected;
    } cases[] = {
        {Time(10, 1), Time(2, 1), "00:00:10:00"},   {Time(11, 1), Time(2, 1), "00:00:10:00"},
        {Time(9, 1), Time(3, 1), "00:00:09:00"},    {Time(21, 2), Time(3, 2), "00:00:10:00"},
        {Time(3601, 1), Time(5, 1), "01:00:00:00"}, {Time(10, 1), Time(1, 1), "00:00:10:00"},
        {Time(10, 1), Time(1, 25), "00:00:10:00"},
    };
    for (const auto& c : cases) {
        const std::optional<Timecode> timecode = Timecode::at(c.time, c.frameDuration, false);
        ASSERT_TRUE(timecode.has_value());
        EXPECT_EQ(timecode->description(), c.expected)
            << c.time.description() << " at " << c.frameDuration.description();
    }
}

TEST(ReadingMendsTest, OneDocumentsResourcesJoinAnother) {
    const FCPXML from = FCPXML::fromXMLString(
        document("<resources><format id=\"r1\"/><effect id=\"r2\" uid=\"x\"/></resources>"));
    FCPXML into = FCPXML::fromXMLString(document("<resources><format id=\"r0\"/></resources>"));
    addResources(into, from);
    EXPECT_EQ(into.resources.get()->items.get().size(), 3u);
    EXPECT_TRUE(into.containsValue<ResourceItem>(ID("r2")));
    EXPECT_FALSE(into.containsValue<Effect>(ID("r2")));
    // The joined list validates: every id once.
    EXPECT_NO_THROW(validate(*into.resources.get(), XMLContext(FCPXMLVersion::v1_11)));
}

TEST(ReadingMendsTest, LookupsFollowTheResources) {
    FCPXML document(FCPXMLVersion::v1_11, std::nullopt, Resources());
    for (int i = 0; i < 3; ++i) {
        const std::string id = "r" + std::to_string(i);
        document.resources = Resources({ResourceItem(formatWithID(id))});
        const RegistryValue* found = document.value(ID(id));
        ASSERT_NE(found, nullptr) << id;
        EXPECT_EQ(found->as<ResourceItem>()->id(), ID(id));
        EXPECT_EQ(document.value(ID("r" + std::to_string(i + 1))), nullptr);
    }
    // An item changed in place is found under its new id, not its old one.
    Resources resources({ResourceItem(formatWithID("a")), ResourceItem(formatWithID("b"))});
    ASSERT_NE(resources.value(ID("a")), nullptr);
    resources.items.mutableList()[0].get<Format>()->id = ID("c");
    EXPECT_EQ(resources.value(ID("a")), nullptr);
    ASSERT_NE(resources.value(ID("c")), nullptr);
    resources.items.append(ResourceItem(formatWithID("d")));
    EXPECT_NE(resources.value(ID("d")), nullptr);
    EXPECT_EQ(resources.item(ID("b"))->id(), ID("b"));
}

TEST(ReadingMendsTest, ValidationReportsWhatItCannotCheck) {
    Resources resources({ResourceItem(Format())});
    try {
        validate(resources, XMLContext());
        ADD_FAILURE() << "a resource without an id passed";
    } catch (const Validate::Error& error) {
        ASSERT_FALSE(error.violations().empty());
        EXPECT_EQ(error.violations()[0].context, "self[0]");
    } catch (const std::exception& error) {
        ADD_FAILURE() << "validation threw " << error.what();
    }
}

TEST(ReadingMendsTest, RefusalsQuoteAnExcerptOfTheNode) {
    std::string big = "<junk a=\"1\">";
    for (int i = 0; i < 100000; ++i) big += "<x/>";
    big += "</junk>";
    const std::string message = mendsErrorText(document(big));
    EXPECT_LT(message.size(), 400u) << message.substr(0, 400);
    EXPECT_TRUE(message.starts_with("invalid node '<junk a=\"1\"><x/>")) << message.substr(0, 200);
    EXPECT_NE(message.find("\xE2\x80\xA6'"), std::string::npos);
}

TEST(ReadingMendsTest, ParserMessagesBecomeTheError) {
    ::testing::internal::CaptureStderr();
    const std::string encoding = mendsErrorText(document("<library location=\"\xff\xfe\"/>"));
    const std::string truncated = mendsErrorText("<fcpxml version=\"1.11\"><library>");
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "");
    EXPECT_NE(encoding.find("UTF-8"), std::string::npos) << encoding;
    EXPECT_EQ(encoding.find("Premature end"), std::string::npos) << encoding;
    EXPECT_TRUE(truncated.starts_with("line 1: ")) << truncated;
}

}  // namespace
}  // namespace zephrane
