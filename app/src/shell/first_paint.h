#pragma once
// For the start-up and memory benchmarks: FirstPaintReporter prints the milliseconds from the
// start of `main` to the first paint of the main window on standard output ("first-paint-ms N"),
// ScanShownReporter those to the end of the scan the start asked for, once its results are
// painted ("scan-shown-ms N"); then each closes the window.
#include <QElapsedTimer>
#include <QObject>

class QWidget;

namespace korvel::app {

class AppServices;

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

class ScanShownReporter final : public QObject {
  public:
    ScanShownReporter(QWidget& window, AppServices& services, QElapsedTimer sinceStart);

  private:
    QWidget& window_;
    QElapsedTimer sinceStart_;
    bool reported_ = false;
};

}  // namespace korvel::app
