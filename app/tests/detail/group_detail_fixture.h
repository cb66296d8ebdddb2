#pragma once
// The clip page over the sample shooting day: selecting a group, waiting for its clip, locking it
// as a person does, and reading the controller's current copy of a group.
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "shell/content_view.h"
#include "core/controllers/import_controller.h"
#include "shell/detail_routing.h"
#include "detail/group_detail_view.h"
#include "playback/playback_services.h"
#include "playback/player_page.h"
#include "support/app_fixture.h"
#include "support/user_input.h"
#include "timeline/timeline_overlays.h"
#include "timeline/timeline_sync_marks.h"

namespace korvel::app::group_detail_testing {

// Locks the clip open on `page` (or unlocks it) with a click on the page's lock button, as a
// person does, and checks that the page shows it: the button reads "Locked" (or "Lock Sync"), the
// badge beside it is drawn in the lock green (or without it) and the picture is hatched (or not).
inline void clickLock(GroupDetailView& page, bool lock) {
    const QString name = lock ? QStringLiteral("Lock sync as verified") : QStringLiteral("Unlock sync verification");
    QPushButton* button = nullptr;
    for (auto* candidate : page.findChildren<QPushButton*>())
        if (candidate->isVisible() && candidate->accessibleName() == name) button = candidate;
    ASSERT_NE(button, nullptr) << "no button \"" << name.toStdString() << "\" shows";
    ASSERT_TRUE(testing::click(button));
    const QString reads = lock ? QStringLiteral("Locked") : QStringLiteral("Lock Sync");
    ASSERT_TRUE(testing::waitUntil([&] { return testing::shownText(button) == reads; }, 5))
        << "the button reads " << testing::shownText(button).toStdString();
    const auto badges = page.findChildren<LockBadge*>();
    ASSERT_EQ(badges.size(), 1);
    const QImage badge = testing::shownImage(badges.front(), badges.front()->rect());
    bool green = false;
    for (int y = 0; y < badge.height() && !green; ++y)
        for (int x = 0; x < badge.width() && !green; ++x)
            green = testing::nearColour(badge.pixelColor(x, y), LockedOverlay::lockGreen(), 24);
    EXPECT_EQ(green, lock) << "the lock badge";
    EXPECT_EQ(page.pictureLockOverlay()->isVisible(), lock) << "the hatch over the picture";
}

class GroupDetailTest : public testing::MainWindowFixture {
  protected:
    korvel::ImportController& controller() { return services_->controller(); }
    ContentView& content() { return *window_->contentView(); }
    GroupDetailView& view() {
        return *static_cast<GroupDetailView*>(content().router()->pageWidget(Page::groupDetail));
    }

    void scanSampleDay() {
        ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(controller()));
        ASSERT_TRUE(testing::waitUntil([&] { return content().state().selectedTab == SidebarTab::results; }));
    }
    std::optional<korvel::SyncGroup> firstGroup(korvel::MatchStatus::Case kind) {
        for (const korvel::SyncGroup& group : *controller().syncGroups)
            if (group.matchStatus.kind == kind) return group;
        return std::nullopt;
    }
    korvel::SyncGroup current(const korvel::Uuid& id) {
        for (const korvel::SyncGroup& group : *controller().syncGroups)
            if (group.id == id) return group;
        ADD_FAILURE() << "the group is gone";
        return *controller().syncGroups->begin();
    }
    // Selects the group and waits until its clip is loaded in the page's engine.
    void open(const korvel::SyncGroup& group) {
        content().select(selection::Group{group.id});
        ASSERT_EQ(content().router()->currentPage(), Page::groupDetail);
        ASSERT_TRUE(content().router()->currentWidget() == &view());
        ASSERT_TRUE(testing::waitUntil([&] { return view().player().engine().transport.isLoaded.get(); }, 30));
    }
    // Scans the sample day, opens its first group of `kind` and brings the window to the front,
    // where the keys reach the page.
    void openInFront(korvel::MatchStatus::Case kind, std::optional<korvel::SyncGroup>& group) {
        ASSERT_NO_FATAL_FAILURE(scanSampleDay());
        group = firstGroup(kind);
        ASSERT_TRUE(group);
        ASSERT_NO_FATAL_FAILURE(open(*group));
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
    QToolButton* nudgeButton(const QString& title) {
        for (auto* button : view().findChildren<QToolButton*>())
            if (button->accessibleName() == QStringLiteral("Nudge audio %1").arg(title)) return button;
        return nullptr;
    }
    // The note beside the transport that says why an edit was refused.
    QLabel* refusalNote() {
        for (QLabel* label : view().findChildren<QLabel*>())
            if (label->accessibleName() == QStringLiteral("Refusal reason")) return label;
        return nullptr;
    }
    QPushButton* rowButton(const QString& accessibleName) {
        for (auto* button : view().findChildren<QPushButton*>())
            if (button->accessibleName() == accessibleName) return button;
        return nullptr;
    }
};

}  // namespace korvel::app::group_detail_testing
