// The end of the application after a working session: a scan, a clip played on its page and a
// take played on the multicam page. Once everything the user made is written, the previews and
// waveforms still being made stop, so the end's waits for the background work are over long
// before their limit (which would leave the work behind rather than wait on).
#include <QApplication>
#include <gtest/gtest.h>

#include "core/controllers/import_controller.h"
#include "core/controllers/quitting.h"
#include "detail/group_detail_view.h"
#include "playback/cluster_split_view.h"
#include "playback/playback_services.h"
#include "playback/player_page.h"
#include "shell/content_view.h"
#include "shell/detail_routing.h"
#include "shell/qt_executor.h"
#include "support/app_fixture.h"
#include "support/user_input.h"

namespace korvel::app {
namespace {

class QuitAfterWorkTest : public testing::MainWindowFixture {
  protected:
    void TearDown() override {
        korvel::quitting::reset();
        MainWindowFixture::TearDown();
    }
};

TEST_F(QuitAfterWorkTest, AfterScanningAndPlayingTheEndWaitsForNoBackgroundWorkToItsLimit) {
    ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(services_->controller()));
    ContentView& content = *window_->contentView();
    ASSERT_TRUE(testing::waitUntil([&] { return content.state().selectedTab == SidebarTab::results; }));

    // A clip played on its page.
    std::optional<korvel::SyncGroup> clip;
    for (const korvel::SyncGroup& group : *services_->controller().syncGroups)
        if (group.matchStatus.kind == korvel::MatchStatus::Case::matched) clip = group;
    ASSERT_TRUE(clip);
    content.select(selection::Group{clip->id});
    ASSERT_EQ(content.router()->currentPage(), Page::groupDetail);
    auto& detail = *static_cast<GroupDetailView*>(content.router()->pageWidget(Page::groupDetail));
    PlayerPage& player = detail.player();
    ASSERT_TRUE(testing::waitUntil([&] { return player.engine().transport.isLoaded.get(); }, 30));
    QWidget* play = testing::findShown(&player, QStringLiteral("Play / Pause"));
    ASSERT_TRUE(play && testing::click(play));
    ASSERT_TRUE(testing::waitUntil([&] { return player.engine().playhead.seconds.get() > 0.5; }, 30));
    ASSERT_TRUE(testing::click(play));

    // A take played on the multicam page.
    content.select(selection::Multicam{"12A-1"});
    ASSERT_EQ(content.router()->currentPage(), Page::multicam);
    auto& multicam = *static_cast<ClusterSplitView*>(content.router()->currentWidget());
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            const auto& engines = *multicam.engines().engines;
            if (engines.empty()) return false;
            for (const auto& entry : engines)
                if (!entry.second->transport.isLoaded.get()) return false;
            return true;
        },
        30));
    QWidget* playAll = testing::findShown(&multicam, QStringLiteral("Play / Pause all cameras"));
    ASSERT_TRUE(playAll && testing::click(playAll));
    testing::waitUntil([] { return false; }, 0.5);

    // The end, as the application goes through it once its window has closed.
    services_->finishWrites();
    korvel::quitting::begin();
    EXPECT_TRUE(services_->backgroundWorkEnds(AppServices::endWaitLimit));
    auto& playback = static_cast<QtExecutor&>(PlaybackServices::shared().executor());
    EXPECT_TRUE(playback.waitForBackgroundWork(AppServices::endWaitLimit));
}

}  // namespace
}  // namespace korvel::app
