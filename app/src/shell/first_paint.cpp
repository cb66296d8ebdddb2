#include "shell/first_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "core/controllers/import_controller.h"
#include "shell/app_services.h"
#include "shell/controller_bridge.h"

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

ScanShownReporter::ScanShownReporter(QWidget& window, AppServices& services, QElapsedTimer sinceStart)
    : window_(window), sinceStart_(sinceStart) {
    korvel::ImportController& controller = services.controller();
    connect(&services.controllerBridge(), &ControllerBridge::changed, this, [this, &controller](const QString& field) {
        if (reported_ || field != QLatin1String("scanState") || *controller.scanState != korvel::ScanState::done) return;
        reported_ = true;
        // After the turn that routes the window to the results; the repaint draws them.
        QTimer::singleShot(0, &window_, [this] {
            window_.repaint();
            std::printf("scan-shown-ms %.1f\n", double(sinceStart_.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
            window_.close();
        });
    });
}

}  // namespace korvel::app
