// A clip whose camera file or recording was moved or deleted after the scan says so over its
// picture (which file, in which folder, and what to do), where it would otherwise play black:
// on the clip page and its fullscreen output, in each camera of the multicam page, and over a
// wild track's waveform.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

#include "activity_spinner.h"
#include "detail/fullscreen_control.h"
#include "detail/fullscreen_player_window.h"
#include "detail/group_detail_fixture.h"
#include "timeline/mini_timeline_view.h"
#include "detail/wild_track_detail_view.h"
#include "group_list/group_list_pane.h"
#include "playback/cluster_split_view.h"
#include "playback/multicam_cell.h"
#include "playback/multicam_timeline.h"
#include "support/probed_media.h"
#include "support/transport_readout.h"
#include "support/user_input.h"
#include "timeline/mini_timeline_view.h"

namespace fs = std::filesystem;

namespace korvel::app::missing_files_testing {

class MissingFilesTest : public group_detail_testing::GroupDetailTest {
  protected:
    // The sample day copied where the test may take files away, and scanned there.
    void scanCopyOfTheDay() {
        fs::copy(testing::sampleShoot(), shoot, fs::copy_options::recursive);
        PlaybackServices::shared().useMediaPlayers();
        controller().videoFolderURL.set(shoot / "camera");
        controller().audioFolderURL.set(shoot / "sound");
        bool done = false;
        controller().startScan([&] { done = true; });
        ASSERT_TRUE(testing::waitUntil([&] { return done; }));
        ASSERT_TRUE(testing::waitUntil([&] { return content().state().selectedTab == SidebarTab::results; }));
    }
    // Selects the clip as the list does and waits for its page.
    QLabel* noteFor(const korvel::SyncGroup& group) {
        content().select(selection::Group{group.id});
        EXPECT_EQ(content().router()->currentPage(), Page::groupDetail);
        testing::waitUntil([] { return false; }, 0.2);
        return view().player().missingNote();
    }
    // The player's transport button the user clicks, by its name.
    QToolButton* transportButton(const QString& name) {
        for (auto* button : view().player().findChildren<QToolButton*>())
            if (button->accessibleName() == name) return button;
        return nullptr;
    }
    std::vector<korvel::SyncGroup> matchedClips() {
        std::vector<korvel::SyncGroup> matched;
        for (const korvel::SyncGroup& group : *controller().syncGroups)
            if (group.matchStatus.kind == korvel::MatchStatus::Case::matched && !group.audioMatches.empty())
                matched.push_back(group);
        return matched;
    }
    GroupListPane& pane() { return *content().groupList(); }
    int rowLabelled(const QString& label) {
        for (int row = 0; row < pane().model()->rowCount(); ++row)
            if (pane().model()->entry(row).label == label) return row;
        return -1;
    }
    // Clicks the row of the clip list where it is drawn.
    void clickRow(int row) {
        const QModelIndex index = pane().model()->index(row);
        pane().list()->scrollTo(index);
        ASSERT_TRUE(testing::click(pane().list()->viewport(), pane().list()->visualRect(index).center()));
    }
    // A control the user clicks on `page`, by its name.
    static QToolButton* button(QWidget& page, const QString& name) {
        for (auto* button : page.findChildren<QToolButton*>())
            if (button->accessibleName() == name) return button;
        return nullptr;
    }
    // Whether the note is drawn where it stands: white letters somewhere in its box, not
    // covered by what else is drawn there.
    static bool drawnWithText(const QLabel* note) {
        const QImage shown = testing::shownImage(note, note->rect());
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixelColor(x, y).lightness() > 200) return true;
        return false;
    }
    fs::path shoot = folders_.root() / "shoot";
};

TEST_F(MissingFilesTest, AMovedOrDeletedFileIsNamedWithItsFolderOverThePicture) {
    ASSERT_NO_FATAL_FAILURE(scanCopyOfTheDay());
    std::vector<korvel::SyncGroup> matched;
    for (const korvel::SyncGroup& group : *controller().syncGroups)
        if (group.matchStatus.kind == korvel::MatchStatus::Case::matched && !group.audioMatches.empty())
            matched.push_back(group);
    ASSERT_GE(matched.size(), 3u);
    const fs::path camera = matched[0].video.url();
    const fs::path recording = matched[1].audioMatches.front().audio.url();
    // A clip that keeps its files (a recording may hold several takes).
    const korvel::SyncGroup* intact = nullptr;
    for (const korvel::SyncGroup& group : matched)
        if (group.video.url() != camera && group.audioMatches.front().audio.url() != recording) intact = &group;
    ASSERT_NE(intact, nullptr);

    // Each clip's rate and start timecode as ffprobe reads them while its camera file is there.
    struct Probed {
        testing::ProbedRate rate;
        long long startFrame;
    };
    auto probe = [](const korvel::SyncGroup& group) {
        const testing::ProbedRate rate = testing::probedPictureRate(group.video.url());
        return Probed{rate, testing::probedStartFrame(group.video.url(), rate.nominal())};
    };
    const Probed probed[] = {probe(matched[0]), probe(matched[1])};
    ASSERT_GT(probed[0].rate.numerator, 0);
    ASSERT_GT(probed[1].rate.numerator, 0);

    fs::remove(camera);
    fs::create_directories(shoot / "elsewhere");
    fs::rename(recording, shoot / "elsewhere" / recording.filename());
    const struct {
        const korvel::SyncGroup& group;
        std::string expected;
        Probed probed;
    } cases[] = {
        {matched[0],
         "The camera file \u201c" + camera.filename().string() + "\u201d is missing from " + (shoot / "camera").string() +
             ".\nPut it back, or scan its folder again.",
         probed[0]},
        {matched[1],
         "The recording \u201c" + recording.filename().string() + "\u201d is missing from " + (shoot / "sound").string() +
             ".\nPut it back, or scan its folder again.",
         probed[1]},
    };
    // The first clip shown is one whose camera file is gone: nothing shown before lends it a
    // length or a rate.
    for (const auto& [group, expected, file] : cases) {
        SCOPED_TRACE(group.clipName);
        QLabel* note = noteFor(group);
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->text().toStdString(), expected);
        EXPECT_TRUE(testing::reachable(note)) << "drawn over the picture, not under it";
        // The clip keeps the length and rate the scan measured, not those of the clip shown
        // before it: the playhead stays within the clip, at the clip's clap point as every clip
        // opens, and the readout shows the frame there counted from the clip's own timecode.
        const korvel::playback::VideoEngine& engine = view().player().engine();
        const double length = group.video.durationSeconds.value_or(0);
        const double opensAt = std::clamp(group.resolvedClapPointSeconds().value_or(0.0), 0.0, length);
        EXPECT_NEAR(engine.playhead.clipDuration.get(), length, 1e-3);
        EXPECT_TRUE(testing::waitUntil([&] { return std::fabs(engine.playhead.seconds.get() - opensAt) < 1e-3; }, 5))
            << engine.playhead.seconds.get() << " where the clip opens at " << opensAt;
        EXPECT_EQ(testing::shownTimecode(&view().player()).toStdString(),
                  testing::plainTimecode(file.startFrame + testing::frameAt(opensAt, file.rate), file.rate.nominal())
                      .toStdString());
    }
    // A clip with its files in place shows its picture alone.
    EXPECT_FALSE(noteFor(*intact)->isVisible());
}

// The player keeps reading a file deleted under it; the next time the clip is opened it would
// play black. What the user does with the clip on screen finds the file gone and says so there.
TEST_F(MissingFilesTest, AFileTakenAwayWhileItsClipIsShownIsNamedWhenTheUserPlaysOrSteps) {
    ASSERT_NO_FATAL_FAILURE(scanCopyOfTheDay());
    const std::vector<korvel::SyncGroup> matched = matchedClips();
    ASSERT_GE(matched.size(), 2u);
    const korvel::SyncGroup* other = nullptr;  // a clip on a recording of its own
    for (const korvel::SyncGroup& group : matched)
        if (group.audioMatches.front().audio.url() != matched[0].audioMatches.front().audio.url()) other = &group;
    ASSERT_NE(other, nullptr);
    const fs::path camera = matched[0].video.url();
    const fs::path recording = other->audioMatches.front().audio.url();
    fs::create_directories(shoot / "elsewhere");
    const struct {
        const korvel::SyncGroup& group;
        std::function<void()> takeAway;
        QString control;
        std::string expected;
    } cases[] = {
        {matched[0], [&] { fs::remove(camera); }, QStringLiteral("Play / Pause"),
         "The camera file \u201c" + camera.filename().string() + "\u201d is missing from " +
             (shoot / "camera").string() + ".\nPut it back, or scan its folder again."},
        {*other, [&] { fs::rename(recording, shoot / "elsewhere" / recording.filename()); },
         QStringLiteral("Step forward 1 frame (K+L)"),
         "The recording \u201c" + recording.filename().string() + "\u201d is missing from " +
             (shoot / "sound").string() + ".\nPut it back, or scan its folder again."},
    };
    for (const auto& [group, takeAway, control, expected] : cases) {
        SCOPED_TRACE(control.toStdString());
        QLabel* note = noteFor(group);
        ASSERT_TRUE(testing::waitUntil([&] { return view().player().engine().transport.isLoaded.get(); }, 10));
        EXPECT_FALSE(note->isVisible()) << note->text().toStdString();
        takeAway();
        testing::waitUntil([] { return false; }, 0.2);
        EXPECT_FALSE(note->isVisible()) << "nothing looks until the user does something";
        QToolButton* button = transportButton(control);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(testing::click(button));
        EXPECT_TRUE(testing::waitUntil([&] { return note->isVisible(); }, 5));
        EXPECT_EQ(note->text().toStdString(), expected);
        EXPECT_TRUE(testing::reachable(note)) << "drawn over the picture, not under it";
        if (view().player().engine().transport.isPlaying.get()) {
            ASSERT_TRUE(testing::click(button));
        }
    }
}

// A recording that was gone when its clip was opened has no waveform there. Put back, it draws
// its waveform the next time one of its clips is opened, even one of the same recording.
TEST_F(MissingFilesTest, ARecordingPutBackDrawsItsWaveformWhenOneOfItsClipsIsOpened) {
    ASSERT_NO_FATAL_FAILURE(scanCopyOfTheDay());
    const std::vector<korvel::SyncGroup> matched = matchedClips();
    const korvel::SyncGroup* first = nullptr;
    const korvel::SyncGroup* second = nullptr;  // another clip on the same recording
    for (std::size_t i = 0; i < matched.size() && !second; ++i)
        for (std::size_t j = i + 1; j < matched.size() && !second; ++j)
            if (matched[i].audioMatches.front().audio.url() == matched[j].audioMatches.front().audio.url()) {
                first = &matched[i];
                second = &matched[j];
            }
    ASSERT_NE(second, nullptr);
    const fs::path recording = first->audioMatches.front().audio.url();
    const fs::path away = shoot / "elsewhere" / recording.filename();
    fs::create_directories(away.parent_path());
    fs::rename(recording, away);
    QLabel* note = noteFor(*first);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    testing::waitUntil([] { return false; }, 0.3);
    EXPECT_FALSE(view().timeline().showsWaveformPeaks());

    fs::rename(away, recording);
    for (const korvel::SyncGroup* group : {second, first}) {
        SCOPED_TRACE(group->clipName);
        EXPECT_FALSE(noteFor(*group)->isVisible());
        EXPECT_TRUE(testing::waitUntil([&] { return view().timeline().showsWaveformPeaks(); }, 5));
    }
}

// The fullscreen output names a file that is gone as the page does, over its black picture:
// a clip whose camera file is gone opens it all the same (the F key and the button are never
// silent), and a file taken away while it is open is named there when the user plays or steps.
TEST_F(MissingFilesTest, TheFullscreenPlayerNamesAFileThatIsGone) {
    ASSERT_NO_FATAL_FAILURE(scanCopyOfTheDay());
    const std::vector<korvel::SyncGroup> matched = matchedClips();
    ASSERT_GE(matched.size(), 2u);
    const korvel::SyncGroup* other = nullptr;  // a clip on a camera file and recording of its own
    for (const korvel::SyncGroup& group : matched)
        if (group.video.url() != matched[0].video.url() &&
            group.audioMatches.front().audio.url() != matched[0].audioMatches.front().audio.url())
            other = &group;
    ASSERT_NE(other, nullptr);
    const fs::path camera = matched[0].video.url();
    const fs::path recording = other->audioMatches.front().audio.url();
    auto& manager = FullscreenManager::shared();
    auto fullscreenButton = [&] { return view().findChild<FullscreenControl*>()->button(); };
    auto windowNote = [&]() -> QLabel* {
        FullscreenPlayerWindow* window = manager.window();
        return window ? window->missingNote() : nullptr;
    };
    auto closeWindow = [&] {
        QTest::keyClick(manager.window(), Qt::Key_Escape);
        ASSERT_TRUE(testing::waitUntil([&] { return !manager.isShowing(); }));
    };

    fs::remove(camera);
    ASSERT_TRUE(noteFor(matched[0])->isVisible());
    ASSERT_TRUE(testing::click(fullscreenButton()));
    ASSERT_TRUE(manager.isShowing()) << "the button does something for a clip whose camera file is gone";
    QLabel* note = windowNote();
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text().toStdString(), "The camera file \u201c" + camera.filename().string() +
                                              "\u201d is missing from " + (shoot / "camera").string() +
                                              ".\nPut it back, or scan its folder again.");
    EXPECT_TRUE(testing::reachable(note)) << "drawn over the fullscreen picture";
    EXPECT_TRUE(drawnWithText(note));
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    // The F key of the page opens it as the button does.
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    QTest::keyClick(window_->windowHandle(), Qt::Key_F);
    ASSERT_TRUE(manager.isShowing());
    EXPECT_TRUE(windowNote()->isVisible());
    ASSERT_NO_FATAL_FAILURE(closeWindow());

    // Open over a clip that plays, the window says nothing until a file goes and the user steps
    // with the window's own keys.
    noteFor(*other);
    ASSERT_TRUE(testing::waitUntil([&] { return view().player().engine().transport.isLoaded.get(); }, 10));
    ASSERT_TRUE(testing::click(fullscreenButton()));
    ASSERT_TRUE(manager.isShowing());
    note = windowNote();
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible()) << note->text().toStdString();
    fs::create_directories(shoot / "elsewhere");
    fs::rename(recording, shoot / "elsewhere" / recording.filename());
    QTest::keyClick(manager.window(), Qt::Key_Right);
    EXPECT_TRUE(testing::waitUntil([&] { return note->isVisible(); }, 5));
    EXPECT_EQ(note->text().toStdString(), "The recording \u201c" + recording.filename().string() +
                                              "\u201d is missing from " + (shoot / "sound").string() +
                                              ".\nPut it back, or scan its folder again.");
    EXPECT_TRUE(testing::reachable(note)) << "drawn over the fullscreen picture";
    // The window follows the page to the next clip, and its note with it: a clip with both
    // files in place shows its picture alone.
    const korvel::SyncGroup* intact = nullptr;
    for (const korvel::SyncGroup& group : matched)
        if (group.video.url() != camera && group.audioMatches.front().audio.url() != recording) intact = &group;
    ASSERT_NE(intact, nullptr);
    noteFor(*intact);
    EXPECT_EQ(manager.window()->missingNote(), note);
    EXPECT_FALSE(note->isVisible()) << note->text().toStdString();
    ASSERT_NO_FATAL_FAILURE(closeWindow());
}

// The multicam page plays every camera of a take at once: each camera whose file is gone names
// it over its own picture, in the words of the clip page, instead of black with a spinner that
// turns for ever; the others play as before.
TEST_F(MissingFilesTest, EachCameraOfTheMulticamNamesItsFileThatIsGone) {
    ASSERT_NO_FATAL_FAILURE(scanCopyOfTheDay());
    const int header = rowLabelled(QStringLiteral("12A-1"));
    ASSERT_GE(header, 0);
    ASSERT_EQ(pane().model()->entry(header).kind, GroupListEntry::Kind::clusterHeader);
    const korvel::SyncGroup first = *pane().model()->entry(header + 1).group;
    const korvel::SyncGroup second = *pane().model()->entry(header + 2).group;
    ASSERT_FALSE(first.audioMatches.empty());
    const fs::path gone = first.video.url();
    fs::remove(gone);
    const std::string expected = "The camera file \u201c" + gone.filename().string() + "\u201d is missing from " +
                                 (shoot / "camera").string() + ".\nPut it back, or scan its folder again.";

    // The clip page names the file so.
    ASSERT_NO_FATAL_FAILURE(clickRow(header + 1));
    ASSERT_EQ(content().router()->currentPage(), Page::groupDetail);
    ASSERT_TRUE(testing::waitUntil([&] { return view().player().missingNote()->isVisible(); }, 5));
    EXPECT_EQ(view().player().missingNote()->text().toStdString(), expected);

    ASSERT_NO_FATAL_FAILURE(clickRow(rowLabelled(QStringLiteral("12A-1"))));
    ASSERT_EQ(content().router()->currentPage(), Page::multicam);
    auto& multicam = *static_cast<ClusterSplitView*>(content().router()->pageWidget(Page::multicam));
    auto cellOf = [&](const korvel::SyncGroup& member) -> MulticamCell* {
        for (MulticamCell* cell : multicam.cells())
            if (cell->member().id == member.id) return cell;
        return nullptr;
    };
    ASSERT_TRUE(testing::waitUntil([&] {
        MulticamCell* other = cellOf(second);
        return other && !other->showsPlaceholder() && cellOf(first) &&
               !multicam.engines().engineFor(first.id)->transport.isLoading.get();
    }, 30));
    MulticamCell* missing = cellOf(first);
    QLabel* note = missing->missingNote();
    ASSERT_TRUE(note->isVisible());
    EXPECT_EQ(note->text().toStdString(), expected);
    EXPECT_TRUE(missing->geometry().contains(note->geometry().translated(missing->pos())))
        << "within its own camera's picture";
    EXPECT_TRUE(drawnWithText(note));
    for (ActivitySpinner* spinner : missing->findChildren<ActivitySpinner*>())
        EXPECT_FALSE(spinner->isVisible()) << "nothing is loading";
    EXPECT_FALSE(cellOf(second)->missingNote()->isVisible()) << "a camera with its file plays its picture alone";

    // The sound comes from the camera that can play, not from the one without a file.
    EXPECT_TRUE(testing::waitUntil([&] { return multicam.audioSourceLabel() == QStringLiteral("Audio: Cam B"); }, 5))
        << multicam.audioSourceLabel().toStdString();
    EXPECT_EQ(testing::shownText(multicam.audioSourceButton()), QStringLiteral("Audio: Cam B"));
    EXPECT_EQ(multicam.engines().engineFor(second.id)->volume.get(), 1.0f);

    // The other camera plays, and the readout and the playhead under the cameras go with it
    // rather than stand where the camera without a file is.
    {
        QToolButton* play = button(multicam, QStringLiteral("Play / Pause all cameras"));
        ASSERT_NE(play, nullptr);
        const QString readout = testing::shownTimecode(&multicam);
        const double line = multicam.timeline()->playheadX();
        const korvel::playback::PlayheadState& playing = multicam.engines().engineFor(second.id)->playhead;
        const double from = playing.seconds.get();
        ASSERT_TRUE(testing::click(play));
        ASSERT_TRUE(testing::waitUntil([&] { return playing.seconds.get() > from + 0.5; }, 10));
        ASSERT_TRUE(testing::click(play));
        EXPECT_EQ(testing::shownPlayPause(&multicam), QStringLiteral("play.fill"));
        // The readout shows the second camera's time now, further on than where it started.
        const QString shown = testing::shownTimecode(&multicam);
        ASSERT_FALSE(readout.isEmpty());
        EXPECT_GT(shown.toStdString(), readout.toStdString());
        EXPECT_GT(multicam.timeline()->playheadX(), line + 1);
    }

    // A file taken away while the page is shown is found by what the user does with it next.
    const fs::path moved = second.video.url();
    fs::create_directories(shoot / "elsewhere");
    for (const QString& control : {QStringLiteral("Step forward 1 frame (K+L)"), QStringLiteral("Play / Pause all cameras")}) {
        SCOPED_TRACE(control.toStdString());
        // The page shown afresh, with the file in place.
        ASSERT_NO_FATAL_FAILURE(clickRow(rowLabelled(QStringLiteral("12A-1")) + 1));
        ASSERT_NO_FATAL_FAILURE(clickRow(rowLabelled(QStringLiteral("12A-1"))));
        ASSERT_TRUE(testing::waitUntil([&] { return cellOf(second) && !cellOf(second)->showsPlaceholder(); }, 30));
        QLabel* secondNote = cellOf(second)->missingNote();
        EXPECT_FALSE(secondNote->isVisible()) << secondNote->text().toStdString();
        fs::rename(moved, shoot / "elsewhere" / moved.filename());
        testing::waitUntil([] { return false; }, 0.2);
        EXPECT_FALSE(secondNote->isVisible()) << "nothing looks until the user does something";
        QToolButton* pressed = button(multicam, control);
        ASSERT_NE(pressed, nullptr);
        ASSERT_TRUE(testing::click(pressed));
        EXPECT_TRUE(testing::waitUntil([&] { return secondNote->isVisible(); }, 5));
        EXPECT_EQ(secondNote->text().toStdString(),
                  "The camera file \u201c" + moved.filename().string() + "\u201d is missing from " +
                      (shoot / "camera").string() + ".\nPut it back, or scan its folder again.");
        EXPECT_TRUE(drawnWithText(secondNote));
        if (testing::shownPlayPause(&multicam) == QStringLiteral("pause.fill")) {
            ASSERT_TRUE(testing::click(button(multicam, QStringLiteral("Play / Pause all cameras"))));
        }
        fs::rename(shoot / "elsewhere" / moved.filename(), moved);
    }
}

// A wild track whose recording is gone names it over the waveform it no longer has, as the clip
// page does; one taken away while its page is shown is named when the user plays or clicks the
// waveform.
TEST_F(MissingFilesTest, AWildTrackWhoseRecordingIsGoneNamesIt) {
    ASSERT_NO_FATAL_FAILURE(scanCopyOfTheDay());
    ASSERT_GE(controller().wildTracks->size(), 1u);
    auto& page = *static_cast<WildTrackDetailView*>(content().router()->pageWidget(Page::wildTrack));
    auto expectedFor = [&](const fs::path& recording) {
        return "The recording \u201c" + recording.filename().string() + "\u201d is missing from " +
               (shoot / "sound").string() + ".\nPut it back, or scan its folder again.";
    };
    auto openTrack = [&](const korvel::WildTrack& track) {
        ASSERT_NO_FATAL_FAILURE(clickRow(pane().model()->rowOf(selection::WildTrack{track.id()})));
        ASSERT_EQ(content().router()->currentPage(), Page::wildTrack);
        ASSERT_TRUE(testing::waitUntil([&] { return !page.engine().transport.isLoading.get(); }, 30));
    };
    fs::create_directories(shoot / "elsewhere");
    const korvel::WildTrack track = controller().wildTracks->front();
    const fs::path recording = track.audio().url();

    // Gone before the page is opened.
    fs::rename(recording, shoot / "elsewhere" / recording.filename());
    ASSERT_NO_FATAL_FAILURE(openTrack(track));
    QLabel* note = page.missingNote();
    ASSERT_TRUE(note->isVisible());
    EXPECT_EQ(note->text().toStdString(), expectedFor(recording));
    EXPECT_TRUE(testing::reachable(note)) << "drawn over the waveform";
    EXPECT_TRUE(drawnWithText(note));

    // Put back, the track plays again with no note; taken away while shown, the next play or
    // click on the waveform names it.
    const struct {
        const char* control;
        std::function<bool()> act;
    } cases[] = {
        {"play", [&] { return testing::click(page.playButton()); }},
        {"waveform", [&] { return testing::click(page.waveform(), QPoint(page.waveform()->width() / 3, 10)); }},
    };
    for (const auto& [control, act] : cases) {
        SCOPED_TRACE(control);
        fs::rename(shoot / "elsewhere" / recording.filename(), recording);
        ASSERT_NO_FATAL_FAILURE(clickRow(rowLabelled(QStringLiteral("12A-1")) + 1));
        ASSERT_NO_FATAL_FAILURE(openTrack(track));
        ASSERT_TRUE(page.engine().transport.isLoaded.get());
        EXPECT_FALSE(note->isVisible()) << note->text().toStdString();
        fs::rename(recording, shoot / "elsewhere" / recording.filename());
        testing::waitUntil([] { return false; }, 0.2);
        EXPECT_FALSE(note->isVisible()) << "nothing looks until the user does something";
        ASSERT_TRUE(act());
        EXPECT_TRUE(testing::waitUntil([&] { return note->isVisible(); }, 5));
        EXPECT_EQ(note->text().toStdString(), expectedFor(recording));
        if (page.engine().transport.isPlaying.get()) {
            ASSERT_TRUE(testing::click(page.playButton()));
        }
    }
}

// A clip exported on its own from the list, with its camera file gone, is written and the
// export says which file its document points at in vain, as the full export does.
TEST_F(MissingFilesTest, AClipExportedOnItsOwnNamesItsFileThatIsGone) {
    ASSERT_NO_FATAL_FAILURE(scanCopyOfTheDay());
    const std::vector<korvel::SyncGroup> matched = matchedClips();
    ASSERT_FALSE(matched.empty());
    const korvel::SyncGroup& clip = matched.front();
    auto openAlert = []() -> QMessageBox* {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
        return nullptr;
    };
    const QString whole = QString::fromStdString((folders_.root() / "whole.fcpxml").string());
    ASSERT_TRUE(content().exportSingleClip(clip, whole));
    EXPECT_EQ(openAlert(), nullptr) << "every file in place";

    const fs::path camera = clip.video.url();
    fs::remove(camera);
    const QString file = QString::fromStdString((folders_.root() / "clip.fcpxml").string());
    ASSERT_TRUE(content().exportSingleClip(clip, file));
    EXPECT_TRUE(QFile::exists(file));
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] { return (alert = openAlert()) != nullptr; }, 5));
    EXPECT_EQ(alert->text(), QStringLiteral("Export finished with warnings"));
    EXPECT_EQ(alert->informativeText().toStdString(),
              "The camera file \u201c" + camera.filename().string() + "\u201d is missing from " +
                  (shoot / "camera").string() + ".\nPut it back, or scan its folder again.");
    alert->close();
}

}  // namespace korvel::app::missing_files_testing
