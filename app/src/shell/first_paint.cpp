#include "shell/first_paint.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdint>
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

// Linux 5.14 and later; older kernels refuse it, and the memory is mapped as it is first written.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

void mapForWriting(const void* start, std::size_t length) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(start) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(start) + length;
    // Only maps; nothing in the pages changes, the neighbours' parts of the first and last
    // included.
    madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

// Waits for the first exposure of the window's native window.
class FirstFrameMapper final : public QObject {
  public:
    FirstFrameMapper(QWidget& window, QWindow& native) : QObject(&window), window_(window), native_(native) {
        native_.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &native_ && event->type() == QEvent::Expose && native_.isExposed()) {
            native_.removeEventFilter(this);
            mapFrame();
            deleteLater();
        }
        return false;
    }

  private:
    void mapFrame() {
        QBackingStore* store = window_.backingStore();
        if (store == nullptr) return;
        // The paint that follows makes the frame at the window's size when it has another; made
        // now, the paint finds it ready.
        if (store->size() != window_.size()) store->resize(window_.size());
        const QPaintDevice* device = store->paintDevice();
        if (device == nullptr || device->devType() != QInternal::Image) return;
        const auto* frame = static_cast<const QImage*>(device);
        if (frame->sizeInBytes() > 0) mapForWriting(frame->constBits(), static_cast<std::size_t>(frame->sizeInBytes()));
    }

    QWidget& window_;
    QWindow& native_;
};

}  // namespace

void mapFirstFrameAtOnce(QWidget& window) {
    if (QWindow* native = window.windowHandle()) new FirstFrameMapper(window, *native);
}

void afterFirstPaint(QWidget& window, std::function<void()> action) {
    new FirstPaintWatch(window, std::move(action));
}

void paintFirstFrameWithOneHelper(QWidget& window) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int usual = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    afterFirstPaint(window, [pool, usual] { pool->setMaxThreadCount(usual); });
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
