#include <gtest/gtest.h>

#include <filesystem>

#include "playback/level_meter_view.h"
#include "playback/playback_services.h"
#include "playback/player_page.h"
#include "support/app_fixture.h"

namespace korvel::player_page_test {

using namespace korvel::app;
using korvel::app::testing::sampleShoot;
using korvel::app::testing::waitUntil;

// The sample day's first camera clip over its first recording (placed 10 s in).
SyncGroup sampleClip() {
    MediaAsset video(Uuid::random(), sampleShoot() / "camera" / "A001C001_240315.mov", AssetKind::video);
    std::filesystem::path recording;
    for (const auto& entry : std::filesystem::directory_iterator(sampleShoot() / "sound")) {
        if (recording.empty() || entry.path() < recording) recording = entry.path();
    }
    std::vector<AudioMatch> matches;
    matches.emplace_back(Uuid::random(), MediaAsset(Uuid::random(), recording, AssetKind::audio), -10.0, 6.0);
    return SyncGroup(Uuid::random(), video, matches, MatchStatus::matched(), std::string("A001C001"));
}

TEST(PlayerPage, PlaysTheSampleClipWithMetersAndPausesOnAFrame) {
    PlaybackServices::shared().useMediaPlayers();
    PlayerPage page;
    page.resize(900, 600);
    page.show();
    page.setGroup(sampleClip());
    ASSERT_TRUE(waitUntil([&] { return page.engine().transport.isLoaded.get(); }, 30));
    EXPECT_NEAR(page.engine().playhead.frameRate, 23.976, 0.01);
    EXPECT_EQ(page.playPauseSymbol(), "play.fill");
    page.engine().play();
    EXPECT_EQ(page.shuttleText(), "▶");
    // The null device paces the mix in real time: the playhead and the meters move.
    ASSERT_TRUE(waitUntil([&] { return page.engine().playhead.seconds.get() > 0.5; }, 30));
    ASSERT_TRUE(waitUntil([&] { return !page.meters().levels->channels.empty(); }, 10));
    page.engine().pause(true);
    EXPECT_EQ(page.shuttleText(), "STOP");
    EXPECT_EQ(page.playPauseSymbol(), "play.fill");
    EXPECT_NE(page.timecodeText(), "00:00:00:00");
    auto player = page.engine().transport.player.get();
    ASSERT_TRUE(player);
    EXPECT_TRUE(waitUntil([&] { return !PlaybackServices::shared().frameOf(*player).isNull(); }, 10));
}

}  // namespace korvel::player_page_test
