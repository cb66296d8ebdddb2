// The detail view's sync edits: nudges from the current offset merged into one undo step,
// anchors with the playhead they imply, drags, sibling offsets, and refusal on a locked clip.
#include "controller_edits/controller_fixture.h"
#include "core/timeline/offset_editing.h"

namespace korvel::testing {
namespace detail_edits {

class DetailEditsTest : public ControllerTest {
  protected:
    // A clip whose first recording is 20 s long and starts `automatic` seconds off the picture.
    Uuid addClip(double automatic) {
        MediaAsset recording = audio("T01.wav");
        recording.durationSeconds = 20;
        SyncGroup g = group("A001.mov", {recording});
        g.audioMatches.front().syncOffsetSeconds = automatic;
        controller().syncGroups.set({g});
        controller().clearUndoHistory();
        return g.id;
    }
    double manualOffset() { return groupAt(0).manualAudioOffsetSeconds; }
};

TEST_F(DetailEditsTest, FivePeriodNudgesAreOneUndoStep) {
    const Uuid id = addClip(0);
    for (int i = 0; i < 5; ++i) {
        if (i > 0) clock_.advance(0.3);
        EXPECT_TRUE(controller().nudgeAudioOffset(id, 1, 25).applied);
    }
    EXPECT_NEAR(manualOffset(), 0.2, 1e-12);
    EXPECT_EQ(controller().undoManager.undoCount(), 1u);
    EXPECT_EQ(controller().undoManager.undoActionName(), "Adjust Audio Offset");
    controller().undo();
    EXPECT_EQ(manualOffset(), 0);
}

TEST_F(DetailEditsTest, NudgeAddsToTheOffsetAnotherEditLeft) {
    const Uuid id = addClip(0);
    controller().nudgeAudioOffset(id, 2, 25);
    clock_.advance(2);
    controller().resetAudioOffset(id);  // replaces the offset
    controller().adjustAudioOffset(id, 1.0);
    controller().nudgeAudioOffset(id, 1, 25);
    EXPECT_NEAR(manualOffset(), 1.04, 1e-12);
}

TEST_F(DetailEditsTest, NudgeKeepsTheClapUnderThePlayhead) {
    const Uuid id = addClip(-2);
    controller().setAudioAnchor(id, 10);
    const auto outcome = controller().nudgeAudioOffset(id, 5, 25);
    ASSERT_TRUE(outcome.playheadSeconds);
    EXPECT_NEAR(*outcome.playheadSeconds, 10 - 2 + 0.2, 1e-12);

    const Uuid bare = addClip(0);
    EXPECT_FALSE(controller().nudgeAudioOffset(bare, 1, 25).playheadSeconds);
}

TEST_F(DetailEditsTest, AnchorStoresTheRecordingTimeAndPlaceThePlayhead) {
    const Uuid id = addClip(-0.5);
    const auto outcome = controller().setAudioAnchorAt(id, 1.5);
    EXPECT_TRUE(outcome.applied);
    EXPECT_EQ(groupAt(0).audioAnchorOffsetInAudioSeconds, 1.5);
    EXPECT_DOUBLE_EQ(*outcome.playheadSeconds, 1.0);

    // Held to the recording; three settings close together are one undo step.
    clock_.advance(0.2);
    controller().setAudioAnchorAt(id, -0.3);
    EXPECT_EQ(groupAt(0).audioAnchorOffsetInAudioSeconds, 0);
    clock_.advance(0.2);
    controller().setAudioAnchorAt(id, 99);
    EXPECT_EQ(groupAt(0).audioAnchorOffsetInAudioSeconds, 20);
    EXPECT_EQ(controller().undoManager.undoCount(), 1u);
    controller().undo();
    EXPECT_FALSE(groupAt(0).audioAnchorOffsetInAudioSeconds);
}

TEST_F(DetailEditsTest, AnchorNeedsARecordingOfKnownLength) {
    SyncGroup mos = group("A002.mov", {}, MatchStatus::mos());
    controller().syncGroups.set({mos});
    const auto outcome = controller().setAudioAnchorAt(mos.id, 1);
    EXPECT_FALSE(outcome.applied);
    EXPECT_FALSE(outcome.refusal);
    EXPECT_FALSE(controller().undoManager.canUndo());
}

TEST_F(DetailEditsTest, DragOutAndBackIsOneStepThatChangesNothing) {
    const Uuid id = addClip(0);
    AudioDragAccumulator drag;
    for (double dx : {10.0, 30.0, 15.0, 0.0}) {
        clock_.advance(0.05);
        if (auto delta = drag.update(dx, 60)) controller().dragAudioOffset(id, *delta);
    }
    EXPECT_NEAR(manualOffset(), 0, 1e-12);
    EXPECT_EQ(controller().undoManager.undoCount(), 1u);

    const Uuid other = addClip(0);
    AudioDragAccumulator zoomed;
    controller().dragAudioOffset(other, *zoomed.update(30, 60 * 2));
    EXPECT_NEAR(manualOffset(), 0.25, 1e-12);
}

TEST_F(DetailEditsTest, SiblingOffsetIsMeasuredFromTheCurrentOffset) {
    const Uuid id = addClip(0);
    controller().adjustAudioOffset(id, 0.1);
    clock_.advance(1);
    controller().applySiblingOffset(id, -0.25);
    EXPECT_NEAR(manualOffset(), -0.25, 1e-12);
    controller().undo();
    EXPECT_NEAR(manualOffset(), 0.1, 1e-12);
}

TEST_F(DetailEditsTest, EverySyncEditIsRefusedOnALockedClip) {
    const Uuid id = addClip(0);
    controller().toggleLocked(id);
    controller().clearUndoHistory();
    const auto before = groupsJson();

    const ImportController::SyncEditOutcome outcomes[] = {
        controller().nudgeAudioOffset(id, 1, 25),
        controller().dragAudioOffset(id, 0.5),
        controller().applySiblingOffset(id, 0.5),
        controller().setAudioAnchorAt(id, 1),
        controller().overrideSensorFrameRate(id, 48),
    };
    for (const auto& outcome : outcomes) {
        EXPECT_FALSE(outcome.applied);
        EXPECT_EQ(outcome.refusal, ImportController::lockedSyncReason);
    }
    EXPECT_EQ(groupsJson(), before);
    EXPECT_FALSE(controller().undoManager.canUndo());

    // The lock itself can always be toggled.
    controller().toggleLocked(id);
    EXPECT_TRUE(controller().nudgeAudioOffset(id, 1, 25).applied);
}

}  // namespace detail_edits
}  // namespace korvel::testing
