// Format versions, availability ranges and the version text form.
#include <gtest/gtest.h>

#include "zephrane/model/base/fcpxml_version.h"
#include "zephrane/xml/attribute_conversion.h"

namespace zephrane {
namespace {

using V = FCPXMLVersion;

TEST(FCPXMLVersionTest, TextFormsParseExactly) {
    for (V version : allFCPXMLVersions) EXPECT_EQ(fcpxmlVersion(rawValue(version)), version);
    EXPECT_EQ(fcpxmlVersion("1.10"), V::v1_10);
    for (std::string_view text : {"1.5", "1.15", "1.1", "1.10.0", " 1.10", "1.10 ", "", "v1.10"}) {
        EXPECT_EQ(fcpxmlVersion(text), std::nullopt) << text;
    }
}

TEST(FCPXMLVersionTest, OrderIsByPositionNotText) {
    EXPECT_LT(V::v1_9, V::v1_10);
    EXPECT_GT(V::v1_14, V::v1_13);
    EXPECT_FALSE(supportsBundleFormat(V::v1_9));
    EXPECT_TRUE(supportsBundleFormat(V::v1_10));
    EXPECT_TRUE(supportsBundleFormat(V::v1_14));
    EXPECT_EQ(advanced(V::v1_13, 1), V::v1_14);
    EXPECT_EQ(distance(V::v1_6, V::v1_14), 8);
    EXPECT_EQ(distance(V::v1_14, V::v1_6), -8);
    EXPECT_EQ(advanced(V::v1_6, distance(V::v1_6, V::v1_11)), V::v1_11);
    EXPECT_THROW(advanced(V::v1_14, 1), std::out_of_range);
    EXPECT_THROW(FCPXMLVersionRange::between(V::v1_9, V::v1_8), std::invalid_argument);
}

TEST(FCPXMLVersionRangeTest, Ranges) {
    EXPECT_EQ(allVersions().count(), 9);
    EXPECT_EQ(from(V::v1_14), only(V::v1_14));
    EXPECT_EQ(upTo(V::v1_6), only(V::v1_6));
    EXPECT_TRUE(from(V::v1_8).contains(V::v1_8));
    EXPECT_TRUE(upTo(V::v1_8).contains(V::v1_8));
    EXPECT_FALSE(upTo(V::v1_8).contains(V::v1_9));
    EXPECT_FALSE(FCPXMLVersionRange::none().contains(V::v1_10));

    struct Case {
        FCPXMLVersionRange a, b, expected;
    };
    const Case cases[] = {
        {from(V::v1_10), upTo(V::v1_8), FCPXMLVersionRange::none()},
        {from(V::v1_8), upTo(V::v1_11), FCPXMLVersionRange::between(V::v1_8, V::v1_11)},
        {FCPXMLVersionRange::none(), allVersions(), FCPXMLVersionRange::none()},
        {allVersions(), only(V::v1_9), only(V::v1_9)},
        {from(V::v1_9), from(V::v1_11), from(V::v1_11)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.intersection(c.b), c.expected)
            << c.a.description() << " & " << c.b.description();
        EXPECT_EQ(c.b.intersection(c.a), c.expected);
    }
}

TEST(FCPXMLVersionTest, AttributeTextForm) {
    const XMLContext context;
    EXPECT_EQ(fromAttributeValue<FCPXMLVersion>("1.12", context), V::v1_12);
    EXPECT_EQ(attributeValue(V::v1_7, context), "1.7");
    try {
        fromAttributeValue<FCPXMLVersion>("2.0", context);
        ADD_FAILURE();
    } catch (const FCPXMLError& error) {
        EXPECT_STREQ(
            error.what(),
            R"(invalid value of "2.0" because it is not a recognised value for Zephrane.FCPXMLVersion)");
    }
}

}  // namespace
}  // namespace zephrane

#include "zephrane/extensions/optional_require.h"
#include "zephrane/extensions/type_name.h"

namespace zephrane {
namespace {

TEST(SupportUtilities, RequireValueAndTypeNames) {
    bool hintEvaluated = false;
    EXPECT_EQ(requireValue(
                  std::optional<int>(3),
                  [&] {
                      hintEvaluated = true;
                      return std::optional<std::string>();
                  },
                  __FILE__, __LINE__),
              3);
    EXPECT_FALSE(hintEvaluated);
    EXPECT_EQ(detail::requiredValueMessage("F.swift", 12, std::nullopt),
              "Required value was nil in F.swift, at line 12");
    EXPECT_EQ(detail::requiredValueMessage("F", 1, std::string("h")),
              "Required value was nil in F, at line 1. Debugging hint: h");
    EXPECT_DEATH(
        requireValue(
            std::optional<int>(), [] { return std::optional<std::string>("bad literal"); }, "f", 7),
        "Required value was nil in f, at line 7. Debugging hint: bad literal");
    EXPECT_EQ(unqualifiedTypeName("Zephrane.AdjustEQ.Mode"), "Mode");
    EXPECT_EQ(typeName<std::optional<std::int64_t>>(), "Optional<Int>");
    EXPECT_EQ(qualifiedTypeName<std::vector<std::string>>(), "Swift.Array<Swift.String>");
}

}  // namespace
}  // namespace zephrane
