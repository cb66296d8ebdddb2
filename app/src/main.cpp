// korvelsync-app: the desktop application. One main window over the one session controller,
// the session store connected when the window is first shown, the update checker three seconds
// after start-up.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app_services.h"
#include "app_version.h"
#include "close_on_signal.h"
#include "command_line.h"
#include "design_kit/kit.h"
#include "first_paint.h"
#include "main_window.h"
#include "screenshot_driver.h"
#include "start_request.h"
#include "update_checker.h"

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KorvelSync"));
    QApplication::setApplicationDisplayName(QStringLiteral("KorvelSync"));
    QApplication::setOrganizationName(QStringLiteral("Korvel Plintar"));
    QApplication::setApplicationVersion(QStringLiteral(KORVEL_APP_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("korvelsync-app"));

    const korvel::app::StartRequest request = korvel::app::parseStartRequest(QApplication::arguments());
    if (!request.error.isEmpty()) {
        std::fprintf(stderr, "korvelsync-app: %s\n", qPrintable(request.error));
        return 2;
    }

    design_kit::initialize(app);
    korvel::app::AppServices services({});
    services.updateChecker().scheduleStart();

    korvel::app::MainWindow window(services);
    std::unique_ptr<korvel::app::FirstPaintReporter> firstPaint;
    if (request.reportFirstPaint) firstPaint = std::make_unique<korvel::app::FirstPaintReporter>(window, sinceStart);
    korvel::app::closeWindowOnTerminationSignals(window);
    window.show();
    window.activateWindow();
    korvel::app::openStartRequest(request, window, services);

    std::unique_ptr<korvel::app::ScreenshotDriver> screenshots;
    if (!request.screenshotsFolder.isEmpty()) {
        screenshots = std::make_unique<korvel::app::ScreenshotDriver>(request.screenshotsFolder, window, services);
        screenshots->start();
    }
    const int status = QApplication::exec();
    services.finishWrites();
    return status;
}
