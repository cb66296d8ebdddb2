#pragma once
// A small spinning activity indicator, for work whose amount is not known yet.
#include <QColor>
#include <QTimer>
#include <QWidget>

namespace korvel::app {

class ActivitySpinner final : public QWidget {
    Q_OBJECT
  public:
    // `diameter` in points; spins while visible.
    explicit ActivitySpinner(int diameter = 16, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QSize sizeHint() const override { return {diameter_, diameter_}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    int diameter_;
    int step_ = 0;
    QColor color_;
    QTimer timer_;
};

}  // namespace korvel::app
