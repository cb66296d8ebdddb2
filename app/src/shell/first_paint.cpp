#include "shell/first_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "core/controllers/import_controller.h"
#include "shell/app_services.h"
#include "shell/controller_bridge.h"

namespace korvel::app {

namespace {

// Watches the window's events until its first paint; a child of the window, so it goes with it.
class FirstPaintWatch final : public QObject {
  public:
    FirstPaintWatch(QWidget& window, std::function<void()> action)
        : QObject(&window), window_(window), action_(std::move(action)) {
        window_.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window's own paint comes first; the frame is on screen when it returns, so the
        // action waits for the next turn.
        if (watched == &window_ && event->type() == QEvent::Paint) {
            window_.removeEventFilter(this);
            QTimer::singleShot(0, &window_, std::move(action_));
            deleteLater();
        }
        return false;
    }

  private:
    QWidget& window_;
    std::function<void()> action_;
};

}  // namespace

void afterFirstPaint(QWidget& window, std::function<void()> action) {
    new FirstPaintWatch(window, std::move(action));
}

void reportFirstPaint(QWidget& window, QElapsedTimer sinceStart) {
    afterFirstPaint(window, [&window, sinceStart] {
        std::printf("first-paint-ms %.1f\n", double(sinceStart.nsecsElapsed()) / 1e6);
        std::fflush(stdout);
        window.close();
    });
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
