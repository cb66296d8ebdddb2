// The message of every error case.
#include <gtest/gtest.h>

#include "zephrane/fcpxml_error.h"
#include "zephrane/xml/child_quantity.h"
#include "zephrane/xml/xml_node.h"

namespace zephrane {
namespace {

TEST(FCPXMLErrorTest, Messages) {
    const auto underlying = std::make_exception_ptr(FCPXMLError::invalidValue("x", "reason"));
    const std::pair<FCPXMLError, std::string> cases[] = {
        {FCPXMLError::invalidNode(*XMLNode::makeElement("a"), "r"),
         "invalid node '<a/>' because r"},
        {FCPXMLError::invalidElement(std::nullopt, "r"),
         "invalid element with name <nil> because r"},
        {FCPXMLError::invalidElement("", "r"), R"(invalid element with name "" because r)"},
        {FCPXMLError::unmatchedElement("foo", {"Audio", "Video"}),
         R"(element with name "foo" must match one of ["Audio", "Video"])"},
        {FCPXMLError::unmatchedElement(std::nullopt, {}),
         "element with name <nil> must match one of []"},
        {FCPXMLError::expectedElements(ChildQuantity::atLeast(1), 0),
         "expected at least 1 elements but actually had 0"},
        {FCPXMLError::invalidAttribute("a", std::nullopt),
         R"(invalid attribute named "a" with value of <nil>)"},
        {FCPXMLError::invalidAttribute("a", "v", underlying),
         R"(invalid attribute named "a" with value of "v": invalid value of "x" because reason))"},
        {FCPXMLError::uninitializedAttribute("start", "Time"),
         R"(unitialized Time attribute named "start")"},
        {FCPXMLError::invalidChild("c", "r"), R"(invalid child named "c" because r)"},
        {FCPXMLError::invalidValue("nil", "r"), R"(invalid value of "nil" because r)"},
        {FCPXMLError::invalidPath("p", "r"), R"(invalid path of "p" because r)"},
        {FCPXMLError::invalidVersion(std::nullopt), "invalid version: <nil>"},
        {FCPXMLError::invalidVersion("2.0"), "invalid version: 2.0"},
        {FCPXMLError::missingAttribute("a"), R"(missing attribute named "a")"},
        {FCPXMLError::missingChild("Sequence"), "missing element of Sequence"},
        {FCPXMLError::minimumChildren("asset", 1, 0),
         R"(minimum children with the name "asset" is 1, but actually has 0)"},
        {FCPXMLError::duplicateResource(ID("r1")),
         "a resource with the same ID as an existing resource was added: <r1>"},
        {FCPXMLError::missingResource(ID("r2")),
         "a resource with the specified ID could not be found: <r2>"},
        {FCPXMLError::invalidResource(ID("r3"), {"Asset", "Media"}, "Format()"),
         "resource with ID of <r3> was expected to be Asset, Media but was Format()"},
        {FCPXMLError::invalidRoot(), "missing root element"},
    };
    for (const auto& [error, message] : cases) EXPECT_EQ(error.what(), message);
    EXPECT_EQ(FCPXMLError::missingResource(ID("r2")).what(),
              std::string(53, ' ').replace(
                  0, 53, "a resource with the specified ID could not be found: ") +
                  "<r2>");
    EXPECT_EQ(FCPXMLError::invalidRoot().caseIndex(), 16);
}

TEST(FCPXMLErrorTest, QuantityDescriptions) {
    EXPECT_EQ(ChildQuantity::between(2, 3).description(), "between 2 and 3");
    EXPECT_EQ(ChildQuantity::atMost(2).description(), "at most 2");
    EXPECT_EQ(ChildQuantity::exactly(2).description(), "exactly 2");
    EXPECT_EQ(ChildQuantity::unlimited().description(), "unlimited");
    EXPECT_FALSE(ChildQuantity::between(2, 1).allowed(1));
    EXPECT_FALSE(ChildQuantity::between(2, 1).allowed(2));
    EXPECT_TRUE(ChildQuantity::atMost(3).allowed(0));
    EXPECT_FALSE(ChildQuantity::atMost(3).allowed(-1));
    EXPECT_EQ(ChildQuantity::unlimited().max(), ChildQuantity::noLimit);
}

}  // namespace
}  // namespace zephrane
