// Kept records of the sidebar: two sessions of the sample day, the prompt for a new folder and the
// folder it makes, the sidebar hidden with the pointer resting on its toggle (the toggle's
// tooltip then says what a click does next).
#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "navigator/sidebar_view.h"
#include "design_kit/tooltip.h"
#include "records/record_fixture.h"
#include "shell/content_view.h"
#include "shell/main_window.h"

namespace korvel::app::testing {
namespace {

class SidebarRecords : public RecordFixture {
  protected:
    SidebarView& sidebar() { return *window_->findChild<SidebarView*>(); }
};

TEST_F(SidebarRecords, TwoSessionsAFolderAndTheHiddenSidebar) {
    ASSERT_TRUE(dropSampleDay());
    ASSERT_TRUE(scan());
    QWidget* newSession = named(window_.get(), QStringLiteral("New session"));
    ASSERT_NE(newSession, nullptr);
    ASSERT_TRUE(click(newSession));
    settle();
    ASSERT_TRUE(dropSampleDay());
    ASSERT_TRUE(scan());
    record(QStringLiteral("sidebar-two-sessions"));

    // A folder named in the prompt that the header's button brings up.
    bool prompted = answerModal([&] { click(sidebar().newFolderButton()); }, [&](QWidget& prompt) {
        settle();
        // The prompt alone: the button under the pointer may bring up its tooltip meanwhile.
        EXPECT_TRUE(matchesKeptRecord(QStringLiteral("sidebar-new-folder-prompt"), {&prompt}));
        type(&prompt, QStringLiteral("Day 1"));
        pressKey(&prompt, Qt::Key_Return);
    });
    ASSERT_TRUE(prompted);
    // The pointer leaves the button it clicked, and its tooltip goes.
    QTest::mouseMove(window_->windowHandle(), QPoint(window_->width() - 40, window_->height() - 40));
    QTest::mouseMove(window_->windowHandle(), QPoint(window_->width() - 4, window_->height() - 4));
    EXPECT_TRUE(waitUntil([&] {
        for (QWidget* bubble : window_->findChildren<design_kit::TooltipBubble*>())
            if (bubble->isVisible()) return false;
        return true;
    }, 3));
    settle(300);
    record(QStringLiteral("sidebar-folder"));

    // The pointer rests on the toggle, whose tooltip comes; a click hides the sidebar and the
    // tooltip then says the toggle shows it again.
    QToolButton* toggle = window_->contentView()->sidebarToggle();
    ASSERT_TRUE(restPointer(toggle, centreOf(toggle)));
    ASSERT_TRUE(click(toggle));
    settle(400);
    record(QStringLiteral("sidebar-hidden"));
    ASSERT_TRUE(click(toggle));
    settle(400);
}

}  // namespace
}  // namespace korvel::app::testing
