// korvelsync-app: the desktop application. One main window over the one session controller,
// the session store connected when the window is first shown, the update checker three seconds
// after start-up. One application per user: a second start hands its link, project file or
// folders to the running one and ends.

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <thread>
#include <utility>

#include "core/controllers/quitting.h"
#include "core/platform/standard_descriptors.h"
#include "shell/app_services.h"
#include "shell/app_version.h"
#include "shell/close_on_signal.h"
#include "shell/command_line.h"
#include "design_kit/kit.h"
#include "shell/first_paint.h"
#include "shell/main_window.h"
#include "screenshots/screenshot_driver.h"
#include "shell/single_instance.h"
#include "shell/session_bus.h"
#include "shell/start_request.h"
#include "shell/update_checker.h"

int main(int argc, char** argv) {
    // A standard descriptor the start left closed would be taken by the first file opened (a
    // lock, a settings file), and what is printed would be written into it.
    if (!korvel::takeClosedStandardDescriptors()) return 1;
    QElapsedTimer sinceStart;
    sinceStart.start();
    std::jthread sessionBus = korvel::app::connectSessionBusMeanwhile();
    // The font configuration (some fifty files) is read the first time a font is asked for, in
    // the middle of building the window; it is read meanwhile, while the application connects
    // to the display, and is there when the window asks.
    std::thread fontConfiguration([] { FcInit(); });
    QApplication app(argc, argv);
    fontConfiguration.join();
    // --help and --version end the process from the parser, with no thread left running.
    if (sessionBus.joinable()) sessionBus.join();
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
    // Qt's font database (every installed face listed and registered) is filled at the first
    // text measured, after the first symbols are looked up in the icon theme; it is one for all
    // threads and guarded, so it is filled here meanwhile, and a measure that comes sooner waits
    // for it as it would have filled it. The font engines stay with the thread that uses them.
    const std::jthread fontDatabase([] { QFontDatabase::families(); });
    // Screenshot and timing runs stand alone. Every other start takes this user's lock before
    // it builds or loads anything, so exactly one process ever owns the user's sessions; a
    // start that finds the lock taken hands its request over and ends.
    const bool ordinaryRun =
        request.screenshotsFolder.isEmpty() && !request.reportFirstPaint && !request.reportScanShown;
    korvel::app::InstanceServer instanceServer;
    korvel::app::HandOverQueue handOvers(instanceServer);
    if (ordinaryRun) {
        const korvel::app::InstancePlace place = korvel::app::instancePlace();
        // The sessions' lock cannot be had: a start without it would share them with the next.
        if (!place.lockProblem.isEmpty()) {
            std::fprintf(stderr, "korvelsync-app: %s\n", qPrintable(place.lockProblem));
            return 1;
        }
        // Another application runs for this user: the request goes to it, and this start ends.
        const auto handOver = [&]() -> int {
            if (place.serverName.isEmpty()) {
                std::fprintf(stderr,
                             "korvelsync-app: KorvelSync already runs for this user, and with %s this start cannot "
                             "hand anything to it; nothing was opened, and this start ends so that the sessions keep "
                             "one owner\n",
                             qPrintable(place.socketProblem));
                return 1;
            }
            if (korvel::app::handOverToRunningInstance(place.serverName, request)) return 0;
            std::fprintf(stderr,
                         "korvelsync-app: KorvelSync already runs for this user but did not take what this start "
                         "asked for within %d seconds; nothing was opened, and this start ends so that the "
                         "sessions keep one owner\n",
                         korvel::app::kHandOverTimeoutMs / 1000);
            return 1;
        };
        // The lock beside the sessions first: it is what keeps them to one owner.
        if (!place.lockFile.isEmpty() && !instanceServer.takeLock(place.lockFile)) return handOver();
        if (!place.serverName.isEmpty()) {
            // One listens here already: one of this user's applications, whose sessions lie
            // elsewhere; it is the one that runs.
            if (!instanceServer.listen(place.serverName) && !instanceServer.ownsSocketLock()) return handOver();
            if (!instanceServer.isListening())
                std::fprintf(stderr, "korvelsync-app: cannot listen on the single-instance socket %s (%s); a second "
                                     "start will find this one but cannot hand anything to it\n",
                             qPrintable(place.serverName), qPrintable(instanceServer.listenProblem()));
        } else if (place.lockFile.isEmpty()) {
            std::fprintf(stderr, "korvelsync-app: %s, and no data folder of this user's for its lock; a second start "
                                 "will not find this one\n",
                         qPrintable(place.socketProblem));
        } else {
            std::fprintf(stderr, "korvelsync-app: %s; a second start will find this one but cannot hand anything "
                                 "to it\n",
                         qPrintable(place.socketProblem));
        }
    }

    // The menu bar asks the style for a picture when it is made, and reading the first picture
    // loads every image-format plugin (and the libraries they link): they are loaded meanwhile,
    // while the window is built.
    std::thread imageFormats(design_kit::loadImageFormats);
    design_kit::initialize(app);
    korvel::app::AppServices::Options options;
    options.deferStartWrites = true;
    korvel::app::AppServices services(std::move(options));
    services.updateChecker().scheduleStart();

    korvel::app::MainWindow window(services);
    if (ordinaryRun) window.rememberFrame();
    imageFormats.join();
    // A first start's settings and keyboard bindings reach the disk once the window is on
    // screen, or as the run ends if it ends before; a change made meanwhile writes them first.
    korvel::app::afterFirstPaint(window, [&services] { services.finishStartWrites(); });
    korvel::app::paintFirstFrameWithOneHelper(window);
    // Watching from later, the report comes before those writes.
    if (request.reportFirstPaint) korvel::app::reportFirstPaint(window, sinceStart);
    std::unique_ptr<korvel::app::ScanShownReporter> scanShown;
    if (request.reportScanShown)
        scanShown = std::make_unique<korvel::app::ScanShownReporter>(window, services, sinceStart);
    korvel::app::closeWindowOnTerminationSignals(window);
    window.show();
    korvel::app::mapFirstFrameAtOnce(window);
    window.activateWindow();
    // Once the event loop runs, so that an alert about the request is an ordinary window; the
    // hand-overs that arrived meanwhile follow, one per turn.
    QTimer::singleShot(0, &window, [&] { korvel::app::openStartRequest(request, window, services); });
    handOvers.deliverTo(window, services);

    std::unique_ptr<korvel::app::ScreenshotDriver> screenshots;
    if (!request.screenshotsFolder.isEmpty()) {
        screenshots = std::make_unique<korvel::app::ScreenshotDriver>(request.screenshotsFolder, window, services);
        screenshots->start();
    }
    const int status = QApplication::exec();
    services.finishWrites();
    // Everything the user made is written: previews and waveforms still being made in the
    // background stop where they are rather than keep the end waiting.
    korvel::quitting::begin();
    // Work that reads the user's media (a scan above all) may wait on a folder that stopped
    // answering, such as a network share gone away, for as long as it keeps silent. Everything
    // the user made is on disk by now: the run ends without that work rather than wait for it,
    // which would also keep the next start handing over to this one.
    if (!services.backgroundWorkEnds(korvel::app::AppServices::endWaitLimit)) {
        std::fprintf(stderr, "korvelsync-app: ending while a scan or a recording still waits for a folder "
                             "that does not answer\n");
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
