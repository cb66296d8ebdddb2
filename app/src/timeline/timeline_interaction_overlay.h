#pragma once
// The mouse layer over the mini timeline's audio block. It knows where the recording's block
// lies and turns presses into one of three things, decided by the keys held at each event:
//   Ctrl + drag on the block      slides the audio against the picture (a container drag);
//   Ctrl + Alt + click            sets the audio anchor there (reported as a click);
//   a plain drag                  pans the timeline; a plain click seeks to that moment.
// A press shorter than three points of horizontal travel is a click. The cursor tells which of
// these a press would do. On a locked clip a press on the block moves and pans nothing; it is
// only reported, so the page can say why.
//
// Distances are reported in content points: every event adds the pointer's movement since the
// previous event plus whatever the timeline scrolled meanwhile (the edge auto-scroll), so the
// receiver can convert each piece at the scale in force when it happened.
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

namespace korvel::app {

class TimelineInteractionOverlay final : public QWidget {
    Q_OBJECT
  public:
    enum class Hit { containerBody, empty };
    // Horizontal travel, in points, at which a press becomes a drag.
    static constexpr double clickDragThreshold = 3;
    // Width of the band at each edge where a container drag scrolls the timeline.
    static constexpr double autoScrollEdge = 24;

    explicit TimelineInteractionOverlay(QWidget* parent = nullptr);

    // The recording's block in the overlay's coordinates.
    void setContainer(double originX, double width);
    void setLocked(bool locked);
    // Scrolls the timeline by `points` (positive: the content moves left) and answers how far
    // it really went within the scroll limits.
    void setScroller(std::function<double(double points)> scrollBy) { scrollBy_ = std::move(scrollBy); }

    Hit hitAt(double x) const;
    bool isDragging() const { return didDrag_; }
    double containerOriginX() const { return originX_; }
    double containerWidth() const { return width_; }

  signals:
    // Content points travelled since the press, negative to the left.
    void containerDragged(double points);
    void containerDragEnded();
    // The release point's fraction (0…1) of the block, with the keys held at the release.
    void waveformClicked(double fraction, Qt::KeyboardModifiers modifiers);
    // A press on the block of a locked clip: nothing moves, the page says why.
    void lockedPress();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    enum class Mode { containerDrag, anchorClick, pan };
    static Mode modeOf(Qt::KeyboardModifiers modifiers);
    void applyCursor(Hit hit, Qt::KeyboardModifiers modifiers);
    void autoScrollStep();

    double originX_ = 0;
    double width_ = 0;
    bool locked_ = false;
    std::function<double(double)> scrollBy_;
    // The current press, when it began on the block of an unlocked clip.
    std::optional<double> pressX_;
    double lastX_ = 0;
    double travelled_ = 0;  // content points, container-drag events only
    bool didDrag_ = false;
    QTimer autoScroll_;
};

}  // namespace korvel::app
