#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>

#include "playback/level_meter_view.h"
#include "playback/playback_services.h"
#include "playback/player_page.h"
#include "support/app_fixture.h"
#include "support/user_input.h"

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

// The frames a non-drop "HH:MM:SS:FF" readout counts at 24 frames a second.
int framesOf(const QString& timecode) {
    const QStringList parts = timecode.split(QLatin1Char(':'));
    if (parts.size() != 4) return -1;
    return ((parts[0].toInt() * 60 + parts[1].toInt()) * 60 + parts[2].toInt()) * 24 + parts[3].toInt();
}

// The transport row as a person clicks it: the frame steps move the readout one frame each way,
// Play / Pause plays and stops with its symbol and the shuttle readout following, L runs faster
// with each click and J runs backwards.
TEST(PlayerPage, TheTransportButtonsStepPlayAndShuttleAsTheyAreClicked) {
    PlaybackServices::shared().useMediaPlayers();
    PlayerPage page;
    page.resize(900, 600);
    page.show();
    page.setGroup(sampleClip());
    ASSERT_TRUE(waitUntil([&] { return page.engine().transport.isLoaded.get(); }, 30));
    auto press = [&](const char* name) {
        QWidget* button = app::testing::findShown(&page, QString::fromUtf8(name));
        EXPECT_NE(button, nullptr) << name;
        return button && app::testing::click(button);
    };
    auto shown = [&](const char* name) {
        QWidget* label = app::testing::findShown(&page, QString::fromUtf8(name));
        return label ? app::testing::shownText(label) : QString();
    };
    auto playSymbol = [&] { return app::testing::findShown(&page, QStringLiteral("Play / Pause"))->property("symbol").toString(); };

    const int start = framesOf(shown("Timecode"));
    ASSERT_GE(start, 0) << shown("Timecode").toStdString();
    for (int step = 1; step <= 2; ++step) {
        ASSERT_TRUE(press("Step forward 1 frame (K+L)"));
        EXPECT_TRUE(waitUntil([&] { return framesOf(shown("Timecode")) == start + step; }, 10)) << shown("Timecode").toStdString();
    }
    ASSERT_TRUE(press("Step back 1 frame (K+J)"));
    EXPECT_TRUE(waitUntil([&] { return framesOf(shown("Timecode")) == start + 1; }, 10)) << shown("Timecode").toStdString();

    ASSERT_TRUE(press("Play / Pause"));
    EXPECT_EQ(shown("Shuttle"), QStringLiteral("▶"));
    EXPECT_EQ(playSymbol(), QStringLiteral("pause.fill"));
    EXPECT_TRUE(waitUntil([&] { return framesOf(shown("Timecode")) > start + 6; }, 30)) << shown("Timecode").toStdString();
    ASSERT_TRUE(press("Play / Pause"));
    EXPECT_EQ(shown("Shuttle"), QStringLiteral("STOP"));
    EXPECT_EQ(playSymbol(), QStringLiteral("play.fill"));

    ASSERT_TRUE(press("Shuttle forward / faster (L)"));
    EXPECT_EQ(shown("Shuttle"), QStringLiteral("▶"));
    ASSERT_TRUE(press("Shuttle forward / faster (L)"));
    EXPECT_EQ(shown("Shuttle"), QStringLiteral("▶ 2×"));
    EXPECT_EQ(playSymbol(), QStringLiteral("pause.fill"));
    ASSERT_TRUE(press("Play / Pause"));
    EXPECT_EQ(shown("Shuttle"), QStringLiteral("STOP"));

    const int before = framesOf(shown("Timecode"));
    ASSERT_TRUE(press("Shuttle reverse / faster (J)"));
    EXPECT_EQ(shown("Shuttle"), QStringLiteral("◀"));
    EXPECT_TRUE(waitUntil([&] { return framesOf(shown("Timecode")) < before - 2; }, 30)) << shown("Timecode").toStdString();
    ASSERT_TRUE(press("Play / Pause"));
    EXPECT_EQ(shown("Shuttle"), QStringLiteral("STOP"));
    EXPECT_EQ(playSymbol(), QStringLiteral("play.fill"));
}

}  // namespace korvel::player_page_test
