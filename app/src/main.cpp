// korvelsync-app: the desktop application. One main window over the one session controller,
// the session store connected when the window is first shown, the update checker three seconds
// after start-up. One application per user: a second start hands its link or project file to the
// running one and ends.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "shell/app_services.h"
#include "shell/app_version.h"
#include "shell/close_on_signal.h"
#include "shell/command_line.h"
#include "design_kit/kit.h"
#include "shell/first_paint.h"
#include "shell/main_window.h"
#include "screenshots/screenshot_driver.h"
#include "shell/single_instance.h"
#include "shell/start_request.h"
#include "shell/update_checker.h"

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
    // Screenshot and timing runs stand alone; a start with folders runs beside a running one.
    const bool ordinaryRun = request.screenshotsFolder.isEmpty() && !request.reportFirstPaint;
    const bool withFolders = !request.videoFolder.isEmpty() || !request.audioFolder.isEmpty();
    const QString instanceName = korvel::app::instanceServerName();
    if (ordinaryRun && !withFolders && korvel::app::handOverToRunningInstance(instanceName, request)) return 0;

    design_kit::initialize(app);
    korvel::app::AppServices services({});
    services.updateChecker().scheduleStart();

    korvel::app::MainWindow window(services);
    std::unique_ptr<korvel::app::FirstPaintReporter> firstPaint;
    if (request.reportFirstPaint) firstPaint = std::make_unique<korvel::app::FirstPaintReporter>(window, sinceStart);
    korvel::app::closeWindowOnTerminationSignals(window);
    window.show();
    window.activateWindow();
    // Once the event loop runs, so that an alert about the request is an ordinary window.
    QTimer::singleShot(0, &window, [&] { korvel::app::openStartRequest(request, window, services); });

    korvel::app::InstanceServer instanceServer;
    if (ordinaryRun) {
        QObject::connect(&instanceServer, &korvel::app::InstanceServer::requestReceived, &window,
                         [&](const korvel::app::StartRequest& handedOver) {
                             korvel::app::openHandedOverRequest(handedOver, window, services);
                         });
        instanceServer.listen(instanceName);
    }

    std::unique_ptr<korvel::app::ScreenshotDriver> screenshots;
    if (!request.screenshotsFolder.isEmpty()) {
        screenshots = std::make_unique<korvel::app::ScreenshotDriver>(request.screenshotsFolder, window, services);
        screenshots->start();
    }
    const int status = QApplication::exec();
    services.finishWrites();
    return status;
}
