#include "shell/start_request.h"

#include <QDir>
#include <cstdio>
#include <filesystem>

#include "shell/app_services.h"
#include "shell/content_view.h"
#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "navigator/folder_lockit_badge.h"
#include "shell/main_window.h"

namespace korvel::app {

namespace {

std::optional<std::filesystem::path> folderPath(const QString& folder) {
    if (folder.isEmpty()) return std::nullopt;
    return std::filesystem::path(QDir(folder).absolutePath().toStdString());
}

}  // namespace

void openStartRequest(const StartRequest& request, MainWindow& window, AppServices& services) {
    // A link of the callback scheme is the answer to a sign-in started in the settings. The
    // link carries the authorization code, so it is not printed.
    if (!request.schemeURL.isEmpty() && !services.lockitAccount().deliverCallback(request.schemeURL.toStdString()))
        std::fprintf(stderr, "korvelsync-app: a sign-in link arrived while no sign-in was waiting\n");
    if (!request.projectFile.isEmpty()) {
        window.contentView()->openProject(request.projectFile);
        return;
    }
    if (request.videoFolder.isEmpty() && request.audioFolder.isEmpty()) return;
    korvel::ImportController& controller = services.controller();
    // The folders are new work: they must not replace the groups of the session opened last.
    services.sessionManager().newSession(controller);
    controller.videoFolderURL.set(folderPath(request.videoFolder));
    controller.audioFolderURL.set(folderPath(request.audioFolder));
    if (request.screenshotsFolder.isEmpty()) controller.startScan();
}

}  // namespace korvel::app

namespace korvel::app {

void openHandedOverRequest(const StartRequest& request, MainWindow& window, AppServices& services) {
    if (window.isMinimized()) window.showNormal();
    window.raise();
    window.activateWindow();
    openStartRequest(request, window, services);
}

}  // namespace korvel::app
