// The page of one group on the sample shooting day as a person uses it: the header names the
// selected clip and the picture plays; nudges are undo steps; a locked clip refuses and says why.
#include <QLabel>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "shell/content_view.h"
#include "core/controllers/import_controller.h"
#include "shell/detail_routing.h"
#include "detail/group_detail_view.h"
#include "playback/playback_services.h"
#include "playback/player_page.h"
#include "group_detail_fixture.h"
#include "support/app_fixture.h"
#include "support/probed_media.h"
#include "support/user_input.h"

namespace korvel::app::group_detail_testing {

TEST_F(GroupDetailTest, AMatchedGroupShowsItsNameCameraStripAndTimecodeAndPlays) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group);
    ASSERT_NO_FATAL_FAILURE(open(*group));
    EXPECT_FALSE(shownClipName().isEmpty());
    EXPECT_EQ(shownStatus(), "Matched");
    // The strip names the shown clip among its cluster.
    EXPECT_TRUE(shownStripNames().contains(shownClipName()));
    // The overlay carries the picture's and the recording's timecode at the playhead, counted
    // here from what ffprobe reads of the two files: the picture's start timecode and rate, the
    // recording's first sample from midnight.
    const testing::ProbedRate rate = testing::probedPictureRate(group->video.url());
    ASSERT_GT(rate.numerator, 0);
    const double at = view().player().engine().playhead.seconds.get();
    const long long videoFrame = testing::probedStartFrame(group->video.url(), rate.nominal()) + testing::frameAt(at, rate);
    ASSERT_FALSE(group->audioMatches.empty());
    const std::filesystem::path recording = group->audioMatches.front().audio.url();
    const double recordingSeconds = static_cast<double>(testing::probedTimeReference(recording)) /
                                    static_cast<double>(testing::probedSampleRate(recording)) +
                                    (at - testing::storedTotalOffset(current(group->id)));
    const QString overlay = shownOverlay();
    EXPECT_EQ(overlay.toStdString(),
              (QStringLiteral("V  ") + testing::plainTimecode(videoFrame, rate.nominal()) + QStringLiteral("\nA  ") +
               testing::plainTimecode(testing::frameAt(recordingSeconds, rate), rate.nominal()))
                  .toStdString());
    EXPECT_TRUE(shownOffset().isEmpty());  // no nudge to show or reset yet

    const double start = view().player().engine().playhead.seconds.get();
    view().player().engine().play();
    ASSERT_TRUE(testing::waitUntil([&] { return view().player().engine().playhead.seconds.get() > start + 0.3; }, 30));
    view().player().engine().pause(true);

    // Another group keeps the page and loads that group's clip.
    for (const korvel::SyncGroup& other : *controller().syncGroups) {
        if (other.id == group->id) continue;
        content().select(selection::Group{other.id});
        EXPECT_EQ(view().groupID(), other.id);
        EXPECT_EQ(shownStatus(), QString::fromStdString(other.matchStatus.label()));
        break;
    }
}

TEST_F(GroupDetailTest, NudgeButtonsMoveTheOffsetAndTheEngineAndUndoRestoresIt) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group);
    ASSERT_NO_FATAL_FAILURE(open(*group));
    const double frame = testing::probedPictureRate(group->video.url()).frameSeconds();
    const double before = current(group->id).manualAudioOffsetSeconds;
    const std::size_t steps = controller().undoManager.undoCount();
    QToolButton* plusOne = nudgeButton(QStringLiteral("+1f"));
    QToolButton* plusTen = nudgeButton(QStringLiteral("+10f"));
    ASSERT_TRUE(plusOne && plusTen);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(testing::click(plusOne));
    EXPECT_TRUE(testing::click(plusTen));
    EXPECT_NEAR(current(group->id).manualAudioOffsetSeconds - before, 14 * frame, 1e-9);
    // Nudges under half a second apart are one step (the controller's tests hold that with a
    // manual clock); a loaded machine may space these clicks further apart, so every step they
    // made is taken back here.
    const std::size_t added = controller().undoManager.undoCount() - steps;
    EXPECT_GE(added, 1u);
    EXPECT_EQ(controller().undoManager.undoActionName(), "Adjust Audio Offset");
    EXPECT_EQ(shownOffset(), "+14f");
    // The engine plays at the new total offset.
    EXPECT_NEAR(view().player().engine().syncOffsetSeconds.get(), testing::storedTotalOffset(current(group->id)), 1e-9);

    for (std::size_t i = 0; i < added; ++i) ASSERT_NO_FATAL_FAILURE(pressUndo());
    EXPECT_DOUBLE_EQ(current(group->id).manualAudioOffsetSeconds, before);
    EXPECT_TRUE(shownOffset().isEmpty());
}

std::string describe(const QWidget* widget) {
    if (!widget) return "nothing";
    return std::string(widget->metaObject()->className()) + " \"" + widget->accessibleName().toStdString() + "\" " +
           widget->objectName().toStdString();
}

// The audio time shown at the playhead (the overlay's "A" line).
QString audioLine(const QString& overlay) {
    for (const QString& line : overlay.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("A  "))) return line;
    return {};
}

// The clap point set at the playhead, by its key or its button, is the recording time shown
// there; the picture stays where it was. Then each nudge moves the picture under the clap: the
// audio time at the playhead stays the clap's while the playhead moves by the nudge.
TEST_F(GroupDetailTest, TheClapPointIsSetUnderThePlayheadAndNudgesKeepItThere) {
    std::optional<korvel::SyncGroup> group;
    ASSERT_NO_FATAL_FAILURE(openInFront(korvel::MatchStatus::Case::matched, group));
    auto& engine = view().player().engine();
    const double frame = testing::probedPictureRate(group->video.url()).frameSeconds();
    // A hand-made offset first, so that the total offset is surely not zero.
    QToolButton* plusTen = nudgeButton(QStringLiteral("+10f"));
    ASSERT_TRUE(plusTen);
    const double manual = current(group->id).manualAudioOffsetSeconds;
    EXPECT_TRUE(testing::click(plusTen)) << describe(testing::widgetAt(plusTen, testing::centreOf(plusTen)));
    EXPECT_NEAR(current(group->id).manualAudioOffsetSeconds - manual, 10 * frame, 1e-9);

    enum class Way { key, button };
    for (const auto& [way, place] : {std::pair{Way::key, 1.5}, std::pair{Way::button, 2.25}}) {
        SCOPED_TRACE(way == Way::key ? "Shift+C" : "Set Clap Point");
        const double at = place;
        engine.seek(at);
        ASSERT_TRUE(testing::waitUntil([&] { return std::abs(engine.playhead.seconds.get() - at) < 1e-6; }, 30));
        QApplication::processEvents();
        const double offset = testing::storedTotalOffset(current(group->id));
        const QString shownBefore = shownOverlay();
        if (way == Way::key) {
            if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
            testing::pressKey(window_.get(), Qt::Key_C, Qt::ShiftModifier, QStringLiteral("C"));
        } else {
            QPushButton* clap = rowButton(QStringLiteral("Set clap point at playhead"));
            ASSERT_TRUE(clap);
            EXPECT_TRUE(testing::click(clap));
        }
        const auto anchor = current(group->id).audioAnchorOffsetInAudioSeconds;
        ASSERT_TRUE(anchor);
        EXPECT_NEAR(*anchor, at - offset, 1e-6);
        testing::waitUntil([&] { return std::abs(engine.playhead.seconds.get() - at) > 1e-6; }, 1);
        EXPECT_NEAR(engine.playhead.seconds.get(), at, 1e-6);
        EXPECT_EQ(shownOverlay().toStdString(), shownBefore.toStdString());
    }

    QToolButton* plusOne = nudgeButton(QStringLiteral("+1f"));
    QToolButton* minusTen = nudgeButton(QStringLiteral("−10f"));
    ASSERT_TRUE(plusOne && minusTen);
    for (const auto& [button, frames] : {std::pair{plusOne, 1}, std::pair{minusTen, -10}, std::pair{plusOne, 1}}) {
        SCOPED_TRACE(frames);
        const QString clapShown = audioLine(shownOverlay());
        const double before = engine.playhead.seconds.get();
        EXPECT_TRUE(testing::click(button)) << describe(testing::widgetAt(button, testing::centreOf(button)));
        EXPECT_EQ(shownRefusal(), QString());
        const double expected = before + frames * frame;
        ASSERT_TRUE(testing::waitUntil([&] { return std::abs(engine.playhead.seconds.get() - expected) < 1e-6; }, 30))
            << engine.playhead.seconds.get() << " instead of " << expected;
        QApplication::processEvents();
        EXPECT_EQ(audioLine(shownOverlay()).toStdString(), clapShown.toStdString());
        const korvel::SyncGroup now = current(group->id);
        EXPECT_NEAR(engine.playhead.seconds.get(),
                    *now.audioAnchorOffsetInAudioSeconds + testing::storedTotalOffset(now), 1e-6);
    }
}

TEST_F(GroupDetailTest, FivePeriodKeysNudgeFiveFramesAndUndoRestores) {
    std::optional<korvel::SyncGroup> group;
    ASSERT_NO_FATAL_FAILURE(openInFront(korvel::MatchStatus::Case::matched, group));
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    const double frame = testing::probedPictureRate(group->video.url()).frameSeconds();
    const double before = current(group->id).manualAudioOffsetSeconds;
    const std::size_t steps = controller().undoManager.undoCount();
    for (int i = 0; i < 5; ++i) testing::pressKey(window_.get(), Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
    EXPECT_NEAR(current(group->id).manualAudioOffsetSeconds - before, 5 * frame, 1e-9);
    // As above: one step when the presses come under half a second apart.
    const std::size_t added = controller().undoManager.undoCount() - steps;
    EXPECT_GE(added, 1u);
    EXPECT_LE(added, 5u);
    EXPECT_EQ(controller().undoManager.undoActionName(), "Adjust Audio Offset");
    for (std::size_t i = 0; i < added; ++i) ASSERT_NO_FATAL_FAILURE(pressUndo());
    EXPECT_DOUBLE_EQ(current(group->id).manualAudioOffsetSeconds, before);
}

TEST_F(GroupDetailTest, AClipWithoutSoundShowsNoAudioTimeAndOffersNoSyncEdits) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto group = firstGroup(korvel::MatchStatus::Case::mos);
    ASSERT_TRUE(group);
    ASSERT_NO_FATAL_FAILURE(open(*group));
    EXPECT_EQ(shownStatus(), "MOS (no audio)");
    EXPECT_TRUE(shownOverlay().endsWith(QStringLiteral("A  —")));
    EXPECT_FALSE(nudgeButton(QStringLiteral("+1f"))->isEnabled());
    EXPECT_FALSE(rowButton(QStringLiteral("Set clap point at playhead"))->isEnabled());
}

TEST_F(GroupDetailTest, ALockedGroupRefusesNudgesAndTheClapPointWithTheReasonShown) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group);
    ASSERT_NO_FATAL_FAILURE(open(*group));
    QPushButton* lock = rowButton(QStringLiteral("Lock sync as verified"));
    ASSERT_TRUE(lock);
    EXPECT_TRUE(testing::click(lock));
    ASSERT_TRUE(current(group->id).isLocked);
    EXPECT_EQ(testing::shownText(lock), "Locked");
    EXPECT_EQ(lock->accessibleName(), "Unlock sync verification");
    const double before = current(group->id).manualAudioOffsetSeconds;
    const auto anchor = current(group->id).audioAnchorOffsetInAudioSeconds;
    const std::size_t steps = controller().undoManager.undoCount();

    EXPECT_TRUE(testing::click(nudgeButton(QStringLiteral("−1f"))));
    EXPECT_EQ(shownRefusal(), QString::fromUtf8(korvel::ImportController::lockedSyncReason));
    // The clap-point button is off while the sync is locked, and its tooltip says why.
    QPushButton* clap = rowButton(QStringLiteral("Set clap point at playhead"));
    ASSERT_TRUE(clap);
    EXPECT_FALSE(clap->isEnabled());
    EXPECT_EQ(clap->accessibleDescription(), QStringLiteral("Unlock sync to move the clap point"));
    EXPECT_TRUE(testing::click(clap));
    EXPECT_EQ(shownRefusal(), QString::fromUtf8(korvel::ImportController::lockedSyncReason));
    EXPECT_DOUBLE_EQ(current(group->id).manualAudioOffsetSeconds, before);
    EXPECT_EQ(current(group->id).audioAnchorOffsetInAudioSeconds, anchor);
    EXPECT_EQ(controller().undoManager.undoCount(), steps);

    // Unlocking takes the reason away and lets the nudge through.
    EXPECT_TRUE(testing::click(lock));
    EXPECT_FALSE(current(group->id).isLocked);
    EXPECT_TRUE(shownRefusal().isEmpty());
    EXPECT_TRUE(clap->isEnabled());
    EXPECT_TRUE(testing::click(nudgeButton(QStringLiteral("−1f"))));
    EXPECT_LT(current(group->id).manualAudioOffsetSeconds, before);
}

TEST_F(GroupDetailTest, ApproveTogglesAsOneUndoStep) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group);
    ASSERT_NO_FATAL_FAILURE(open(*group));
    QPushButton* approve = rowButton(QStringLiteral("Approve clip"));
    ASSERT_TRUE(approve);
    EXPECT_TRUE(testing::click(approve));
    EXPECT_TRUE(current(group->id).isApproved);
    EXPECT_EQ(testing::shownText(approve), "Approved");
    EXPECT_EQ(controller().undoManager.undoActionName(), "Toggle Approved");
    ASSERT_NO_FATAL_FAILURE(pressUndo());
    EXPECT_FALSE(current(group->id).isApproved);
    EXPECT_EQ(testing::shownText(approve), "Approve");
}

}  // namespace korvel::app::group_detail_testing
