#include "zephrane/values/pattern.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zephrane {
namespace {

TEST(PatternTest, FindsTheFirstMatchWithNamedGroups) {
    const Pattern pattern(R"((?<word>[a-z]+)(?<digits>[0-9]*)(?<tag>-x)?)");
    const auto match = pattern.matchGroups("  ab12 cd");
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ((*match)["word"], "ab");
    EXPECT_EQ((*match)["digits"], "12");
    EXPECT_FALSE((*match)["tag"].has_value());
    EXPECT_FALSE((*match)["unknown"].has_value());
    EXPECT_EQ((*pattern.matchGroups("zz"))["digits"], "");
    EXPECT_FALSE(pattern.matchGroups("").has_value());
    EXPECT_TRUE(Pattern("^$").matchGroups("").has_value());
}

TEST(PatternTest, FollowsTheIcuDialect) {
    // "$" also before one final line break; "." never matches one.
    EXPECT_TRUE(Pattern("^a$").matchGroups("a\n").has_value());
    EXPECT_FALSE(Pattern("^a.b$").matchGroups("a\nb").has_value());
    EXPECT_FALSE(Pattern("^a.b$")
                     .matchGroups("a\xe2\x80\xa8"
                                  "b")
                     .has_value());
    EXPECT_TRUE(Pattern(R"(^\s$)").matchGroups("\n").has_value());
    EXPECT_FALSE(Pattern("^a$").matchGroups("\xff").has_value());
    EXPECT_THROW(Pattern("(unclosed"), std::invalid_argument);
}

}  // namespace
}  // namespace zephrane
