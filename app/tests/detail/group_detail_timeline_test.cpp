// The mini timeline on the detail page, driven with the mouse and the wheel as a person does:
// clicks seek and set the anchor, a Ctrl-drag slides the audio as one undo step at the scale
// it was made at, the wheel over the picture steps frames, and a locked clip refuses every
// sync edit with its reason. The controller runs on a clock that stands still, so every
// gesture's pieces fall inside one undo merge window however slowly the machine runs.
#include <QApplication>
#include <QLabel>
#include <QNativeGestureEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "shell/content_view.h"
#include "core/controllers/clock.h"
#include "core/controllers/import_controller.h"
#include "shell/detail_routing.h"
#include "detail/group_detail_fixture.h"
#include "detail/group_detail_view.h"
#include "timeline/mini_timeline_view.h"
#include "playback/playback_services.h"
#include "playback/player_page.h"
#include "support/app_fixture.h"
#include "support/probed_media.h"
#include "timeline/timeline_interaction_overlay.h"
#include "timeline/timeline_overlays.h"
#include "timeline/timeline_sync_marks.h"
#include "timeline/timeline_waveform_view.h"

namespace korvel::app::detail_timeline_testing {

class DetailTimelineTest : public testing::MainWindowFixture {
  protected:
    void SetUp() override {
        services_ = testing::makeServices(folders_, defaults_, &clock_);
        window_ = std::make_unique<MainWindow>(*services_);
        window_->show();
    }
    korvel::ImportController& controller() { return services_->controller(); }
    GroupDetailView& view() {
        return *static_cast<GroupDetailView*>(window_->contentView()->router()->pageWidget(Page::groupDetail));
    }
    korvel::playback::VideoEngine& engine() { return view().player().engine(); }
    TimelineInteractionOverlay& lane() { return *view().timeline().interaction(); }
    korvel::TimelineZoomState& zoom() { return view().timelineZoom(); }

    // Scans the sample day and opens its first matched clip, loaded and paused.
    void openMatchedClip() {
        ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(controller()));
        for (const korvel::SyncGroup& group : *controller().syncGroups)
            if (group.matchStatus.kind == korvel::MatchStatus::Case::matched && !id_) id_ = group.id;
        ASSERT_TRUE(id_);
        window_->contentView()->select(selection::Group{*id_});
        ASSERT_TRUE(testing::waitUntil([&] { return engine().transport.isLoaded.get(); }, 30));
        engine().pause(true);
    }
    korvel::SyncGroup group() {
        for (const korvel::SyncGroup& each : *controller().syncGroups)
            if (each.id == *id_) return each;
        ADD_FAILURE() << "the group is gone";
        return controller().syncGroups->front();
    }
    // Gives the clip this total offset (as one undo step of its own).
    void setTotalOffset(double total) {
        controller().adjustAudioOffset(*id_, total - testing::storedTotalOffset(group()));
        clock_.advance(1);
    }
    // Fits the timeline at exactly `fit` points per second and zooms it by `zoomScale`,
    // scrolled so that the recording's block begins 100 points into the view.
    void scale(double fit, double zoomScale) {
        zoom().viewportWidth = fit * zoom().paddedSpanSeconds();
        zoom().zoomScale = zoomScale;
        const double blockAt = (zoom().preRollSeconds + testing::storedTotalOffset(group())) * fit * zoomScale;
        zoom().scrollOffset = std::max(blockAt - 100, 0.0);
        view().timeline().zoomChanged();
    }
    void mouse(QEvent::Type type, double x, Qt::KeyboardModifiers modifiers) {
        const QPointF at(x, lane().height() / 2.0);
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, lane().mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          held, modifiers);
        QApplication::sendEvent(&lane(), &event);
    }
    void wheel(QPoint pixels, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* picture = view().player().picture();
        const QPointF at(picture->width() / 2.0, picture->height() / 2.0);
        QWheelEvent event(at, picture->mapToGlobal(at), pixels, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(picture, &event);
    }
    bool playheadNear(double seconds) { return std::abs(engine().playhead.seconds.get() - seconds) < 1e-6; }

    korvel::ManualClock clock_;
    std::optional<korvel::Uuid> id_;
};

TEST_F(DetailTimelineTest, TheTimelineSitsUnderTheTransportShowsTheClipAndFollowsThePlayer) {
    ASSERT_NO_FATAL_FAILURE(openMatchedClip());
    MiniTimelineView& timeline = view().timeline();
    EXPECT_TRUE(timeline.isVisible());
    EXPECT_GE(timeline.y(), view().player().geometry().bottom());
    EXPECT_EQ(timeline.videoLane()->label(), QString::fromStdString(group().video.filename()));
    EXPECT_TRUE(timeline.audioBlock()->isVisible());
    EXPECT_DOUBLE_EQ(zoom().clipDuration, engine().playhead.clipDuration.get());
    // The recording's peaks arrive from the worker and are drawn.
    ASSERT_TRUE(testing::waitUntil([&] { return timeline.showsWaveformPeaks(); }));
    const auto lanes = timeline.waveformLanes();
    const int middle = static_cast<int>(zoom().viewportX(testing::storedTotalOffset(group()) +
                                                        *group().primaryAudio()->durationSeconds / 2));
    EXPECT_GT(lanes.front()->columnRange(middle).second, 0);
    engine().seek(1.25);
    EXPECT_DOUBLE_EQ(zoom().playheadSeconds, 1.25);

    // A click on the ruler seeks there.
    const double at = zoom().viewportX(2.0);
    EXPECT_TRUE(testing::click(timeline.ruler(), QPoint(static_cast<int>(at), 5)));
    EXPECT_NEAR(engine().playhead.seconds.get(), timeline.ruler()->seekTime(static_cast<int>(at)), 1e-9);
    EXPECT_TRUE(engine().userHasMovedPlayhead);
    // A click on the video lane seeks to that share of the clip.
    EXPECT_TRUE(testing::click(timeline.videoLane(), QPoint(timeline.videoLane()->width() / 4, 20)));
    EXPECT_NEAR(engine().playhead.seconds.get(),
                *group().video.durationSeconds * (timeline.videoLane()->width() / 4) / timeline.videoLane()->width(), 1e-9);

    // Alt over the ruler skims; letting Alt go returns to where the skim began.
    const double before = engine().playhead.seconds.get();
    QMouseEvent skim(QEvent::MouseMove, QPointF(zoom().viewportX(3.0), 5), QPointF(), Qt::NoButton, Qt::NoButton,
                     Qt::AltModifier);
    QApplication::sendEvent(timeline.ruler(), &skim);
    EXPECT_NEAR(engine().playhead.seconds.get(), 3.0, 0.05);
    EXPECT_TRUE(engine().isSkimming);
    QMouseEvent plain(QEvent::MouseMove, QPointF(zoom().viewportX(3.0), 5), QPointF(), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(timeline.ruler(), &plain);
    EXPECT_DOUBLE_EQ(engine().playhead.seconds.get(), before);
    EXPECT_FALSE(engine().isSkimming);
}

// The zoom stays when another clip is opened, and that clip's playhead is on screen, not
// wherever the last clip had been scrolled to.
TEST_F(DetailTimelineTest, AnotherClipOpensZoomedWithItsPlayheadInView) {
    ASSERT_NO_FATAL_FAILURE(openMatchedClip());
    QWidget* zoomIn = nullptr;
    for (QWidget* widget : view().findChildren<QWidget*>())
        if (widget->accessibleName() == QStringLiteral("Zoom in (+ or Ctrl-scroll)")) zoomIn = widget;
    ASSERT_TRUE(zoomIn);
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(testing::click(zoomIn));
    MiniTimelineView& timeline = view().timeline();
    timeline.scrollBy(zoom().contentWidth());  // to the far end of the recording
    const double scale = zoom().zoomScale;
    ASSERT_GT(scale, 4);

    std::optional<korvel::SyncGroup> other;
    for (const korvel::SyncGroup& each : *controller().syncGroups)
        if (each.matchStatus.kind == korvel::MatchStatus::Case::matched && each.id != *id_ &&
            each.audioMatches.front().audio.id() != group().audioMatches.front().audio.id())
            other = each;
    ASSERT_TRUE(other);
    window_->contentView()->select(selection::Group{other->id});
    ASSERT_TRUE(testing::waitUntil([&] { return view().groupID() == other->id && engine().transport.isLoaded.get(); }, 30));
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(zoom().zoomScale, scale);
    const double x = zoom().viewportX(engine().playhead.seconds.get());
    EXPECT_GE(x, 0);
    EXPECT_LE(x, timeline.width());
    EXPECT_TRUE(timeline.videoLane()->geometry().intersects(timeline.rect()))
        << "the clip lies at " << timeline.videoLane()->geometry().x() << " of " << timeline.width();
}

TEST_F(DetailTimelineTest, ACtrlAltClickSetsTheAnchorAndAPlainClickOnlySeeks) {
    ASSERT_NO_FATAL_FAILURE(openMatchedClip());
    // The clap the page looks for after loading is found first, so that the anchor it sets
    // does not land between the clicks (each click lets the event loop turn, as a real one does).
    ASSERT_TRUE(testing::waitUntil([&] { return group().audioAnchorOffsetInAudioSeconds.has_value(); }, 60));
    setTotalOffset(-0.5);
    scale(60, 1);
    MiniTimelineView& timeline = view().timeline();
    EXPECT_TRUE(timeline.anchorHint()->isVisible() || group().audioAnchorOffsetInAudioSeconds);
    const auto anchorBefore = group().audioAnchorOffsetInAudioSeconds;
    const double into = lane().containerOriginX() + 1.5 * 60;  // 1.5 s into the recording

    EXPECT_TRUE(testing::click(&lane(), QPoint(static_cast<int>(into), 10)));
    EXPECT_TRUE(playheadNear(1.0));
    EXPECT_EQ(group().audioAnchorOffsetInAudioSeconds, anchorBefore);

    engine().seek(4.0);
    const std::size_t steps = controller().undoManager.undoCount();
    EXPECT_TRUE(testing::click(&lane(), QPoint(static_cast<int>(into), 10), Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier));
    ASSERT_TRUE(group().audioAnchorOffsetInAudioSeconds);
    EXPECT_NEAR(*group().audioAnchorOffsetInAudioSeconds, 1.5, 1e-9);
    EXPECT_TRUE(playheadNear(1.0));
    EXPECT_EQ(controller().undoManager.undoActionName(), "Set Audio Anchor");
    EXPECT_EQ(controller().undoManager.undoCount(), steps + 1);
    // The marker stands at the anchor's time on the timeline, and the hint has gone.
    EXPECT_FALSE(timeline.anchorHint()->isVisible());
    ASSERT_TRUE(timeline.anchorMarker()->anchorX());
    EXPECT_NEAR(*timeline.anchorMarker()->anchorX(), zoom().viewportX(1.0), 1e-9);
    EXPECT_TRUE(timeline.anchorMarker()->showsMarker());

    // A press on the block let go left of its start seeks to the recording's start.
    mouse(QEvent::MouseButtonPress, lane().containerOriginX() + 2, Qt::NoModifier);
    mouse(QEvent::MouseButtonRelease, lane().containerOriginX() - 20, Qt::NoModifier);
    EXPECT_TRUE(playheadNear(-0.5));
    controller().undo();
    EXPECT_EQ(group().audioAnchorOffsetInAudioSeconds, anchorBefore);
}

TEST_F(DetailTimelineTest, ACtrlDragMovesTheOffsetAtTheScaleOfEachMovementAsOneUndoStep) {
    ASSERT_NO_FATAL_FAILURE(openMatchedClip());
    struct Case {
        const char* name;
        double zoomScale;
        std::vector<double> moves;  // viewport x from the press, in order
        double zoomAfterFirst;      // a zoom change after the first move; 0: none
        double expected;            // the change of the manual offset
    };
    const Case cases[] = {
        {"30 points at zoom 1", 1, {30}, 0, 0.5},
        {"30 points at zoom 2", 2, {30}, 0, 0.25},
        {"out and back", 1, {30, 12, -20, 0}, 0, 0},
        {"zoomed in half way", 1, {30, 60}, 2, 0.5 + 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scale(60, c.zoomScale);
        const double before = group().manualAudioOffsetSeconds;
        const double engineBefore = engine().syncOffsetSeconds.get();
        const std::size_t steps = controller().undoManager.undoCount();
        const double press = lane().containerOriginX() + 10;
        mouse(QEvent::MouseButtonPress, press, Qt::ControlModifier);
        for (std::size_t i = 0; i < c.moves.size(); ++i) {
            mouse(QEvent::MouseMove, press + c.moves[i], Qt::ControlModifier);
            if (i == 0 && c.zoomAfterFirst > 0) {
                zoom().zoomScale = c.zoomAfterFirst;
                view().timeline().zoomChanged();
            }
        }
        EXPECT_TRUE(view().isDraggingAudio());
        // The engine keeps its offset until the drag ends.
        EXPECT_DOUBLE_EQ(engine().syncOffsetSeconds.get(), engineBefore);
        mouse(QEvent::MouseButtonRelease, press + c.moves.back(), Qt::ControlModifier);
        EXPECT_FALSE(view().isDraggingAudio());
        EXPECT_NEAR(group().manualAudioOffsetSeconds - before, c.expected, 1e-9);
        EXPECT_NEAR(engine().syncOffsetSeconds.get(), testing::storedTotalOffset(group()), 1e-9);
        EXPECT_EQ(controller().undoManager.undoCount(), steps + 1);
        EXPECT_EQ(controller().undoManager.undoActionName(), "Adjust Audio Offset");
        controller().undo();
        EXPECT_NEAR(group().manualAudioOffsetSeconds, before, 1e-12);
        clock_.advance(1);
    }
}

TEST_F(DetailTimelineTest, ADragNearTheEdgeScrollsTheTimelineAndTheAudioWithIt) {
    ASSERT_NO_FATAL_FAILURE(openMatchedClip());
    scale(60, 4);
    const double before = group().manualAudioOffsetSeconds;
    const double scrolledFrom = zoom().scrollOffset;
    const double press = lane().containerOriginX() + 10;
    const double edge = lane().width() - 4;
    mouse(QEvent::MouseButtonPress, press, Qt::ControlModifier);
    mouse(QEvent::MouseMove, edge, Qt::ControlModifier);
    EXPECT_GT(zoom().scrollOffset, scrolledFrom);
    mouse(QEvent::MouseButtonRelease, edge, Qt::ControlModifier);
    const double travelled = (edge - press) + (zoom().scrollOffset - scrolledFrom);
    EXPECT_NEAR(group().manualAudioOffsetSeconds - before, travelled / 240, 1e-9);
}

TEST_F(DetailTimelineTest, TheWheelOverThePictureStepsFrames) {
    ASSERT_NO_FATAL_FAILURE(openMatchedClip());
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    const double frame = testing::probedPictureRate(group().video.url()).frameSeconds();
    engine().seek(2.0);
    ASSERT_TRUE(testing::waitUntil([&] { return playheadNear(2.0); }));
    // A trackpad reports many small deltas: every fourth one of 1.0 makes a frame.
    for (int i = 0; i < 3; ++i) wheel(QPoint(0, 1), QPoint(0, 8));
    EXPECT_TRUE(playheadNear(2.0));
    wheel(QPoint(0, 1), QPoint(0, 8));
    EXPECT_TRUE(testing::waitUntil([&] { return std::abs(engine().playhead.seconds.get() - (2.0 + frame)) < 1e-3; }));
    // A wheel notch scrolls three lines: three frames.
    ASSERT_EQ(QApplication::wheelScrollLines(), 3);
    wheel(QPoint(), QPoint(0, 120));
    EXPECT_TRUE(testing::waitUntil([&] { return std::abs(engine().playhead.seconds.get() - (2.0 + 4 * frame)) < 1e-3; }));
    // With Ctrl the wheel is left to the rest of the window.
    const double now = engine().playhead.seconds.get();
    wheel(QPoint(), QPoint(0, 120), Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(engine().playhead.seconds.get(), now);
}

TEST_F(DetailTimelineTest, ALockedClipRefusesEverySyncEditWithItsReasonAndRecordsNoStep) {
    ASSERT_NO_FATAL_FAILURE(openMatchedClip());
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    scale(60, 1);
    ASSERT_NO_FATAL_FAILURE(group_detail_testing::clickLock(view(), true));
    ASSERT_TRUE(group().isLocked);
    MiniTimelineView& timeline = view().timeline();
    EXPECT_TRUE(timeline.audioLockHatch()->isVisible());
    EXPECT_FALSE(timeline.anchorHint()->isVisible());
    const auto before = group();
    const QString reason = QString::fromUtf8(korvel::ImportController::lockedSyncReason);
    auto refusal = [&] { return group_detail_testing::readShown<QLabel>(&view(), QStringLiteral("Refusal reason")); };
    // Unlocked and locked again, the page says nothing until the next gesture is refused, and
    // the gestures after it add no step.
    std::size_t steps = 0;
    auto relock = [&] {
        ASSERT_NO_FATAL_FAILURE(group_detail_testing::clickLock(view(), false));
        ASSERT_NO_FATAL_FAILURE(group_detail_testing::clickLock(view(), true));
        ASSERT_EQ(refusal(), QString());
        steps = controller().undoManager.undoCount();
    };

    // A Ctrl-drag of the recording.
    const double press = lane().containerOriginX() + 10;
    const int middle = lane().height() / 2;
    ASSERT_NO_FATAL_FAILURE(relock());
    testing::drag(&lane(), QPoint(static_cast<int>(press), middle), QPoint(static_cast<int>(press) + 40, middle), 8,
                  Qt::ControlModifier);
    EXPECT_EQ(refusal(), reason);
    EXPECT_EQ(controller().undoManager.undoCount(), steps);
    EXPECT_FALSE(view().isDraggingAudio());
    // A Ctrl+Alt click that would set the anchor.
    ASSERT_NO_FATAL_FAILURE(relock());
    EXPECT_TRUE(testing::click(&lane(), QPoint(static_cast<int>(press), 10), Qt::LeftButton,
                               Qt::ControlModifier | Qt::AltModifier));
    EXPECT_EQ(refusal(), reason);
    EXPECT_EQ(controller().undoManager.undoCount(), steps);
    // The +1f nudge button.
    ASSERT_NO_FATAL_FAILURE(relock());
    const QList<QToolButton*> nudge = group_detail_testing::shownControls<QToolButton>(&view(), QStringLiteral("Nudge audio +1f"));
    ASSERT_EQ(nudge.size(), 1);
    EXPECT_TRUE(testing::click(nudge.front()));
    EXPECT_EQ(refusal(), reason);
    EXPECT_EQ(controller().undoManager.undoCount(), steps);
    // The wheel over the picture is taken and steps nothing.
    const double at = engine().playhead.seconds.get();
    wheel(QPoint(), QPoint(0, 120));
    EXPECT_DOUBLE_EQ(engine().playhead.seconds.get(), at);

    EXPECT_DOUBLE_EQ(group().manualAudioOffsetSeconds, before.manualAudioOffsetSeconds);
    EXPECT_EQ(group().audioAnchorOffsetInAudioSeconds, before.audioAnchorOffsetInAudioSeconds);
    EXPECT_FALSE(view().isDraggingAudio());
    EXPECT_EQ(controller().undoManager.undoCount(), steps);
}

TEST(MiniTimelineGestureTest, APinchZoomsGentlyAndHidesTheMarksAndHoverAnchorsTheZoom) {
    korvel::TimelineZoomState zoom;
    zoom.clipDuration = 10;
    MiniTimelineView timeline(&zoom);
    timeline.resize(800, timeline.height());
    MiniTimelineView::Content content;
    content.audioFileName = QStringLiteral("T014.WAV");
    content.audioDurationSeconds = 8;
    content.anchorSeconds = 2;
    timeline.setContent(content);
    timeline.show();
    auto pinch = [&](Qt::NativeGestureType type, double value) {
        const QPointF at(400, 50);
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, at, at, timeline.mapToGlobal(at),
                                  value, QPointF());
        QApplication::sendEvent(&timeline, &event);
    };
    EXPECT_TRUE(timeline.anchorMarker()->isVisible());
    pinch(Qt::BeginNativeGesture, 0);
    pinch(Qt::ZoomNativeGesture, 0.5);  // total 1.5: × 1.02
    EXPECT_NEAR(zoom.zoomScale, 1.02, 1e-12);
    EXPECT_TRUE(timeline.isPinching());
    EXPECT_FALSE(timeline.anchorMarker()->isVisible());
    pinch(Qt::ZoomNativeGesture, 0);  // still 1.5: × 1.02 again
    EXPECT_NEAR(zoom.zoomScale, 1.02 * 1.02, 1e-12);
    pinch(Qt::ZoomNativeGesture, 24.5);  // total 26: a factor of 2 is not applied
    EXPECT_NEAR(zoom.zoomScale, 1.02 * 1.02, 1e-12);
    pinch(Qt::EndNativeGesture, 0);
    EXPECT_FALSE(timeline.isPinching());
    EXPECT_TRUE(timeline.anchorMarker()->isVisible());

    // Hovering keeps the pointer's x for the zoom; once the pointer has left, zooms centre on
    // the playhead again.
    QMouseEvent hover(QEvent::MouseMove, QPointF(120, 30), timeline.mapToGlobal(QPointF(120, 30)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(timeline.ruler(), &hover);
    ASSERT_TRUE(zoom.cursorViewportX);
    EXPECT_DOUBLE_EQ(*zoom.cursorViewportX, 120 + timeline.ruler()->x());
    QCursor::setPos(timeline.mapToGlobal(QPoint(-50, -50)));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&timeline, &leave);
    EXPECT_FALSE(zoom.cursorViewportX);
}

TEST(LockBadgeTest, ShowsAHollowCircleUnlockedAndCheckWithPadlockLocked) {
    LockBadge badge;
    EXPECT_EQ(badge.symbols(), QStringList{QStringLiteral("circle")});
    badge.setLocked(true);
    EXPECT_EQ(badge.symbols(), (QStringList{QStringLiteral("checkmark.circle.fill"), QStringLiteral("lock.fill")}));
    EXPECT_DOUBLE_EQ(badge.pointSize(), 13);
    EXPECT_DOUBLE_EQ(LockBadge(true).pointSize(), 11);
}

}  // namespace korvel::app::detail_timeline_testing
