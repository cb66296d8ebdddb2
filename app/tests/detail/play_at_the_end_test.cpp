// Play pressed on a clip that has played to its end starts it again from its first frame, as any
// player does, rather than standing still at the end with the press lost.
#include <QToolButton>
#include <gtest/gtest.h>

#include "detail/group_detail_fixture.h"
#include "support/user_input.h"

namespace korvel::app::group_detail_testing {

TEST_F(GroupDetailTest, PlayOnceTheClipHasEndedPlaysItAgainFromItsStart) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group);
    ASSERT_NO_FATAL_FAILURE(open(*group));
    PlayerPage& player = view().player();
    korvel::playback::VideoEngine& engine = player.engine();
    QToolButton* play = nullptr;
    for (auto* button : player.findChildren<QToolButton*>())
        if (button->accessibleName() == QStringLiteral("Play / Pause")) play = button;
    ASSERT_TRUE(play);
    const double duration = engine.transport.durationSeconds.get();
    ASSERT_GT(duration, 1.0);

    // The clip plays out its last moment and stops at its end.
    engine.seek(duration - 0.1);
    ASSERT_TRUE(testing::click(play));
    ASSERT_TRUE(testing::waitUntil([&] { return !engine.transport.isPlaying.get(); }, 10));
    ASSERT_TRUE(testing::waitUntil([&] { return player.playPauseSymbol() == QStringLiteral("play.fill"); }, 2));

    // Play again: from the first frame, and it goes on playing.
    ASSERT_TRUE(testing::click(play));
    EXPECT_LT(engine.playhead.seconds.get(), 0.5);
    ASSERT_TRUE(testing::waitUntil([&] { return engine.playhead.seconds.get() > 0.3; }, 10))
        << engine.playhead.seconds.get();
    EXPECT_TRUE(engine.transport.isPlaying.get());
    EXPECT_LT(engine.playhead.seconds.get(), duration - 0.5);
    EXPECT_EQ(player.playPauseSymbol(), QStringLiteral("pause.fill"));
    EXPECT_EQ(player.shuttleText(), QStringLiteral("▶"));
    ASSERT_TRUE(testing::click(play));
    EXPECT_FALSE(engine.transport.isPlaying.get());
}

}  // namespace korvel::app::group_detail_testing
