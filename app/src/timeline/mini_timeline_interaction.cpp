// The mini timeline's mouse work and the marks laid over its lanes: the audio block's mouse
// layer, the anchor marker and the hint to set one, the lock hatch over the audio, the Alt skim
// over the ruler, clicks on the video lane and the pinch zoom.
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <algorithm>

#include "design_kit/fonts.h"
#include "key_names.h"
#include "timeline/mini_timeline_view.h"
#include "timeline/timeline_interaction_overlay.h"
#include "timeline/timeline_overlays.h"
#include "timeline/timeline_sync_marks.h"

namespace korvel::app {

namespace mini_timeline_interaction_parts {
namespace Rows = korvel::MiniTimelineLayout;
using Keys = korvel::Shortcut::ModifierSet;

// The keys of an anchor click as a person presses them here ("Ctrl+Alt").
QString anchorClickKeys() { return keysHere({Keys::command, Keys::option}); }

// How much of a pinch's total magnification each of its events applies to the zoom.
constexpr double kPinchDamping = 0.04;
// The anchor hint's distance from the bottom of the video lane, and from its sides.
constexpr int kHintBottomInset = 6;
constexpr int kHintSideInset = 6;

QString anchorHintText() { return QStringLiteral("%1 Click on the audio waveform to set the sync anchor").arg(anchorClickKeys()); }
}  // namespace mini_timeline_interaction_parts
using namespace mini_timeline_interaction_parts;

void MiniTimelineView::buildInteraction() {
    interaction_ = new TimelineInteractionOverlay(this);
    interaction_->setScroller([this](double points) { return scrollBy(points); });
    anchorMarker_ = new SyncAnchorView(this);
    anchorHint_ = new QLabel(anchorHintText(), this);
    anchorHint_->setAccessibleName(QStringLiteral("Sync anchor hint"));
    anchorHint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    anchorHint_->setAlignment(Qt::AlignCenter);
    anchorHint_->setFont(design_kit::systemFont(9, QFont::DemiBold));
    QPalette hintPalette = anchorHint_->palette();
    hintPalette.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 0, 0.85f));
    anchorHint_->setPalette(hintPalette);
    skimLine_ = new QWidget(this);
    skimLine_->setAttribute(Qt::WA_TransparentForMouseEvents);
    skimLine_->setAutoFillBackground(true);
    QPalette skimPalette = skimLine_->palette();
    skimPalette.setColor(QPalette::Window, QColor::fromRgbF(1.0f, 0.22f, 0.37f));
    skimLine_->setPalette(skimPalette);
    skimLine_->hide();
    for (QWidget* watched : std::initializer_list<QWidget*>{ruler_, videoLane_, this, interaction_}) {
        watched->setMouseTracking(true);
        watched->installEventFilter(this);
    }
}

double MiniTimelineView::scrollBy(double points) {
    const double before = zoom_->scrollOffset;
    const double limit = std::max(zoom_->contentWidth() - zoom_->viewportWidth, 0.0);
    zoom_->scrollOffset = std::clamp(before + points, 0.0, limit);
    if (zoom_->scrollOffset != before) zoomChanged();
    return zoom_->scrollOffset - before;
}

void MiniTimelineView::placeInteraction() {
    const bool hasAudio = content_.audioFileName.has_value();
    const double pps = zoom_->pixelsPerSecond();
    const QRect block = audioBlock_->geometry();
    const double bodyTop = block.y() + Rows::audioHeaderHeight;
    // Collapsed, the layer covers the whole waveform; expanded, only the band above the
    // channel rows, which take their own presses.
    const double layerHeight = Rows::bestChannelRowHeight + (expanded_ ? 0 : Rows::collapsedAudioHeight);
    interaction_->setVisible(hasAudio);
    interaction_->setGeometry(QRectF(0, bodyTop, width(), layerHeight).toRect());
    const double containerWidth =
        content_.audioDurationSeconds > 0 ? content_.audioDurationSeconds * pps : zoom_->clipDuration * pps;
    interaction_->setContainer(zoom_->viewportX(content_.audioOffsetSeconds), containerWidth);
    interaction_->setLocked(content_.locked);

    anchorMarker_->setGeometry(rect());
    std::optional<double> anchorX;
    if (hasAudio && content_.anchorSeconds) anchorX = zoom_->viewportX(content_.audioOffsetSeconds + *content_.anchorSeconds);
    anchorMarker_->setAnchor(anchorX, bodyTop);
    anchorMarker_->setVisible(hasAudio && !pinching_);

    // The hint stays within the part of the clip's block on screen, under the block's own labels,
    // shortened with an ellipsis where the block is narrower than the hint.
    const QRect lane = videoLane_->geometry().intersected(rect());
    const int hintWidth = std::max(0, lane.width() - 2 * kHintSideInset);
    anchorHint_->setText(anchorHint_->fontMetrics().elidedText(anchorHintText(), Qt::ElideRight, hintWidth));
    const int hintHeight = anchorHint_->sizeHint().height();
    anchorHint_->setGeometry(lane.left() + kHintSideInset, lane.bottom() - kHintBottomInset - hintHeight, hintWidth,
                             hintHeight);
    anchorHint_->setVisible(hasAudio && !content_.anchorSeconds && !content_.locked);
    playheadLayer_->setVisible(!pinching_);

    interaction_->raise();
    anchorHint_->raise();
    anchorMarker_->raise();
    playheadLayer_->raise();
    skimLine_->raise();
    badge_->raise();
}

bool MiniTimelineView::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    // Zooming keeps the hovered instant under the pointer while there is one.
    if (type == QEvent::MouseMove && watched->isWidgetType()) {
        const auto* move = static_cast<QMouseEvent*>(event);
        zoom_->cursorViewportX = static_cast<QWidget*>(watched)->mapTo(this, move->position()).x();
    } else if (type == QEvent::Leave && watched == this && !rect().contains(mapFromGlobal(QCursor::pos()))) {
        zoom_->cursorViewportX.reset();
    }
    if (watched == ruler_ && (type == QEvent::MouseMove || type == QEvent::Leave)) {
        const auto* move = type == QEvent::MouseMove ? static_cast<QMouseEvent*>(event) : nullptr;
        if (move && modifiersOf(move->modifiers()).contains(Keys::option) && ruler_->width() > 0) {
            const double t = ruler_->seekTime(move->position().x());
            skimming_ = true;
            skimLine_->setGeometry(QRectF(zoom_->viewportX(t) - 0.75, ruler_->y(), 1.5, ruler_->height()).toRect());
            skimLine_->show();
            emit skimmed(t);
        } else if (skimming_) {
            skimming_ = false;
            skimLine_->hide();
            emit skimEnded();
        }
        return false;
    }
    if (watched == videoLane_ && type == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton || videoLane_->width() <= 0) return false;
        emit videoLaneClicked(std::clamp(press->position().x() / videoLane_->width(), 0.0, 1.0));
        return true;
    }
    if (type == QEvent::NativeGesture) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
            case Qt::BeginNativeGesture: pinchMagnification_ = 1; return false;
            case Qt::ZoomNativeGesture: {
                // Each event applies a gentle factor from the gesture's total magnification.
                pinching_ = true;
                pinchMagnification_ += gesture->value();
                const double factor = 1 + (pinchMagnification_ - 1) * kPinchDamping;
                if (factor > 0.5 && factor < 2) {
                    const QPoint at = mapFromGlobal(gesture->globalPosition().toPoint());
                    zoom_->cursorViewportX = at.x();
                    zoom_->applyZoom(factor);
                }
                zoomChanged();
                return true;
            }
            case Qt::EndNativeGesture:
                pinching_ = false;
                pinchMagnification_ = 1;
                zoomChanged();
                return false;
            default: return false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvel::app
