#include <gtest/gtest.h>

#include "import/scan_progress_view.h"

namespace korvel::app {
namespace {

struct ProgressCase {
    int64_t current;
    int64_t total;
    bool determinate;
    const char* count;
    int bar;
};

TEST(ScanProgressView, ShowsABarWithCountsOnlyOnceATotalIsKnown) {
    const ProgressCase cases[] = {
        {0, 0, false, "", 0},            // idle value and the start of each phase: a spinner
        {3, -1, false, "", 0},           // a negative total never divides
        {0, 5, true, "0 / 5", 0},        // an empty bar
        {5, 5, true, "5 / 5", 1000},     // a full bar
        {1234, 5678, true, "1234 / 5678", 217},  // no thousands separators
    };
    ScanProgressView view;
    for (const ProgressCase& c : cases) {
        view.setProgress(QStringLiteral("Reading metadata..."), {"Probing video files", c.current, c.total});
        SCOPED_TRACE(c.count);
        EXPECT_EQ(view.isDeterminate(), c.determinate);
        EXPECT_EQ(view.countText(), QString::fromLatin1(c.count));
        EXPECT_EQ(view.barValue(), c.bar);
        // The phase given by the caller is shown, not the progress record's own.
        EXPECT_EQ(view.phaseText(), QStringLiteral("Reading metadata..."));
    }
}

}  // namespace
}  // namespace korvel::app
