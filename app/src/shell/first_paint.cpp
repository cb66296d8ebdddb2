#include "shell/first_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace korvel::app {

FirstPaintReporter::FirstPaintReporter(QWidget& window, QElapsedTimer sinceStart)
    : window_(window), sinceStart_(sinceStart) {
    window_.installEventFilter(this);
}

bool FirstPaintReporter::eventFilter(QObject* watched, QEvent* event) {
    // The window's own paint comes first; the frame is on screen when it returns, so the report
    // waits for the next turn.
    if (!reported_ && (watched == &window_ || watched == window_.window()) && event->type() == QEvent::Paint) {
        reported_ = true;
        QTimer::singleShot(0, &window_, [this] {
            std::printf("first-paint-ms %.1f\n", double(sinceStart_.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
            window_.close();
        });
    }
    return false;
}

}  // namespace korvel::app
