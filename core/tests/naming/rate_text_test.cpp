#include <gtest/gtest.h>

#include <string>

#include "core/utilities/group_naming.h"

namespace korvel {
namespace {

// Rates read as the exported document's frame durations state them; the names keep their
// three significant digits.
TEST(RateText, ReadsAsTheDocumentStatesIt) {
    struct Case {
        double rate;
        const char* exact;
        const char* named;
    };
    const Case cases[] = {
        {24000.0 / 1001, "23.976", "24"}, {24, "24", "24"},          {25, "25", "25"},
        {30000.0 / 1001, "29.97", "30"},  {29.97, "29.97", "30"},    {60000.0 / 1001, "59.94", "59.9"},
        {120000.0 / 1001, "119.88", "120"}, {48000.0 / 1001, "47.952", "48"}, {12.5, "12.5", "12.5"},
        {0, "0", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GroupNaming::exactRateText(c.rate), c.exact) << c.rate;
        EXPECT_EQ(GroupNaming::formatRate(c.rate), c.named) << c.rate;
    }
}

}  // namespace
}  // namespace korvel
