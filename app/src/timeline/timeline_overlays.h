#pragma once
// Small painted pieces laid over the detail view's picture and timeline: the timecode box,
// the sync-lock hatch and the zoom badge with its fit button. Each draws what it is given and
// takes no clicks, except the badge's button.
#include <QWidget>
#include <optional>

#include "core/timeline/offset_editing.h"
#include "core/timeline/timeline_zoom_state.h"

class QLabel;
class QPushButton;

namespace korvel::app {

// VIDEO, AUDIO and (for a manual shift) NUDGE lines on a dark rounded box.
class TimecodeOverlayView final : public QWidget {
    Q_OBJECT
  public:
    explicit TimecodeOverlayView(QWidget* parent = nullptr);
    void setLines(const korvel::TimecodeOverlay::Lines& lines);
    const korvel::TimecodeOverlay::Lines& lines() const { return lines_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    korvel::TimecodeOverlay::Lines lines_;
};

// Thin green diagonals 8 pt apart over a locked clip's picture or audio.
class LockedOverlay final : public QWidget {
    Q_OBJECT
  public:
    static QColor lockGreen();
    explicit LockedOverlay(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// "125%" and a fit button while the timeline is zoomed in; hidden at zoom 1.
class ZoomBadge final : public QWidget {
    Q_OBJECT
  public:
    explicit ZoomBadge(QWidget* parent = nullptr);
    void setZoomScale(double zoomScale);
    QString text() const;
    QPushButton* fitButton() const { return fit_; }

  signals:
    void fitRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* label_;
    QPushButton* fit_;
};

}  // namespace korvel::app
