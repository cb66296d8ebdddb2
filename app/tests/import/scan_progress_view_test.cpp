#include <gtest/gtest.h>

#include "activity_spinner.h"
#include "design_kit/tokens.h"
#include "import/scan_progress_view.h"
#include "support/user_input.h"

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

// What a person sees in a shown window: the bar, drawn filled to its share, while a total is
// known; the spinner alone while it is not.
TEST(ScanProgressView, TheWindowShowsTheBarWithATotalAndTheSpinnerWithout) {
    using namespace korvel::app::testing;
    struct Case {
        int64_t current;
        int64_t total;
        bool bar;
        const char* count;
    };
    const Case cases[] = {{0, 0, false, ""}, {5, 5, true, "5 / 5"}, {3, -1, false, ""}, {1234, 5678, true, "1234 / 5678"}};
    QWidget window;
    window.resize(420, 120);
    auto* view = new ScanProgressView(&window);
    view->setGeometry(0, 20, 420, 80);
    window.show();
    auto* spinner = window.findChild<ActivitySpinner*>();
    ASSERT_NE(spinner, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.current << " of " << c.total);
        view->setProgress(QStringLiteral("Probing video files"), {"Probing video files", c.current, c.total});
        QWidget* bar = findShown(&window, QStringLiteral("Scan progress"));
        EXPECT_EQ(bar != nullptr, c.bar);
        EXPECT_EQ(spinner->isVisible(), !c.bar);
        EXPECT_NE(findShown(&window, QStringLiteral("Probing video files")), nullptr);
        if (!c.bar || !bar) continue;
        EXPECT_NE(findShown(&window, QString::fromLatin1(c.count)), nullptr);
        // The filled share is drawn in the accent colour, the rest is not.
        const double share = double(c.current) / double(c.total);
        const int filled = static_cast<int>(bar->width() * share * 0.5);
        const QPoint inFilled(std::max(filled, 3), bar->height() / 2);
        EXPECT_TRUE(nearColour(colourAt(bar, inFilled), design_kit::color::accent(), 8));
        if (share < 0.9) {
            EXPECT_FALSE(nearColour(colourAt(bar, QPoint(bar->width() - 4, bar->height() / 2)),
                                    design_kit::color::accent(), 8));
        }
    }
}

}  // namespace
}  // namespace korvel::app
