#pragma once
// The marks of a clip's sync on the detail page: the audio anchor's flag on the mini timeline
// and the badge that says whether the sync is locked.
#include <QColor>
#include <QWidget>
#include <optional>

namespace korvel::app {

// A light-blue line at the anchor's time with a flag at its top and a downward foot at its
// lower end. Draws nothing while no anchor is set or the anchor lies outside the view.
class SyncAnchorView final : public QWidget {
    Q_OBJECT
  public:
    static QColor markerColor();
    explicit SyncAnchorView(QWidget* parent = nullptr);
    // The anchor's x in this view's coordinates, and where its line ends (none: the bottom).
    void setAnchor(std::optional<double> x, std::optional<double> bottomY);
    std::optional<double> anchorX() const { return x_; }
    // Whether the marker is drawn: an anchor inside the view's width, both ends included.
    bool showsMarker() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<double> x_;
    std::optional<double> bottomY_;
};

// A filled check circle and a padlock in the lock green for a locked clip, a faint hollow
// circle otherwise.
class LockBadge final : public QWidget {
    Q_OBJECT
  public:
    explicit LockBadge(bool compact = false, QWidget* parent = nullptr);
    void setLocked(bool locked);
    bool isLocked() const { return locked_; }
    // The symbols shown, leading first.
    QStringList symbols() const;
    double pointSize() const { return compact_ ? 11 : 13; }
    QSize sizeHint() const override;
    // As wide as its locked form whatever it shows: locking a clip does not reflow its row.
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool compact_;
    bool locked_ = false;
};

}  // namespace korvel::app
