// The detail page's mini timeline and its gestures: the timeline is fed from the controller's
// current copy of the group, follows the player's playhead, and hands every sync edit it
// makes to the controller as an undo step. The scroll wheel over the picture steps frames.
#include "detail/group_detail_timeline.h"
#include "timeline/timeline_lane_content.h"
#include "detail/detail_transport.h"
#include <QPushButton>

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/controllers/import_controller.h"
#include "core/platform/user_defaults.h"
#include "core/timeline/track_entries.h"
#include "detail/group_detail_view.h"
#include "key_names.h"
#include "timeline/mini_timeline_view.h"
#include "playback/player_page.h"
#include "timeline/timeline_interaction_overlay.h"
#include "timeline/timeline_overlays.h"
#include "timeline/timeline_sync_marks.h"

namespace korvel::app {

namespace detail_timeline_parts {
using Keys = korvel::Shortcut::ModifierSet;

// A wheel notch reports 120; it counts as the lines one notch scrolls on this desktop.
double notchLines(int angleDelta) { return angleDelta / 120.0 * QApplication::wheelScrollLines(); }

// While playing, the timeline scrolls once the playhead has moved this share of the visible
// seconds past the last scroll, and puts the playhead this far in from the left edge.
constexpr double kFollowShare = 0.8;
constexpr double kFollowLead = 0.2;
}  // namespace detail_timeline_parts
using namespace detail_timeline_parts;

// ---- Scroll-wheel frame steps over the picture ----

PictureScrollStepper::PictureScrollStepper(QWidget* picture, std::function<void(int64_t)> step,
                                           std::function<bool()> locked)
    : picture_(picture), step_(std::move(step)), locked_(std::move(locked)) {
    qApp->installEventFilter(this);
}

PictureScrollStepper::~PictureScrollStepper() { qApp->removeEventFilter(this); }

bool PictureScrollStepper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel || !watched->isWidgetType()) return false;
    auto* target = static_cast<QWidget*>(watched);
    if (target != picture_ && !picture_->isAncestorOf(target)) return false;
    if (!picture_->isVisible() || picture_->width() <= 0 || !picture_->window()->isActiveWindow() ||
        QApplication::activeModalWidget() != nullptr) {
        return false;
    }
    const auto& wheel = static_cast<const QWheelEvent&>(*event);
    if (modifiersOf(wheel.modifiers()).contains(Keys::command)) return false;
    const bool precise = !wheel.pixelDelta().isNull();
    const double delta = precise ? wheel.pixelDelta().y() : notchLines(wheel.angleDelta().y());
    const int64_t frames = accumulator_.frames(delta, precise);
    if (frames != 0 && !locked_()) step_(frames);
    return true;
}

// ---- The page's timeline ----

GroupDetailView::~GroupDetailView() = default;

MiniTimelineView& GroupDetailView::timeline() const { return *timeline_->view; }
korvel::TimelineZoomState& GroupDetailView::timelineZoom() const { return timeline_->zoom; }
QWidget* GroupDetailView::pictureLockOverlay() const { return timeline_->pictureLock; }
bool GroupDetailView::isDraggingAudio() const { return timeline_ && timeline_->drag.isDragging(); }

void GroupDetailView::buildTimeline(QVBoxLayout* layout) {
    timeline_ = std::make_unique<DetailTimelineState>();
    timeline_->peaksCache = std::make_unique<korvel::WaveformPeaksCache>(korvel::WaveformPeaksCache::defaultFolder());
    auto* view = new MiniTimelineView(&timeline_->zoom, this);
    timeline_->view = view;
    layout->addWidget(view);

    // The hatch of a locked clip lies over the whole picture and lets clicks through.
    auto* fill = new QGridLayout(player_->picture());
    fill->setContentsMargins(0, 0, 0, 0);
    timeline_->pictureLock = new LockedOverlay(player_->picture());
    fill->addWidget(timeline_->pictureLock, 0, 0);
    timeline_->pictureLock->hide();
    // The badge stands beside the lock button.
    QPushButton* lock = transport_->lockButton();
    timeline_->lockBadge = new LockBadge(false, lock->parentWidget());
    if (auto* row = qobject_cast<QBoxLayout*>(lock->parentWidget()->layout()))
        row->insertWidget(row->indexOf(lock), timeline_->lockBadge);
    timeline_->scrollStepper = std::make_unique<PictureScrollStepper>(
        player_->picture(), [this](int64_t frames) { step(frames); },
        [this] {
            const auto group = currentGroup();
            return group && group->isLocked;
        });

    connect(view, &MiniTimelineView::seekRequested, this, &GroupDetailView::seekByUser);
    connect(view, &MiniTimelineView::zoomScaleChanged, this, [this](double scale) { transport_->setZoomScale(scale); });
    connect(view, &MiniTimelineView::skimmed, this, [this](double t) { handleSkim(t); });
    connect(view, &MiniTimelineView::skimEnded, this, [this] { handleSkim(std::nullopt); });
    connect(view, &MiniTimelineView::videoLaneClicked, this, [this](double fraction) {
        const auto group = currentGroup();
        const double duration = group ? group->video.durationSeconds.value_or(0) : 0;
        if (!(duration > 0)) return;
        seekByUser(std::clamp(duration * fraction, 0.0, duration));
    });
    connectLaneRequests(*view, controller_, [this] { return groupID_; });
    TimelineInteractionOverlay* mouse = view->interaction();
    connect(mouse, &TimelineInteractionOverlay::containerDragged, this, &GroupDetailView::handleContainerDrag);
    connect(mouse, &TimelineInteractionOverlay::containerDragEnded, this, &GroupDetailView::handleDragEnded);
    connect(mouse, &TimelineInteractionOverlay::lockedPress, this, [this] {
        if (const auto group = currentGroup()) showOutcome(controller_.syncEditRefusal(group->id), std::nullopt);
    });
    connect(mouse, &TimelineInteractionOverlay::waveformClicked, this,
            [this](double fraction, Qt::KeyboardModifiers modifiers) {
                const auto group = currentGroup();
                const auto recording = group ? group->primaryAudio() : std::nullopt;
                if (!recording || !recording->durationSeconds) return;
                handleWaveformClick(*recording->durationSeconds * fraction, modifiers);
            });
    subscriptions_.push_back(
        player_->engine().playhead.objectDidChange().subscribe([this](std::string_view) { followPlayhead(); }));
    subscriptions_.push_back(player_->engine().transport.objectDidChange().subscribe([this](std::string_view) {
        // A run of playback scrolls from where it started.
        const bool playing = player_->engine().transport.isPlaying.get();
        if (playing && !timeline_->wasPlaying) timeline_->lastAutoScrollSeconds = player_->engine().playhead.seconds.get();
        timeline_->wasPlaying = playing;
    }));
}

void GroupDetailView::refreshTimeline(const korvel::SyncGroup& group) {
    DetailTimelineState& state = *timeline_;
    auto& engine = player_->engine();
    const auto recording = group.primaryAudio();
    const double total = korvel::OffsetEditing::totalOffset(group);
    const double engineDuration = engine.playhead.clipDuration.get();
    state.zoom.clipDuration = engineDuration > 0 ? engineDuration : group.video.durationSeconds.value_or(0);
    const double audioDuration = recording ? recording->durationSeconds.value_or(0) : 0;
    const bool anotherGroup = state.paddedFor != group.id;
    if (anotherGroup || state.paddedClipDuration != state.zoom.clipDuration) {
        state.paddedFor = group.id;
        state.paddedClipDuration = state.zoom.clipDuration;
        const auto padding = korvel::TimelinePadding::forRecording(audioDuration, total, state.zoom.clipDuration);
        state.zoom.preRollSeconds = padding.preRollSeconds;
        state.zoom.postRollSeconds = padding.postRollSeconds;
    }

    // The peaks are read or computed on a worker, once per recording. A recording that could
    // not be read (its file gone at the time) is asked for again whenever a clip is shown anew,
    // so that a file put back draws its waveform.
    const std::optional<std::filesystem::path> path =
        recording ? std::optional(recording->url()) : std::optional<std::filesystem::path>();
    if (path != state.peaksRecording || (anotherGroup && path && !state.peaks)) {
        state.peaksRecording = path;
        state.peaks.reset();
        if (path) {
            QPointer<GroupDetailView> alive(this);
            state.peaksCache->request(controller_.executor(), *path,
                                      [alive, path](korvel::WaveformPeaksCache::Peaks peaks) {
                                          if (!alive || alive->timeline_->peaksRecording != path) return;
                                          alive->timeline_->peaks = std::move(peaks);
                                          if (const auto shown = alive->currentGroup()) alive->refreshTimeline(*shown);
                                      });
        }
    }

    MiniTimelineView::Content content;
    content.videoFileName = QString::fromStdString(group.video.filename());
    content.displayName = clipNameText();
    if (recording) {
        content.audioFileName = QString::fromStdString(recording->filename());
        content.channelCount = static_cast<int>(recording->channelCount.value_or(0));
        content.audioDurationSeconds = audioDuration;
    }
    content.audioOffsetSeconds = total;
    content.peaks = state.peaks;
    content.locked = group.isLocked;
    // Developer mode, the routing, the channel rows and the further recordings.
    fillLaneContent(content, group, controller_.smartAudio, defaults_);
    content.anchorSeconds = group.audioAnchorOffsetInAudioSeconds;
    state.view->setContent(std::move(content));
    state.view->setPlayhead(engine.playhead.seconds.get(), engine.playhead.frameRate);
    // Another clip keeps the zoom but not the place scrolled to: its playhead is brought into
    // view, as playback brings it, rather than left off screen where the last clip's was.
    if (anotherGroup) {
        const double pps = state.zoom.pixelsPerSecond();
        const double x = state.zoom.viewportX(engine.playhead.seconds.get());
        if (pps > 0 && state.zoom.viewportWidth > 0 && (x < 0 || x > state.zoom.viewportWidth)) {
            const double target = (state.zoom.preRollSeconds + engine.playhead.seconds.get()) * pps -
                                  kFollowLead * state.zoom.viewportWidth;
            state.view->scrollBy(target - state.zoom.scrollOffset);
        }
    }
    state.pictureLock->setVisible(group.isLocked);
    state.lockBadge->setLocked(group.isLocked);
    if (group.isLocked) refreshOverlay();  // the timecode box stays over the hatch
}

void GroupDetailView::followPlayhead() {
    DetailTimelineState& state = *timeline_;
    auto& engine = player_->engine();
    const double seconds = engine.playhead.seconds.get();
    if (engine.playhead.clipDuration.get() > 0 && engine.playhead.clipDuration.get() != state.zoom.clipDuration) {
        if (const auto group = currentGroup()) refreshTimeline(*group);
    }
    state.view->setPlayhead(seconds, engine.playhead.frameRate);
    if (!engine.transport.isPlaying.get()) return;
    const double pps = state.zoom.pixelsPerSecond();
    if (!(pps > 0) || !(state.zoom.viewportWidth > 0)) return;
    const double visible = state.zoom.viewportWidth / pps;
    if (seconds - state.lastAutoScrollSeconds <= kFollowShare * visible) return;
    state.lastAutoScrollSeconds = seconds;
    const double target = (state.zoom.preRollSeconds + seconds) * pps - kFollowLead * state.zoom.viewportWidth;
    state.view->scrollBy(target - state.zoom.scrollOffset);
}

void GroupDetailView::seekByUser(double seconds) {
    auto& engine = player_->engine();
    engine.pause(true);
    engine.userHasMovedPlayhead = true;
    engine.seek(seconds);
}

void GroupDetailView::handleWaveformClick(double audioSeconds, Qt::KeyboardModifiers modifiers) {
    const auto group = currentGroup();
    if (!group) return;
    if (modifiersOf(modifiers).contains(Keys::command | Keys::option)) {
        const auto outcome = controller_.setAudioAnchorAt(group->id, audioSeconds);
        showOutcome(outcome.refusal, outcome.playheadSeconds);
        return;
    }
    const auto recording = group->primaryAudio();
    if (!recording || !recording->durationSeconds || !std::isfinite(audioSeconds)) return;
    const double inRecording = std::clamp(audioSeconds, 0.0, std::max(*recording->durationSeconds, 0.0));
    seekByUser(inRecording + korvel::OffsetEditing::totalOffset(*group));
}

void GroupDetailView::handleContainerDrag(double points) {
    const auto group = currentGroup();
    if (!group) return;
    if (auto reason = controller_.syncEditRefusal(group->id)) {
        showOutcome(reason, std::nullopt);
        return;
    }
    // Each event's travel is converted at the scale it was made at.
    const auto delta = timeline_->drag.update(points, timeline_->zoom.pixelsPerSecond());
    if (delta) {
        const auto outcome = controller_.dragAudioOffset(group->id, *delta);
        if (outcome.refusal) return showOutcome(outcome.refusal, std::nullopt);
    }
    // The picture waits on the frame where the anchor now falls.
    const auto moved = currentGroup();
    if (!moved || !moved->audioAnchorOffsetInAudioSeconds) return;
    seekByUser(korvel::OffsetEditing::anchorPictureSeconds(*moved->audioAnchorOffsetInAudioSeconds,
                                                           korvel::OffsetEditing::totalOffset(*moved),
                                                           player_->engine().playhead.clipDuration.get()));
}

void GroupDetailView::handleDragEnded() {
    timeline_->drag.end();
    if (const auto group = currentGroup())
        player_->engine().setSyncOffset(korvel::OffsetEditing::totalOffset(*group));
}

void GroupDetailView::handleSkim(std::optional<double> clipSeconds) {
    auto& engine = player_->engine();
    std::optional<double>& saved = timeline_->savedPlayheadBeforeSkim;
    if (clipSeconds) {
        if (!saved) {
            saved = engine.playhead.seconds.get();
            engine.pause(true);
            engine.isSkimming = true;
        }
        engine.seek(*clipSeconds);
        return;
    }
    if (!saved) return;
    engine.isSkimming = false;
    engine.seek(*saved);
    saved.reset();
}

bool GroupDetailView::handleTimelineKey(korvel::ShortcutAction action) {
    using A = korvel::ShortcutAction;
    korvel::TimelineZoomState& zoom = timeline_->zoom;
    switch (action) {
        case A::zoomIn: zoom.applyZoom(korvel::TimelineZoomState::zoomInStep); break;
        case A::zoomOut: zoom.applyZoom(korvel::TimelineZoomState::zoomOutStep); break;
        case A::zoomFit: zoom.zoomFit(); break;
        case A::toggleAudioExpand: timeline_->view->setExpanded(!timeline_->view->isExpanded()); return true;
        default: return false;
    }
    timeline_->view->zoomChanged();
    transport_->setZoomScale(timeline_->zoom.zoomScale);
    return true;
}

}  // namespace korvel::app
