#include <QWidget>
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <set>

#include "core/playback/clip_player.h"
#include "core/playback/video_decoder.h"
#include "diagnostics/diagnostics_view.h"
#include "playback/video_surface.h"

#include "playback/level_meter_view.h"
#include "playback/playback_services.h"
#include "playback/player_page.h"
#include "support/app_fixture.h"
#include "support/probed_media.h"
#include "support/transport_readout.h"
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
    EXPECT_EQ(app::testing::shownPlayPause(&page), "play.fill");
    page.engine().play();
    EXPECT_TRUE(waitUntil([&] { return app::testing::shownShuttle(&page) == QStringLiteral("▶"); }, 5))
        << app::testing::shownShuttle(&page).toStdString();
    EXPECT_EQ(app::testing::shownPlayPause(&page), "pause.fill");
    // The null device paces the mix in real time: the playhead and the meters move.
    ASSERT_TRUE(waitUntil([&] { return page.engine().playhead.seconds.get() > 0.5; }, 30));
    ASSERT_TRUE(waitUntil([&] { return !page.meters().levels->channels.empty(); }, 10));
    page.engine().pause(true);
    EXPECT_TRUE(waitUntil([&] { return app::testing::shownShuttle(&page) == QStringLiteral("STOP"); }, 5))
        << app::testing::shownShuttle(&page).toStdString();
    EXPECT_EQ(app::testing::shownPlayPause(&page), "play.fill");
    // A clip given without its start timecode counts from 00:00:00:00, at the rate ffprobe reads
    // of the camera file.
    namespace probe = korvel::app::testing;
    const probe::ProbedRate rate = probe::probedPictureRate(sampleShoot() / "camera" / "A001C001_240315.mov");
    ASSERT_GT(rate.numerator, 0);
    QWidget* readout = nullptr;
    for (QWidget* widget : page.findChildren<QWidget*>())
        if (widget->isVisible() && probe::accessibleName(widget) == QStringLiteral("Timecode")) readout = widget;
    ASSERT_NE(readout, nullptr);
    const QString expected = probe::plainTimecode(probe::frameAt(page.engine().playhead.seconds.get(), rate), rate.nominal());
    EXPECT_TRUE(waitUntil([&] { return probe::shownText(readout) == expected; }, 5))
        << probe::shownText(readout).toStdString() << " instead of " << expected.toStdString();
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
    // Two seconds into the six-second clip: room both ways for the shuttles below, which a
    // loaded machine may let run for a while before the next click.
    EXPECT_TRUE(waitUntil([&] { return framesOf(shown("Timecode")) > start + 48; }, 30)) << shown("Timecode").toStdString();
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

// With every picture taking 100 ms to make (as when the machine's cores are all busy), Play on a
// 25 fps clip: the player cannot make every picture, but those it makes are drawn, and every
// picture of the time played is counted as shown or not.
TEST(PlayerPage, UnderLoadThePicturesTheDecoderMakesAreDrawn) {
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    const auto clip = root / "A001C002_240315.mov", recording = root / "T002.wav";
    auto ffmpeg = [](const QString& arguments) {
        QProcess process;
        process.startCommand(QStringLiteral("ffmpeg -nostdin -loglevel error -y ") + arguments);
        return process.waitForFinished(60000) && process.exitCode() == 0;
    };
    ASSERT_TRUE(ffmpeg(QStringLiteral("-f lavfi -i testsrc2=size=320x240:rate=25 -t 8 -c:v libx264 -preset ultrafast "
                                      "-g 25 -bf 2 -pix_fmt yuv420p %1")
                           .arg(QString::fromStdString(clip.string()))));
    ASSERT_TRUE(ffmpeg(QStringLiteral("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 -c:a pcm_s24le %1")
                           .arg(QString::fromStdString(recording.string()))));
    MediaAsset video(Uuid::random(), clip, AssetKind::video);
    std::vector<AudioMatch> matches;
    matches.emplace_back(Uuid::random(), MediaAsset(Uuid::random(), recording, AssetKind::audio), 0.0, 8.0);

    struct Slow {
        Slow() { korvel::playback::ClipVideoDecoder::slowConversionsForTesting(0.1); }
        ~Slow() { korvel::playback::ClipVideoDecoder::slowConversionsForTesting(0); }
    } slow;
    PlaybackServices::shared().useMediaPlayers();
    PlayerPage page;
    page.resize(900, 600);
    page.show();
    page.setGroup(SyncGroup(Uuid::random(), video, matches, MatchStatus::matched(), std::string("A001C002")));
    ASSERT_TRUE(waitUntil([&] { return page.engine().transport.isLoaded.get() && page.currentFrame(); }, 30));
    auto* surface = static_cast<VideoSurface*>(page.picture());
    QWidget* play = app::testing::findShown(&page, QStringLiteral("Play / Pause"));
    ASSERT_TRUE(play);

    ASSERT_TRUE(app::testing::click(play));
    // The pictures the page draws while three seconds play.
    std::set<double> drawn;
    waitUntil([&] {
        if (const auto* frame = surface->frame()) drawn.insert(frame->seconds);
        return page.engine().playhead.seconds.get() >= 3.0;
    }, 30);
    ASSERT_TRUE(app::testing::click(play));
    EXPECT_EQ(app::testing::shownPlayPause(&page), QStringLiteral("play.fill"));

    const korvel::playback::PictureCounts counts = page.pictureCounts();
    // About one picture in three can be made, and those are drawn (but for the first, made
    // before the player has measured the cost, and the one made ahead as the play ends). A
    // busy machine makes some pictures more slowly than the player measured, too late to be
    // shown: those are the machine's doing, not the player's.
    EXPECT_GE(counts.made, 12) << counts.shown;
    EXPECT_LE(counts.slow, counts.made);
    EXPECT_GE(counts.shown, counts.made - counts.slow - 4)
        << counts.made << " made, " << counts.slow << " of them too slowly";
    EXPECT_GE(int64_t(drawn.size()), counts.shown - 2) << counts.shown;
    // Every picture of the three seconds counts once, shown or not.
    EXPECT_NEAR(double(counts.total()), 75, 8);
    EXPECT_EQ(counts.shown + counts.missed + counts.unpainted, counts.total());
    EXPECT_GT(counts.notShown(), 0);
    // The diagnostics tell them over every clip played.
    const auto tally = korvel::playback::ClipPlayer::tallyOfAll();
    EXPECT_GE(tally.pictures.shown, counts.shown);
    EXPECT_TRUE(playbackDiagnostics(tally).contains(QStringLiteral(" pictures shown ("))) << playbackDiagnostics(tally).toStdString();
}

TEST(PlayerPage, TheDiagnosticsLineCountsThePicturesNotShownAndTheUnderruns) {
    korvel::playback::PlaybackTally tally;
    EXPECT_EQ(playbackDiagnostics(tally), QStringLiteral("Nothing played yet"));
    tally.pictures = {1480, 1470, 12, 18};
    tally.audioUnderruns = 2;
    EXPECT_EQ(playbackDiagnostics(tally),
              QStringLiteral("1,470 of 1,500 pictures shown (12 not made in time, 18 not painted in time); 2 audio underruns"));
}

}  // namespace korvel::player_page_test
