#include "screenshots/screenshot_driver.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "shell/about_window.h"
#include "shell/app_services.h"
#include "shell/controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "design_kit/gallery.h"
#include "screenshots/inspector_screenshot.h"
#include "screenshots/timeline_screenshots.h"
#include "shell/main_window.h"
#include "screenshots/results_screenshots.h"
#include "screenshots/screenshot_shell_pages.h"
#include "screenshots/screenshot_navigator_steps.h"
#include "screenshots/detail_timeline_screenshots.h"
#include "screenshots/screenshot_group_list.h"
#include "screenshots/screenshot_settings.h"
#include "screenshots/playback_screenshots.h"
#include "screenshots/detail_screenshots.h"
#include "screenshots/fullscreen_screenshot.h"

namespace korvel::app {

ScreenshotDriver::ScreenshotDriver(QString folder, MainWindow& window, AppServices& services)
    : folder_(std::move(folder)), window_(window), services_(services) {
    QDir().mkpath(folder_);
}

void ScreenshotDriver::save(QWidget& widget, const char* name) {
    // Lay out whatever changed in this turn before painting it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QString file = QDir(folder_).filePath(QString::fromLatin1(name));
    if (!widget.grab().save(file)) std::fprintf(stderr, "korvelsync-app: cannot write %s\n", qPrintable(file));
}

void ScreenshotDriver::start() {
    // The pointer waits in the screen's far corner, off the window,, so that no control shows its hover or tooltip.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) QCursor::setPos(screen->geometry().bottomRight());
    QTimer::singleShot(300, this, [this] {
        save(window_, "import.png");
        connect(&services_.controllerBridge(), &ControllerBridge::changed, this, &ScreenshotDriver::controllerChanged);
        services_.controller().startScan();
    });
}

void ScreenshotDriver::controllerChanged(const QString& field) {
    korvel::ImportController& controller = services_.controller();
    // The bar part-way: after the first file is read and before the last.
    if (field == QLatin1String("progress") && !grabbedProgress_ && controller.progress->total >= 2 &&
        controller.progress->current >= 1 && controller.progress->current < controller.progress->total) {
        grabbedProgress_ = true;
        save(window_, "scan-progress.png");
    }
    if (field == QLatin1String("scanState") && *controller.scanState == korvel::ScanState::done && !finished_) {
        finished_ = true;
        QTimer::singleShot(300, this, &ScreenshotDriver::finish);
    }
}

void ScreenshotDriver::finish() {
    save(window_, "results.png");
    const auto shoot = [this](QWidget& widget, const char* name) { save(widget, name); };
    // Each step takes its pictures and then calls the next; they run in this order.
    std::vector<std::function<void(std::function<void()>)>> steps = {
        [this, shoot](std::function<void()> next) { takeResultsScreenshots(window_, services_, shoot, std::move(next)); },
        [this, shoot](std::function<void()> next) { takePlaybackScreenshots(window_, services_.controller(), shoot, std::move(next)); },
        [this, shoot](std::function<void()> next) { takeDetailScreenshots(window_, services_, shoot, std::move(next)); },
        [this, shoot](std::function<void()> next) { takeFullscreenScreenshot(window_, services_, shoot, std::move(next)); },
        [this, shoot](std::function<void()> next) { takeDetailTimelineScreenshots(window_, services_, shoot, std::move(next)); },
    };
    runSteps(std::make_shared<decltype(steps)>(std::move(steps)), 0);
}

void ScreenshotDriver::runSteps(std::shared_ptr<std::vector<std::function<void(std::function<void()>)>>> steps,
                                std::size_t index) {
    if (index >= steps->size()) {
        showAboutAndGallery();
        return;
    }
    (*steps)[index]([this, steps, index] { runSteps(steps, index + 1); });
}

void ScreenshotDriver::showAboutAndGallery() {
    captureSidebarAndNamingEditor(folder_, window_, services_);
    window_.showAbout();
    QTimer::singleShot(300, this, [this] {
        if (AboutWindow* about = AboutWindow::shared()) {
            save(*about, "about.png");
            about->close();
        }
        std::unique_ptr<QWidget> gallery = design_kit::makeGalleryWindow();
        // The window's size, unless the gallery needs more room to show its components unsqueezed.
        gallery->resize(MainWindow::defaultSize.expandedTo(gallery->sizeHint()));
        gallery->show();
        QTimer::singleShot(300, this, [this, gallery = std::shared_ptr<QWidget>(std::move(gallery))] {
            save(*gallery, "kit-gallery.png");
            gallery->close();
            saveInspectorScreenshot(folder_, services_);
            saveTimelineScreenshots(folder_, services_);
            captureShellPages(window_, services_, [this](QWidget& widget, const char* name) { save(widget, name); }, [this] {
                shootGroupListPages(
                    window_, [this](const QPixmap& shot, const char* name) { shot.save(QDir(folder_).filePath(QString::fromLatin1(name))); },
                    [this] {
                        captureSettingsAndExport(
                            window_, services_, [this](QWidget& widget, const char* name) { save(widget, name); },
                            [this] { window_.close(); });
                    });
            });
        });
    });
}

}  // namespace korvel::app
