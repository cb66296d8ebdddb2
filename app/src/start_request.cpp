#include "start_request.h"

#include <QDir>
#include <cstdio>
#include <filesystem>

#include "app_services.h"
#include "content_view.h"
#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "main_window.h"

namespace korvel::app {

namespace {

std::optional<std::filesystem::path> folderPath(const QString& folder) {
    if (folder.isEmpty()) return std::nullopt;
    return std::filesystem::path(QDir(folder).absolutePath().toStdString());
}

}  // namespace

void openStartRequest(const StartRequest& request, MainWindow& window, AppServices& services) {
    if (!request.schemeURL.isEmpty()) {
        // The links of the scheme carry sign-in answers, which the metadata sign-in will take.
        std::fprintf(stderr, "korvelsync-app: nothing here handles %s yet\n", qPrintable(request.schemeURL));
    }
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
