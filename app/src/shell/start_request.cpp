#include "shell/start_request.h"

#include <QDir>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "shell/app_services.h"
#include "shell/content_view.h"
#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "navigator/folder_lockit_badge.h"
#include "shell/main_window.h"
#include "shell/single_instance.h"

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
    // The new session's scan shows, then its clips, whichever page the window was on; folders
    // that cannot be read are named there, as the import screen names them.
    window.contentView()->selectTab(SidebarTab::import);
    // The folders are new work: they must not replace the groups of the session opened last.
    if (request.screenshotsFolder.isEmpty()) {
        controller.startScanInNewSession(folderPath(request.videoFolder), folderPath(request.audioFolder));
        return;
    }
    // The screenshots show the folders, and scan them themselves.
    services.sessionManager().newSession(controller);
    controller.videoFolderURL.set(folderPath(request.videoFolder));
    controller.audioFolderURL.set(folderPath(request.audioFolder));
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

namespace korvel::app {

HandOverQueue::HandOverQueue(InstanceServer& server, QObject* parent) : QObject(parent) {
    connect(&server, &InstanceServer::requestReceived, this, &HandOverQueue::add);
    // A queue that is gone takes nothing.
    server.setHasRoom([queue = QPointer<HandOverQueue>(this)] { return queue && queue->waiting() < kMaxWaiting; });
}

void HandOverQueue::deliverTo(MainWindow& window, AppServices& services) {
    window_ = &window;
    services_ = &services;
    schedule();
}

void HandOverQueue::add(const StartRequest& request) {
    waiting_.push_back(request);
    schedule();
}

void HandOverQueue::schedule() {
    if (scheduled_ || window_ == nullptr || waiting_.empty()) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, &HandOverQueue::openNext);
}

void HandOverQueue::openNext() {
    scheduled_ = false;
    if (waiting_.empty() || window_ == nullptr) return;
    // A project being loaded finishes first; the next request would be turned away meanwhile.
    if (window_->contentView()->isLoadingProject()) {
        scheduled_ = true;
        QTimer::singleShot(kLoadingRetryMs, this, &HandOverQueue::openNext);
        return;
    }
    const StartRequest request = std::move(waiting_.front());
    waiting_.pop_front();
    // Scheduled first: an alert the request shows runs the event loop, and the next request
    // opens inside it, adding to that alert rather than opening one of its own.
    schedule();
    openHandedOverRequest(request, *window_, *services_);
}

}  // namespace korvel::app
