// Text forms of the basic attribute types in both directions, with their exact errors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_elements.h"
#include "zephrane/xml/attribute_conversion.h"
#include "zephrane/xml/element_attributes.h"

namespace zephrane::framework_testing {
namespace {

const XMLContext context;

enum class Frequency { hz50, hz60 };

}  // namespace
}  // namespace zephrane::framework_testing

namespace zephrane {
template <>
struct RawValues<framework_testing::Frequency> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustHumReduction.Frequency";
    static constexpr std::array<std::pair<framework_testing::Frequency, std::int64_t>, 2> table{{
        {framework_testing::Frequency::hz50, 50},
        {framework_testing::Frequency::hz60, 60},
    }};
};
}  // namespace zephrane

namespace zephrane::framework_testing {
namespace {

struct NoText {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.NoText";
    static std::optional<NoText> fromAttributeValue(std::string_view, const XMLContext&) {
        return NoText{};
    }
    std::optional<std::string> attributeValue(const XMLContext&) const { return std::nullopt; }
    std::string description() const { return "NoText()"; }
    bool operator==(const NoText&) const = default;
};

template <class T>
std::string errorReading(std::string_view text) {
    try {
        fromAttributeValue<T>(text, context);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "<no error>";
}

TEST(AttributeText, Integers) {
    const std::pair<std::string_view, std::optional<std::int64_t>> cases[] = {
        {"+7", 7},
        {"-0", 0},
        {"007", 7},
        {" 7", std::nullopt},
        {"7 ", std::nullopt},
        {"7.0", std::nullopt},
        {"1,000", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"-9223372036854775809", std::nullopt},
        {"\xd9\xa3", std::nullopt},  // a digit of another script
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(fromAttributeValue<std::int64_t>(text, context), expected) << text;
    EXPECT_EQ(attributeValue<std::int64_t>(-42, context), "-42");
}

TEST(AttributeText, Doubles) {
    const std::pair<std::string_view, std::optional<double>> reads[] = {
        {"1.5", 1.5},
        {"1.5e3", 1500.0},
        {"-.5", -0.5},
        {"5.", 5.0},
        {"0x10", std::nullopt},  // hexadecimal is no decimal text
        {"0x1p4", std::nullopt},
        {"+2", 2.0},
        {" 1.5", std::nullopt},
        {"1.5 ", std::nullopt},
        {"1,5", std::nullopt},
        {"", std::nullopt},
        {"\t1", std::nullopt},
        {std::string_view("1\0"
                          "2",
                          3),
         std::nullopt},
    };
    for (const auto& [text, expected] : reads)
        EXPECT_EQ(fromAttributeValue<double>(text, context), expected) << text;

    const std::pair<double, std::string_view> writes[] = {
        {3.0, "3"},
        {0.5, "0.5"},
        {0.25, "0.25"},
        {1234567.5, "1234567.5"},
        {1.0 / 3.0, "0.3333333333"},
        {2.0 / 3.0, "0.6666666667"},
        {1.0 / 2048.0, "0.0004882813"},  // a tie at the tenth digit rounds away from zero
        {-1.0 / 2048.0, "-0.0004882813"},
        {0.00000000005, "0.0000000001"},
        {-0.00000000004, "0"},
        {1e21, "1000000000000000000000"},
        {-2.5, "-2.5"},
    };
    for (const auto& [value, expected] : writes)
        EXPECT_EQ(attributeValue(value, context), expected) << value;
    EXPECT_EQ(attributeValue(0.1f, context), "0.1000000015");  // single precision, widened exactly
    EXPECT_EQ(fromAttributeValue<float>("0.1", context), 0.1f);
}

TEST(AttributeText, NonFiniteNumbersAreRejected) {
    for (std::string_view text : {"inf", "-inf", "nan", "INFINITY", "1e999"}) {
        EXPECT_EQ(errorReading<double>(text), "invalid value of \"" + std::string(text) +
                                                  "\" because it is not a finite number");
    }
    EXPECT_EQ(errorReading<float>("1e39"),
              "invalid value of \"1e39\" because it is not a finite number");
    EXPECT_THROW(attributeValue(std::numeric_limits<double>::infinity(), context), FCPXMLError);
    EXPECT_THROW(attributeValue(std::nan(""), context), FCPXMLError);

    // Read as an element attribute, the failure names the attribute.
    XMLNodePtr element = parseXMLElement(R"(<adjust amount="nan"/>)");
    try {
        attributeValue<double>(*element, "amount", std::nullopt, context);
        ADD_FAILURE();
    } catch (const FCPXMLError& error) {
        EXPECT_STREQ(
            error.what(),
            R"(invalid attribute named "amount" with value of "nan": invalid value of "nan" because it is not a finite number))");
    }
}

TEST(AttributeText, BoolsAndStrings) {
    EXPECT_EQ(fromAttributeValue<bool>("1", context), true);
    EXPECT_EQ(fromAttributeValue<bool>("0", context), false);
    for (std::string_view text : {"true", "yes", "", " 1"}) {
        EXPECT_EQ(errorReading<bool>(text), "invalid value of \"" + std::string(text) +
                                                "\" because it must be \"1\" or \"0\"");
    }
    EXPECT_EQ(attributeValue(true, context), "1");
    EXPECT_EQ(attributeValue(false, context), "0");
    EXPECT_EQ(fromAttributeValue<std::string>("", context), "");
    EXPECT_EQ(attributeValue(std::string(" a "), context), " a ");
}

TEST(AttributeText, OptionalsAndLists) {
    EXPECT_EQ(fromAttributeValue<std::optional<std::int64_t>>("x", context),
              std::make_optional(std::optional<std::int64_t>()));
    EXPECT_EQ(attributeValue(std::optional<std::int64_t>(), context), std::nullopt);

    using Ints = std::vector<std::int64_t>;
    const std::pair<std::string_view, Ints> reads[] = {
        {"1,2", {1, 2}},
        {"1, 2", {1, 2}},
        {" 1 ,\t2 ", {1, 2}},
        {"\xc2\xa0"
         "3\xe2\x80\x83",
         {3}},
        {"", {}},
        {",,", {}},
        {",1,,2,", {1, 2}},
    };
    for (const auto& [text, expected] : reads)
        EXPECT_EQ(fromAttributeValue<Ints>(text, context), expected) << text;
    EXPECT_EQ(errorReading<Ints>("1,x"), "invalid value for Swift.Int attribute: x");
    EXPECT_EQ(errorReading<Ints>("1, ,2"), "invalid value for Swift.Int attribute: ");
    EXPECT_EQ(attributeValue(Ints{1, 2}, context), "1, 2");
    EXPECT_EQ(attributeValue(Ints{}, context), std::nullopt);

    try {
        attributeValue(std::vector<NoText>{NoText{}}, context);
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "unable to convert to attribute: NoText()");
    }
}

TEST(AttributeText, RawValueEnumerations) {
    EXPECT_EQ(fromAttributeValue<TestFadeType>("easeOut", context), TestFadeType::easeOut);
    EXPECT_EQ(attributeValue(TestFadeType::easeInOut, context), "easeInOut");
    EXPECT_EQ(
        errorReading<TestFadeType>("EaseOut"),
        R"(invalid value of "EaseOut" because it is not a recognised value for Zephrane.FadeType)");
    EXPECT_EQ(fromAttributeValue<Frequency>("60", context), Frequency::hz60);
    EXPECT_EQ(attributeValue(Frequency::hz50, context), "50");
    EXPECT_EQ(errorReading<Frequency>("x"),
              R"(invalid value of "x" because it is not a recognised value for Swift.Int)");
    EXPECT_EQ(
        errorReading<Frequency>("55"),
        R"(invalid value of "55" because it is not a recognised value for Zephrane.AdjustHumReduction.Frequency)");
}

TEST(AttributeText, ElementReadsAndWrites) {
    XMLNodePtr element = parseXMLElement(R"(<e n="x" empty="" flag=""/>)");
    // A present text that does not convert is an error, never the default.
    EXPECT_THROW(attributeValue<std::int64_t>(*element, "n", 5, context), FCPXMLError);
    EXPECT_EQ(attributeValue<std::int64_t>(*element, "missing", 6, context), 6);
    EXPECT_EQ(attributeValue<std::string>(*element, "empty", std::nullopt, context), "");
    EXPECT_THROW(attributeValue<bool>(*element, "flag", std::nullopt, context), FCPXMLError);

    struct Case {
        std::string name;
        std::string message;
    };
    const Case required[] = {
        {"missing", R"(missing attribute named "missing")"},
        {"n", R"(invalid attribute named "n" with value of "x")"},
        {"flag",
         R"(invalid attribute named "flag" with value of "": invalid attribute named "flag" with value of "": invalid value of "" because it must be "1" or "0")))"},
    };
    for (const Case& c : required) {
        try {
            if (c.name == "flag") {
                requiredAttributeValue<bool>(*element, c.name, context);
            } else {
                requiredAttributeValue<std::int64_t>(*element, c.name, context);
            }
            ADD_FAILURE() << c.name;
        } catch (const FCPXMLError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }

    XMLNodePtr fades = parseXMLElement(R"(<e value="closeUp" type="easeIn"/>)");
    EXPECT_EQ(requiredRawAttributeValue<TestFadeType>(*fades, "type", context),
              TestFadeType::easeIn);
    EXPECT_EQ(rawAttributeValue<TestFadeType>(*fades, "missing", TestFadeType::linear, context),
              TestFadeType::linear);
    try {
        requiredRawAttributeValue<TestFadeType>(*fades, "value", context);
        ADD_FAILURE();
    } catch (const FCPXMLError& error) {
        EXPECT_STREQ(error.what(), R"(invalid attribute named "value" with value of "closeUp")");
    }
    EXPECT_THROW(requiredRawAttributeValue<TestFadeType>(*fades, "missing", context), FCPXMLError);

    XMLNodePtr target = XMLNode::makeElement("e");
    addAttribute<std::int64_t>(*target, "a", 1, 1, context);             // equals the default
    addAttribute<std::int64_t>(*target, "b", 1, std::nullopt, context);  // no default: written
    addAttribute<std::int64_t>(*target, "c", std::nullopt, std::nullopt, context);
    addAttribute<std::vector<std::int64_t>>(*target, "d", std::vector<std::int64_t>{}, std::nullopt,
                                            context);
    EXPECT_EQ(target->xmlString(), R"(<e b="1"/>)");
}

}  // namespace
}  // namespace zephrane::framework_testing
