// Kept records of the import page and the results page, taken through the window from a fresh
// start: the empty import page, the sample day's folders dropped on it, and the results of their
// scan, all clips and the issues alone.
#include <gtest/gtest.h>

#include "records/record_fixture.h"

namespace korvel::app::testing {
namespace {

using ResultsRecords = RecordFixture;

TEST_F(ResultsRecords, TheImportPageAndTheResultsOfTheSampleDay) {
    record(QStringLiteral("import-empty"));
    ASSERT_TRUE(dropSampleDay());
    record(QStringLiteral("import-folders"));
    ASSERT_TRUE(scan());
    record(QStringLiteral("results-all"));
    QWidget* issues = findShownStarting(window_.get(), QStringLiteral("Issues"));
    ASSERT_NE(issues, nullptr);
    ASSERT_TRUE(click(issues));
    record(QStringLiteral("results-issues"));
}

}  // namespace
}  // namespace korvel::app::testing
