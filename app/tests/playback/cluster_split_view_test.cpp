#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <cmath>

#include "playback/cluster_split_view.h"
#include "playback/level_meter_view.h"
#include "playback/multicam_cell.h"
#include "playback/multicam_timeline.h"
#include "playback/playback_services.h"
#include "support/app_fixture.h"
#include "support/transport_readout.h"
#include "support/user_input.h"

namespace korvel::cluster_split_view_test {

using namespace korvel::app;
using namespace korvel::playback;
using korvel::app::testing::waitUntil;

// A player that stands where it is told; opens succeed on the next turn of the event loop.
class StillPlayer final : public PlayerControl {
  public:
    double currentSeconds() const override { return position_; }
    double durationSeconds() const override { return 20; }
    bool hasCurrentItem() const override { return true; }
    void setRate(double rate) override { rate_ = rate; }
    double rate() const override { return rate_; }
    void setRate(double rate, double seconds, double) override {
        rate_ = rate;
        position_ = seconds;
    }
    void seekExactly(double seconds, SeekCompletion) override { position_ = seconds; }
    void seek(double seconds) override { position_ = seconds; }
    void setVolume(float volume) override { volume_ = volume; }
    float volume() const override { return volume_; }
    void setAudioPlan(const AudioRenderPlan&) override {}
    void setEndOfItemHandler(std::function<void()>) override {}

  private:
    double position_ = 0, rate_ = 0;
    float volume_ = 1;
};

class StillFactory final : public PlayerFactory {
  public:
    void open(const ClipRequest&, Done done) override {
        PlaybackServices::shared().scheduler().post(
            [done] { done(LoadedClip{std::make_shared<StillPlayer>(), 20, 24.0}); });
    }
};

SyncGroup camera(const std::string& file, double offset, bool matched = true) {
    MediaAsset video(Uuid::random(), "/day/" + file, AssetKind::video);
    video.durationSeconds = 20;
    std::vector<AudioMatch> matches;
    if (matched) {
        MediaAsset audio(Uuid::random(), "/day/T012.wav", AssetKind::audio);
        audio.durationSeconds = 40;
        matches.emplace_back(Uuid::random(), audio, offset, 20);
    }
    return SyncGroup(Uuid::random(), video, matches, matched ? MatchStatus::matched() : MatchStatus::mos());
}

class SplitViewFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        PlaybackServices::shared().setFactory(std::make_shared<StillFactory>());
        view = std::make_unique<ClusterSplitView>(nullptr);
        view->resize(1200, 800);
    }
    void TearDown() override { view.reset(); }
    // Shows the cluster and waits until every camera has its player.
    void show(std::vector<SyncGroup> members) {
        view->setCluster(QStringLiteral("S12-T3"), members, true);
        view->show();
        ASSERT_TRUE(waitUntil([&] {
            for (auto* cell : view->cells()) {
                if (cell->showsPlaceholder()) return false;
            }
            return true;
        }, 10));
    }
    std::unique_ptr<ClusterSplitView> view;
};

TEST_F(SplitViewFixture, ThreeCamerasFillATwoByTwoGridWithOneEmptySlot) {
    show({camera("A001C003_240315.mov", 0), camera("B001C003_240315.mov", 1), camera("C001C003_240315.mov", -1)});
    ASSERT_EQ(view->cells().size(), 3u);
    EXPECT_EQ(view->emptySlotCount(), 1);
    EXPECT_EQ(view->timelineAreaHeight(), 282);
    const QRect first = view->cells()[0]->geometry(), second = view->cells()[1]->geometry();
    EXPECT_EQ(first.top(), second.top());  // side by side
    EXPECT_NEAR(first.width() * 9.0 / 16, first.height(), 1.5);
    EXPECT_EQ(view->cells()[0]->badgeText(), "Cam A");
    EXPECT_TRUE(view->showsTimeline());
    // The header as it is shown: the cluster's name over the count of its three cameras.
    EXPECT_NE(korvel::app::testing::findShown(view.get(), QStringLiteral("S12-T3")), nullptr);
    EXPECT_NE(korvel::app::testing::findShown(view.get(), QStringLiteral("Multicam — all 3 angles share scene/take")), nullptr);
}

TEST_F(SplitViewFixture, AudioSourceMenuRoutesAndColoursTheLanes) {
    auto a = camera("A001C003_240315.mov", 0), b = camera("B001C003_240315.mov", 2);
    show({a, b});
    EXPECT_TRUE(view->showsAudioSourceMenu());
    // The button reads the camera heard; its menu, opened with a click, lists both cameras and
    // a click on the second one makes it the one heard.
    QToolButton* audio = view->audioSourceButton();
    EXPECT_EQ(korvel::app::testing::shownText(audio), "Audio: Cam A");
    ASSERT_TRUE(korvel::app::testing::chooseFromMenuButton(audio, QStringLiteral("Cam B")));
    EXPECT_TRUE(waitUntil([&] { return korvel::app::testing::shownText(audio) == QStringLiteral("Audio: Cam B"); }, 5))
        << korvel::app::testing::shownText(audio).toStdString();
    EXPECT_EQ(korvel::app::testing::accessibleName(audio), "Audio: Cam B");
    EXPECT_EQ(view->engines().existingEngine(b.id)->volume.get(), 1.0f);
    EXPECT_EQ(view->engines().existingEngine(a.id)->volume.get(), 0.0f);
    EXPECT_NE(view->timeline()->laneColor(b.id), view->timeline()->laneColor(a.id));
    view->engines().selectAudioSource(Uuid::random());
    EXPECT_EQ(korvel::app::testing::shownText(audio), "Audio: —");
}

TEST_F(SplitViewFixture, TransportFollowsEveryCameraAndKeysDriveThem) {
    auto a = camera("A001C003_240315.mov", 0), b = camera("B001C003_240315.mov", 2);
    show({a, b});
    EXPECT_EQ(korvel::app::testing::shownPlayPause(view.get()), "play.fill");
    view->handleKeyAction(ShortcutAction::shuttleStop);  // K alone toggles
    EXPECT_EQ(korvel::app::testing::shownPlayPause(view.get()), "pause.fill");
    view->handleKeyAction(ShortcutAction::playPause);
    EXPECT_EQ(korvel::app::testing::shownPlayPause(view.get()), "play.fill");
    view->handleKeyAction(ShortcutAction::shuttleForward);
    view->handleKeyAction(ShortcutAction::shuttleForward);
    EXPECT_EQ(view->engines().existingEngine(b.id)->loop.jklLabel.get(), "▶ 2×");
    view->handleKeyAction(ShortcutAction::zoomIn);  // not this view's
    EXPECT_EQ(view->engines().existingEngine(b.id)->loop.jklLabel.get(), "▶ 2×");
    // A click on the timeline seeks every camera by its own offset. The timeline spans the two
    // clips of 20 s from camera B's start, 2 s before A's, to A's end: 22 s, and 12 s in stand
    // A at 10 s and B at 12 s.
    MulticamTimeline* timeline = view->timeline();
    const double x = MulticamTimeline::inset + (timeline->width() - 2 * MulticamTimeline::inset) * 12.0 / 22;
    QTest::mouseClick(timeline, Qt::LeftButton, {}, QPoint(static_cast<int>(std::lround(x)), 20));
    EXPECT_NEAR(view->engines().existingEngine(a.id)->playhead.seconds.get(), 10.0, 0.1);
    EXPECT_NEAR(view->engines().existingEngine(b.id)->playhead.seconds.get(), 12.0, 0.1);
    EXPECT_EQ(korvel::app::testing::shownTimecode(view.get()).left(8), "00:00:12");
    // The readout shown: the time into the multicam clip, twelve seconds in.
    QWidget* readout = nullptr;
    for (QWidget* widget : view->findChildren<QWidget*>())
        if (widget->isVisible() && korvel::app::testing::accessibleName(widget) == QStringLiteral("Timecode")) readout = widget;
    ASSERT_NE(readout, nullptr);
    EXPECT_TRUE(waitUntil([&] { return korvel::app::testing::shownText(readout).left(8) == QStringLiteral("00:00:12"); }, 5))
        << korvel::app::testing::shownText(readout).toStdString();
}

TEST_F(SplitViewFixture, WithoutMembersOrARecordingTheTimelineWaits) {
    view->setCluster(QStringLiteral("Empty"), {}, false);
    view->show();
    EXPECT_EQ(view->emptySlotCount(), 1);
    EXPECT_EQ(view->timelineAreaHeight(), 180);
    EXPECT_FALSE(view->showsTimeline());
    EXPECT_FALSE(view->showsAudioSourceMenu());
    EXPECT_NE(korvel::app::testing::findShown(view.get(), QStringLiteral("Empty")), nullptr);
    EXPECT_NE(korvel::app::testing::findShown(view.get(), QStringLiteral("Cluster — 0 cameras")), nullptr);
    view->setCluster(QStringLiteral("MOS"), {camera("A001C009.mov", 0, false)}, false);
    EXPECT_FALSE(view->showsTimeline());
    EXPECT_EQ(view->timelineAreaHeight(), 180);
}

TEST(LevelMeterView, NamesTheChannelsItShows) {
    ManualPlaybackScheduler scheduler;
    AudioLevelProvider meters(scheduler);
    LevelMeterView view(meters);
    EXPECT_EQ(view.levelsText(), "No audio");
    const auto generation = meters.attach(2);
    const std::vector<float> stereo = {1.0f, 0.1f, -1.0f, -0.1f};
    for (int i = 0; i < 60; ++i) meters.process(generation, stereo.data(), 2, 2);
    meters.publishNow();
    EXPECT_EQ(view.levelsText(), "L 0 dB, R -20 dB");
    EXPECT_EQ(view.accessibleDescription(), view.levelsText());
}

}  // namespace korvel::cluster_split_view_test
