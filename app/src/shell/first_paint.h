#pragma once
// afterFirstPaint runs work in the turn after a window's first paint, once the frame is on
// screen. For the start-up and memory benchmarks: reportFirstPaint prints the milliseconds from
// the start of `main` to the first paint of the main window on standard output
// ("first-paint-ms N"), ScanShownReporter those to the end of the scan the start asked for, once
// its results are painted ("scan-shown-ms N"); then each closes the window.
#include <QElapsedTimer>
#include <QObject>
#include <functional>

class QWidget;

namespace korvel::app {

class AppServices;

// Calls `action` once, in the event loop's turn after the window's first paint; never when the
// window goes before it is painted. Of two calls for one window, the later one's action runs
// first.
void afterFirstPaint(QWidget& window, std::function<void()> action);

void reportFirstPaint(QWidget& window, QElapsedTimer sinceStart);

// Has the memory of the window's first frame mapped in one go when the window is first exposed,
// just before that frame is painted; otherwise its first paint faults in each 4 KiB page of it
// as it reaches it. The frame is made there at the window's size, as the paint would make it.
// Where the kernel cannot map memory ahead (before Linux 5.14) the paint maps it as before.
// Call it once the window is shown (it has its native window), before the event loop runs.
void mapFirstFrameAtOnce(QWidget& window);

// Has the window's first frame painted with at most one helper thread, and the usual number
// after it. Qt's raster painter hands the rows of a large fill (a rounded card, a dashed border)
// to the global thread pool and waits for them; the first frame would otherwise start a thread
// per core and wait for each to be scheduled, on a busy machine longer than the fill takes.
// Nothing else of the application uses that pool. Call it before the window is shown.
void paintFirstFrameWithOneHelper(QWidget& window);

class ScanShownReporter final : public QObject {
  public:
    ScanShownReporter(QWidget& window, AppServices& services, QElapsedTimer sinceStart);

  private:
    QWidget& window_;
    QElapsedTimer sinceStart_;
    bool reported_ = false;
};

}  // namespace korvel::app
