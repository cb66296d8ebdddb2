// Play pressed on a clip that has played to its end starts it again from its first frame, as any
// player does, rather than standing still at the end with the press lost.
#include <gtest/gtest.h>

#include "detail/group_detail_fixture.h"
#include "group_list/group_list_pane.h"
#include "playback/cluster_split_view.h"
#include "playback/multicam_cell.h"
#include "playback/multicam_timeline.h"
#include "support/transport_readout.h"
#include "support/user_input.h"

namespace korvel::app::group_detail_testing {

TEST_F(GroupDetailTest, PlayOnceTheClipHasEndedPlaysItAgainFromItsStart) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group);
    ASSERT_NO_FATAL_FAILURE(open(*group));
    PlayerPage& player = view().player();
    korvel::playback::VideoEngine& engine = player.engine();
    QWidget* play = testing::findShown(&player, QStringLiteral("Play / Pause"));
    ASSERT_TRUE(play);
    const double duration = engine.transport.durationSeconds.get();
    ASSERT_GT(duration, 1.0);

    // The clip plays out its last moment and stops at its end.
    engine.seek(duration - 0.1);
    ASSERT_TRUE(testing::click(play));
    ASSERT_TRUE(testing::waitUntil([&] { return !engine.transport.isPlaying.get(); }, 10));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return testing::shownPlayPause(&player) == QStringLiteral("play.fill"); }, 2));

    // Play again: from the first frame, and it goes on playing.
    ASSERT_TRUE(testing::click(play));
    EXPECT_LT(engine.playhead.seconds.get(), 0.5);
    ASSERT_TRUE(testing::waitUntil([&] { return engine.playhead.seconds.get() > 0.3; }, 10))
        << engine.playhead.seconds.get();
    EXPECT_TRUE(engine.transport.isPlaying.get());
    EXPECT_LT(engine.playhead.seconds.get(), duration - 0.5);
    EXPECT_EQ(testing::shownPlayPause(&player), QStringLiteral("pause.fill"));
    EXPECT_TRUE(testing::waitUntil([&] { return testing::shownShuttle(&player) == QStringLiteral("▶"); }, 5))
        << testing::shownShuttle(&player).toStdString();
    ASSERT_TRUE(testing::click(play));
    EXPECT_FALSE(engine.transport.isPlaying.get());
}

// The multicam page of a take: the cameras put at their ends by a click at the right edge of the
// lanes, Play plays them all from the audio source's first frame.
TEST_F(GroupDetailTest, PlayAllCamerasAtTheirEndPlaysTheTakeAgainFromItsStart) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    GroupListPane& pane = *content().groupList();
    int header = -1;
    for (int row = 0; row < pane.model()->rowCount(); ++row)
        if (pane.model()->entry(row).kind == GroupListEntry::Kind::clusterHeader) {
            header = row;
            break;
        }
    ASSERT_GE(header, 0);
    const QModelIndex index = pane.model()->index(header);
    pane.list()->scrollTo(index);
    ASSERT_TRUE(testing::click(pane.list()->viewport(), pane.list()->visualRect(index).center()));
    ASSERT_EQ(content().router()->currentPage(), Page::multicam);
    auto& multicam =
        *static_cast<ClusterSplitView*>(content().router()->pageWidget(Page::multicam));
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            if (multicam.cells().empty()) return false;
            for (MulticamCell* cell : multicam.cells()) {
                const auto engine = multicam.engines().existingEngine(cell->member().id);
                if (!engine || !engine->transport.isLoaded.get() || cell->showsPlaceholder())
                    return false;
            }
            return true;
        },
        30));
    QWidget* play = testing::findShown(&multicam, QStringLiteral("Play / Pause all cameras"));
    ASSERT_TRUE(play);
    const auto source =
        multicam.engines().existingEngine(*multicam.engines().audioSourceMemberID.get());
    ASSERT_TRUE(source);
    const double duration = source->transport.durationSeconds.get();
    ASSERT_GT(duration, 1.0);

    MulticamTimeline* lanes = multicam.timeline();
    ASSERT_TRUE(testing::click(
        lanes, QPoint(lanes->width() - MulticamTimeline::inset - 1, MulticamTimeline::inset + 10)));
    ASSERT_TRUE(
        testing::waitUntil([&] { return source->playhead.seconds.get() >= duration - 0.05; }, 5))
        << source->playhead.seconds.get();

    ASSERT_TRUE(testing::click(play));
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            const double at = source->playhead.seconds.get();
            return source->transport.isPlaying.get() && at > 0.3 && at < duration - 0.5;
        },
        10))
        << source->playhead.seconds.get() << " playing " << source->transport.isPlaying.get();
    EXPECT_EQ(testing::shownPlayPause(&multicam), QStringLiteral("pause.fill"));
    ASSERT_TRUE(testing::click(play));
    EXPECT_EQ(testing::shownPlayPause(&multicam), QStringLiteral("play.fill"));
}

}  // namespace korvel::app::group_detail_testing
