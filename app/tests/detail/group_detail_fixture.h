#pragma once
// The clip page over the sample shooting day: selecting a group, waiting for its clip, and
// reading the controller's current copy of a group.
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

namespace korvel::app::group_detail_testing {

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
    QPushButton* rowButton(const QString& accessibleName) {
        for (auto* button : view().findChildren<QPushButton*>())
            if (button->accessibleName() == accessibleName) return button;
        return nullptr;
    }
};

}  // namespace korvel::app::group_detail_testing
