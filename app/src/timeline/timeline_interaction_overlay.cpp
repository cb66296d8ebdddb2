#include "timeline/timeline_interaction_overlay.h"

#include <QCursor>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "key_names.h"

namespace korvel::app {

namespace {
using Keys = korvel::Shortcut::ModifierSet;
// How far one auto-scroll tick moves at the very edge; less further in.
constexpr double kAutoScrollPointsPerTick = 14;
constexpr int kAutoScrollIntervalMs = 30;
}  // namespace

TimelineInteractionOverlay::TimelineInteractionOverlay(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Audio lane"));
    setMouseTracking(true);
    autoScroll_.setInterval(kAutoScrollIntervalMs);
    connect(&autoScroll_, &QTimer::timeout, this, &TimelineInteractionOverlay::autoScrollStep);
}

void TimelineInteractionOverlay::setContainer(double originX, double width) {
    originX_ = originX;
    width_ = width;
}

void TimelineInteractionOverlay::setLocked(bool locked) {
    locked_ = locked;
    applyCursor(hitAt(mapFromGlobal(QCursor::pos()).x()), Qt::NoModifier);
}

TimelineInteractionOverlay::Hit TimelineInteractionOverlay::hitAt(double x) const {
    return x >= originX_ && x <= originX_ + width_ ? Hit::containerBody : Hit::empty;
}

TimelineInteractionOverlay::Mode TimelineInteractionOverlay::modeOf(Qt::KeyboardModifiers modifiers) {
    const Keys keys = modifiersOf(modifiers);
    const bool command = keys.contains(Keys::command);
    const bool option = keys.contains(Keys::option);
    if (command && option) return Mode::anchorClick;
    if (command) return Mode::containerDrag;
    // Alt alone is a click that only seeks, never a pan.
    if (option) return Mode::anchorClick;
    return Mode::pan;
}

void TimelineInteractionOverlay::applyCursor(Hit hit, Qt::KeyboardModifiers modifiers) {
    const Keys keys = modifiersOf(modifiers);
    if (locked_ && hit == Hit::containerBody) {
        setCursor(Qt::ForbiddenCursor);
    } else if (keys.contains(Keys::option)) {
        setCursor(Qt::CrossCursor);
    } else if (keys.contains(Keys::command)) {
        setCursor(Qt::SizeHorCursor);
    } else {
        setCursor(hit == Hit::containerBody ? Qt::OpenHandCursor : Qt::ArrowCursor);
    }
}

void TimelineInteractionOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    event->accept();
    const double x = event->position().x();
    // A press beside the block, or on the block of a locked clip, starts nothing.
    if (hitAt(x) == Hit::empty) return;
    if (locked_) {
        emit lockedPress();
        return;
    }
    pressX_ = x;
    lastX_ = x;
    travelled_ = 0;
    didDrag_ = false;
}

void TimelineInteractionOverlay::mouseMoveEvent(QMouseEvent* event) {
    const double x = event->position().x();
    if (!pressX_ || !(event->buttons() & Qt::LeftButton)) {
        applyCursor(hitAt(x), event->modifiers());
        return;
    }
    const double step = x - lastX_;
    lastX_ = x;
    const bool pastThreshold = std::abs(x - *pressX_) >= clickDragThreshold;
    switch (modeOf(event->modifiers())) {
        case Mode::containerDrag:
            travelled_ += step;
            if (!didDrag_ && pastThreshold) {
                didDrag_ = true;
                setCursor(Qt::SizeHorCursor);
            }
            if (!didDrag_) return;
            emit containerDragged(travelled_);
            // Near an edge the timeline scrolls on, and the audio with the pointer.
            if (x < autoScrollEdge || x > width() - autoScrollEdge) {
                autoScrollStep();
                if (!autoScroll_.isActive()) autoScroll_.start();
            } else {
                autoScroll_.stop();
            }
            return;
        case Mode::anchorClick: return;  // stays a click whatever the travel
        case Mode::pan:
            autoScroll_.stop();
            if (!didDrag_ && pastThreshold) {
                didDrag_ = true;
                setCursor(Qt::ClosedHandCursor);
            }
            if (didDrag_ && scrollBy_) scrollBy_(-step);
            return;
    }
}

void TimelineInteractionOverlay::autoScrollStep() {
    if (!pressX_ || !didDrag_ || !scrollBy_) return autoScroll_.stop();
    double depth = 0;
    if (lastX_ < autoScrollEdge) depth = -(autoScrollEdge - std::max(lastX_, 0.0));
    if (lastX_ > width() - autoScrollEdge) depth = autoScrollEdge - std::max(width() - lastX_, 0.0);
    if (depth == 0) return autoScroll_.stop();
    const double moved = scrollBy_(depth / autoScrollEdge * kAutoScrollPointsPerTick);
    if (moved == 0) return autoScroll_.stop();  // at the end of the timeline
    travelled_ += moved;
    emit containerDragged(travelled_);
}

void TimelineInteractionOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    event->accept();
    autoScroll_.stop();
    const double x = event->position().x();
    if (pressX_) {
        if (!didDrag_) {
            const double distance = x - originX_;
            const double fraction = width_ > 1 ? distance / width_ : distance;
            emit waveformClicked(std::max(std::min(fraction, 1.0), 0.0), event->modifiers());
        } else {
            emit containerDragEnded();
        }
    }
    pressX_.reset();
    didDrag_ = false;
    travelled_ = 0;
    applyCursor(hitAt(x), event->modifiers());
}

}  // namespace korvel::app
