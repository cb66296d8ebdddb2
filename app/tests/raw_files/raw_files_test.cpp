// The raw-files panel and its preview player, played through the null audio device whose clock
// the test moves by hand.
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>

#include "shell/content_view.h"
#include "core/audio/audio_file.h"
#include "core/controllers/import_controller.h"
#include "core/playback/audio_device.h"
#include "shell/detail_routing.h"
#include "group_list/group_list_pane.h"
#include "raw_files/raw_file_audio_player.h"
#include "raw_files/raw_files_panel.h"
#include "support/app_fixture.h"
#include "support/user_input.h"

namespace fs = std::filesystem;

namespace korvel::app::raw_files_testing {

// A sine of `seconds` at 44.1 kHz in two channels, so the preview converts rate and channels.
fs::path writeTone(const fs::path& file, double seconds) {
    auto writer = korvel::AudioFileWriter::create(file, 44100, 2);
    std::vector<float> frames;
    for (int i = 0; i < int(seconds * 44100); ++i) {
        const float s = 0.5f * float(std::sin(2 * M_PI * 440 * i / 44100.0));
        frames.push_back(s);
        frames.push_back(s);
    }
    writer->write(frames);
    writer->commit();
    return file;
}

korvel::MediaAsset recording(const fs::path& file) {
    return korvel::MediaAsset(korvel::Uuid::random(), file, korvel::AssetKind::audio);
}

class RawFilesTest : public testing::MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        panel_ = std::make_unique<RawFilesPanel>(services_->controller(), services_->controllerBridge(), [this] {
            auto device = std::make_unique<korvel::NullAudioDevice>();
            device_ = device.get();
            device_->setTap([this](std::span<const float> block) {
                for (float s : block) loudest_ = std::max(loudest_, std::abs(s));
            });
            return device;
        });
    }
    void TearDown() override {
        panel_.reset();
        MainWindowFixture::TearDown();
    }
    RawFileAudioPlayer& player() { return panel_->player(); }
    // Plays on until `done` holds: the device's clock moves a block, then the 0.1 s tick runs.
    bool playUntil(const std::function<bool()>& done) {
        return testing::waitUntil([&] {
            device_->pump(2400);
            player().tick();
            return done();
        }, 20);
    }

    std::unique_ptr<RawFilesPanel> panel_;
    korvel::NullAudioDevice* device_ = nullptr;
    float loudest_ = 0;
};

TEST_F(RawFilesTest, ThePlayerPlaysPausesSeeksAndRewindsAtTheEnd) {
    const auto a = recording(writeTone(folders_.root() / "a.wav", 1.0));
    const auto b = recording(writeTone(folders_.root() / "b.wav", 2.0));

    player().togglePlayback(a);
    EXPECT_TRUE(player().isPlaying());
    EXPECT_EQ(player().currentAssetID(), a.id());
    EXPECT_NEAR(player().duration(), 1.0, 1e-6);
    ASSERT_TRUE(playUntil([&] { return player().currentTime() >= 0.3; }));
    EXPECT_GT(loudest_, 0.4f);  // the tone reaches the device

    player().togglePlayback(a);  // pause keeps the place
    EXPECT_FALSE(player().isPlaying());
    const double paused = player().currentTime();
    EXPECT_GT(paused, 0.25);
    device_->pump(48000);
    player().tick();
    EXPECT_DOUBLE_EQ(player().currentTime(), paused);

    player().seek(1.5);
    EXPECT_DOUBLE_EQ(player().currentTime(), player().duration());
    player().seek(-0.2);
    EXPECT_DOUBLE_EQ(player().currentTime(), 0.0);
    EXPECT_FALSE(player().isPlaying());

    // To the end: stopped, rewound, still loaded with its waveform.
    player().togglePlayback(a);
    ASSERT_TRUE(playUntil([&] { return !player().isPlaying(); }));
    EXPECT_DOUBLE_EQ(player().currentTime(), 0.0);
    EXPECT_EQ(player().currentAssetID(), a.id());
    ASSERT_TRUE(testing::waitUntil([&] { return player().waveform().size() == 800u; }, 10));

    // Another file while this one plays: the first is unloaded, the second starts from 0.
    player().togglePlayback(a);
    player().togglePlayback(b);
    EXPECT_EQ(player().currentAssetID(), b.id());
    EXPECT_TRUE(player().isPlaying());
    EXPECT_DOUBLE_EQ(player().currentTime(), 0.0);
    EXPECT_NEAR(player().duration(), 2.0, 1e-6);

    // A file that does not open: nothing stays loaded or playing.
    player().togglePlayback(recording(folders_.root() / "missing.wav"));
    EXPECT_FALSE(player().currentAssetID().has_value());
    EXPECT_FALSE(player().isPlaying());
    EXPECT_FALSE(device_->isRunning());
    player().seek(0.5);  // ignored with nothing loaded
    EXPECT_DOUBLE_EQ(player().currentTime(), 0.0);
}

TEST_F(RawFilesTest, ListsTheSessionsFilesWithTheirStatusAndPreviewsFromTheRow) {
    EXPECT_EQ(panel_->columnCountText(false), QStringLiteral("0"));
    EXPECT_TRUE(panel_->showsEmptyText(true));

    korvel::ImportController& controller = services_->controller();
    controller.videoFolderURL.set(testing::sampleShoot() / "camera");
    controller.audioFolderURL.set(testing::sampleShoot() / "sound");
    bool done = false;
    controller.startScan([&] { done = true; });
    ASSERT_TRUE(testing::waitUntil([&] { return done; }));
    EXPECT_EQ(panel_->columnCountText(false), QStringLiteral("5"));
    EXPECT_EQ(panel_->columnCountText(true), QStringLiteral("4"));

    RawFileListModel& audios = *panel_->audioModel();
    auto rowOf = [&](const QString& name) {
        for (int row = 0; row < audios.rowCount(); ++row)
            if (audios.index(row).data().toString() == name) return row;
        return -1;
    };
    const int atmo = rowOf(QStringLiteral("240315_ATMO_12.wav"));
    const int take = rowOf(QStringLiteral("240315_T01_12A-1.wav"));
    ASSERT_GE(atmo, 0);
    ASSERT_GE(take, 0);
    EXPECT_EQ(audios.index(atmo).data(RawFileListModel::StatusRole).toInt(), int(RawFileStatus::wildTrack));
    EXPECT_EQ(audios.index(take).data(RawFileListModel::StatusRole).toInt(), int(RawFileStatus::matched));
    EXPECT_EQ(audios.index(take).data(Qt::ToolTipRole).toString(), QStringLiteral("Matched to a sync clip."));

    // The row's button plays it; the row then carries the scrub bar and the pause state.
    panel_->resize(1100, 700);
    panel_->show();
    RawFileListView& list = *panel_->audioList();
    ASSERT_TRUE(testing::waitUntil([&] { return list.visualRect(audios.index(take)).height() > 0; }, 5));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.previewButtonRect(take).center());
    EXPECT_TRUE(audios.index(take).data(RawFileListModel::PlayingRole).toBool());
    const int collapsed = list.visualRect(audios.index(atmo)).height();
    EXPECT_GT(list.visualRect(audios.index(take)).height(), collapsed);
    // A click on the scrub bar's middle seeks to half the length.
    const QRect bar = list.scrubBarRect(take);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(bar.left() + bar.width() / 2, bar.center().y()));
    EXPECT_NEAR(player().currentTime() / player().duration(), 0.5, 0.02);
    EXPECT_TRUE(player().isPlaying());
    // Near the end the position reads as long as the length, leading digit and all: the text
    // starts inside the space right of the bar, clear of its left edge, which would cut it.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(bar.right() - 2, bar.center().y()));
    ASSERT_GE(player().duration(), 10.0) << "the sample take must run ten seconds or more";
    player().pause();
    list.viewport()->repaint();
    const QImage shown = list.viewport()->grab().toImage();
    const double scale = shown.devicePixelRatio();
    const int textLeft = bar.right() + 7;  // where the time's box begins
    const QColor background = shown.pixelColor(QPoint(textLeft + 1, bar.top()) * scale);
    auto inked = [&](int x) {
        for (int y = bar.top(); y <= bar.bottom(); ++y) {
            const QColor colour = shown.pixelColor(QPoint(x, y) * scale);
            if (std::abs(colour.red() - background.red()) + std::abs(colour.green() - background.green()) +
                    std::abs(colour.blue() - background.blue()) > 90)
                return true;
        }
        return false;
    };
    int firstInk = -1;
    for (int x = textLeft; x < list.viewport()->width(); ++x)
        if (inked(x)) {
            firstInk = x;
            break;
        }
    EXPECT_GT(firstInk, textLeft + 1) << "the position text is cut at its left edge";

    // Recordings drag as file locations, for a drop onto a clip.
    std::unique_ptr<QMimeData> drag(audios.mimeData({audios.index(take)}));
    ASSERT_EQ(drag->urls().size(), 1);
    EXPECT_TRUE(drag->urls().front().toLocalFile().endsWith(QStringLiteral("240315_T01_12A-1.wav")));
    EXPECT_FALSE(panel_->videoModel()->flags(panel_->videoModel()->index(0)) & Qt::ItemIsDragEnabled);

    // Leaving the panel silences the preview.
    panel_->hide();
    EXPECT_FALSE(player().currentAssetID().has_value());
    EXPECT_FALSE(device_->isRunning());
}

// A recording moved or deleted since the scan does not play from its row: the list says which
// file, where it was and what to do, as the pages that play clips do, until one plays again.
TEST_F(RawFilesTest, ARecordingThatIsGoneIsNamedWhenItsRowIsPlayed) {
    const fs::path shoot = folders_.root() / "shoot";
    fs::copy(testing::sampleShoot(), shoot, fs::copy_options::recursive);
    korvel::ImportController& controller = services_->controller();
    controller.videoFolderURL.set(shoot / "camera");
    controller.audioFolderURL.set(shoot / "sound");
    bool done = false;
    controller.startScan([&] { done = true; });
    ASSERT_TRUE(testing::waitUntil([&] { return done; }));
    RawFileListModel& audios = *panel_->audioModel();
    auto rowOf = [&](const QString& name) {
        for (int row = 0; row < audios.rowCount(); ++row)
            if (audios.index(row).data().toString() == name) return row;
        return -1;
    };
    const int gone = rowOf(QStringLiteral("240315_T03_12B-1.wav"));
    const int kept = rowOf(QStringLiteral("240315_ATMO_12.wav"));
    ASSERT_GE(gone, 0);
    ASSERT_GE(kept, 0);
    panel_->resize(1100, 700);
    panel_->show();
    RawFileListView& list = *panel_->audioList();
    ASSERT_TRUE(testing::waitUntil([&] { return list.visualRect(audios.index(gone)).height() > 0; }, 5));
    QLabel* note = panel_->missingNote();
    EXPECT_FALSE(note->isVisible());

    fs::create_directories(shoot / "elsewhere");
    fs::rename(shoot / "sound" / "240315_T03_12B-1.wav", shoot / "elsewhere" / "240315_T03_12B-1.wav");
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.previewButtonRect(gone).center());
    EXPECT_FALSE(player().isPlaying());
    ASSERT_TRUE(note->isVisible());
    EXPECT_EQ(note->text().toStdString(), "The recording \u201c240315_T03_12B-1.wav\u201d is missing from " +
                                              (shoot / "sound").string() + ".\nPut it back, or scan its folder again.");
    EXPECT_TRUE(list.rect().contains(note->geometry())) << "over the recordings";

    // Another row still plays, and the note goes.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.previewButtonRect(kept).center());
    EXPECT_TRUE(audios.index(kept).data(RawFileListModel::PlayingRole).toBool());
    EXPECT_FALSE(note->isVisible());
}

TEST_F(RawFilesTest, WithoutAScanTheListsComeFromTheClipsSortedWithNumbersAsNumbers) {
    korvel::ImportController& controller = services_->controller();
    const auto take10 = recording("/sound/Take 10.wav");
    const auto take2 = recording("/sound/take 2.wav");
    korvel::SyncGroup group(korvel::Uuid::random(), korvel::MediaAsset(korvel::Uuid::random(), "/cam/A.mov", korvel::AssetKind::video),
                            {korvel::AudioMatch(korvel::Uuid::random(), take10, 0, 1)}, korvel::MatchStatus::mos());
    controller.syncGroups.set({group});
    controller.wildTracks.set({korvel::WildTrack(take2), korvel::WildTrack(take10)});
    controller.scanResult.set(korvel::ScanResult{});  // an empty scan counts as none

    const RawFileLists lists = rawFileLists(controller);
    ASSERT_EQ(lists.audios.size(), 2u);
    EXPECT_EQ(lists.audios[0].id(), take2.id());
    EXPECT_EQ(lists.audios[1].id(), take10.id());
    EXPECT_EQ(rawFileStatus(controller, take10, true), RawFileStatus::matched);  // clips before wild tracks
    EXPECT_EQ(rawFileStatus(controller, take2, true), RawFileStatus::wildTrack);
    EXPECT_EQ(rawFileStatus(controller, group.video, false), RawFileStatus::matched);
    EXPECT_EQ(RawFilesPanel::positionText(3.21, 12.5), QStringLiteral("3.2s / 12.5s"));

    // The window routes the "Raw Files" tab to this panel.
    window_->contentView()->selectTab(SidebarTab::results);
    ASSERT_TRUE(testing::click(window_->contentView()->groupList()->rawFilesTab()));
    EXPECT_NE(qobject_cast<RawFilesPanel*>(window_->contentView()->router()->currentWidget()), nullptr);
    EXPECT_EQ(window_->contentView()->groupList()->rawFilesTab()->count(), 3);
}

}  // namespace korvel::app::raw_files_testing
