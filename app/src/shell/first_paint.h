#pragma once
// For the start-up benchmark: prints the milliseconds from the start of `main` to the first
// paint of the main window on standard output, then closes the window.
#include <QElapsedTimer>
#include <QObject>

class QWidget;

namespace korvel::app {

class FirstPaintReporter final : public QObject {
  public:
    FirstPaintReporter(QWidget& window, QElapsedTimer sinceStart);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget& window_;
    QElapsedTimer sinceStart_;
    bool reported_ = false;
};

}  // namespace korvel::app
