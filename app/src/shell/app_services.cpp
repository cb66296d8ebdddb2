#include "shell/app_services.h"

#include "core/controllers/quitting.h"

#include <QGuiApplication>
#include <cerrno>
#include <chrono>
#include <nlohmann/json.hpp>

#include "shell/controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "core/platform/json_file.h"
#include "core/platform/user_defaults.h"
#include "core/services/probe/probe_cache.h"
#include "core/shortcuts/binding_store.h"
#include "core/utilities/app_storage_helper.h"
#include "navigator/folder_lockit_badge.h"
#include "shell/update_checker.h"

namespace korvel::app {

namespace {

// Whether a write failed for want of room: the disk or the user's quota is full, or the file
// would be larger than this process may make.
bool outOfRoom(int systemError) { return systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG; }

// What the user can do about a save that failed for `systemError` (errno, 0 when unknown): the
// system's cause is named in the message already, and the advice follows it.
QString saveAdvice(int systemError) {
    if (outOfRoom(systemError))
        return QStringLiteral("Free some space on that disk, or check that the folder's permissions let you write to it.");
    if (systemError == EACCES || systemError == EPERM || systemError == EROFS)
        return QStringLiteral("Check that the folder's permissions let you write to it.");
    if (systemError == ENOENT || systemError == ENOTDIR)
        return QStringLiteral("Check that the folder is still there (on a disk that is still connected): it was "
                              "moved or removed while KorvelSync wrote to it.");
    return QStringLiteral("Check that the folder is still there and that you may write to it.");
}

}  // namespace

AppServices::AppServices(Options options)
    : defaults_(options.defaults != nullptr ? *options.defaults : korvel::UserDefaults::standard()),
      sessionsDirectory_(std::move(options.sessionsDirectory)),
      clock_(options.clock),
      deferStartWrites_(options.deferStartWrites),
      updateChecker_(std::make_unique<UpdateChecker>(defaults_)) {
    registerDefaults(defaults_);
    // A run of the services begins: its background work goes on until the run ends.
    korvel::quitting::reset();
    autosaveTimer_.setInterval(
        std::chrono::duration_cast<std::chrono::milliseconds>(korvel::SessionManager::autosaveInterval));
    connect(&autosaveTimer_, &QTimer::timeout, this, [this] {
        if (sessionManager_) sessionManager_->autosaveTimerFired();
    });
    // A setting that cannot be written stays in effect in memory; the user hears of it once,
    // on the interface thread, whichever thread set it.
    defaults_.setWriteResultHandler([this](const std::optional<std::string>& failure) {
        QMetaObject::invokeMethod(this, [this, failure] { settingsWritten(failure); }, Qt::QueuedConnection);
    });
}

AppServices::~AppServices() {
    // Waits for a write result being told on another thread: none reaches this object after.
    defaults_.setWriteResultHandler({});
    autosaveTimer_.stop();
    // Ends a sign-in that waits for the browser before the executor waits for its work.
    lockitAccount_.reset();
    finishStartWrites();
    if (sessionManager_) {
        // A save the store posted for the last change may not have run yet: the open session
        // is saved as it is now before the store lets go of the controller.
        finishWrites();
        sessionManager_->disconnect();
        sessionManager_->waitForPendingWrites();
        saveResults_.cancel();
        sessionManager_.reset();
    }
    bridge_.reset();
    controller_.reset();
    executor_.waitForBackgroundWork();
    probeCache_.reset();
}

void AppServices::registerDefaults(korvel::UserDefaults& defaults) {
    defaults.registerDefaults({{"playback.applySmartAudio", true},
                               {"export.wrapMOSInSyncClip", true},
                               {"offspeed.autoKeyword", true},
                               {"export.generateRawMediaEvent", true}});
}

korvel::ImportController& AppServices::controller() {
    if (!controller_) {
        probeCache_ = std::make_unique<korvel::ProbeCache>(korvel::AppStorageHelper::probeCacheDirectory() /
                                                           korvel::ProbeCache::fileName);
        controller_ = std::make_unique<korvel::ImportController>(
            executor_, korvel::ImportControllerEnvironment{
                           .defaults = &defaults_, .clock = clock_, .probeCache = probeCache_.get()});
        bridge_ = std::make_unique<ControllerBridge>(*controller_);
    }
    return *controller_;
}

korvel::ProbeCache& AppServices::probeCache() {
    controller();
    return *probeCache_;
}

ControllerBridge& AppServices::controllerBridge() {
    controller();
    return *bridge_;
}

korvel::SessionManager& AppServices::sessionManager() {
    if (!sessionManager_) {
        sessionManager_ = std::make_unique<korvel::SessionManager>(korvel::SessionManager::Environment{
            .executor = executor_, .settingsDefaults = defaults_, .sessionsDirectory = sessionsDirectory_});
        saveResults_ = sessionManager_->objectDidChange().subscribe([this](std::string_view field) {
            if (field == "lastSaveError") sessionSaved();
        });
    }
    return *sessionManager_;
}

void AppServices::sessionSaved() {
    const auto& failure = *sessionManager_->lastSaveError;
    if (!failure) {
        sessionFailureTold_ = false;
        return;
    }
    if (sessionFailureTold_) return;
    sessionFailureTold_ = true;
    // The session the save was of: the user may have gone to another while it was written.
    const std::filesystem::path folder = sessionManager_->sessionDirectory(failure->session);
    const QString kept = failure->nothingSaved
                             ? QStringLiteral("Nothing of this session is on disk yet, and your work stays open here")
                             : QStringLiteral("The last good save there is kept as it was, and your work stays open here");
    emit storageFailed(
        QStringLiteral("KorvelSync could not save this session in %1 (%2).\n\n"
                       "%3; KorvelSync saves it again every few seconds and whenever you make a change. %4")
            .arg(QString::fromStdString(folder.string()), QString::fromStdString(failure->reason), kept,
                 saveAdvice(failure->systemError)));
}

std::optional<QString> AppServices::saveBeforeQuitting() {
    finishStartWrites();
    if (!sessionManager_) return std::nullopt;
    const auto failure = sessionManager_->saveAndWait();
    if (!failure) return std::nullopt;
    // The question asked as the window closes tells it: no alert of the same failure follows.
    sessionFailureTold_ = true;
    const std::filesystem::path folder = sessionManager_->sessionDirectory(failure->session);
    const QString then = outOfRoom(failure->systemError)
                             ? QStringLiteral("Free some space on that disk and quit again, or keep KorvelSync open.")
                             : saveAdvice(failure->systemError) +
                                   QStringLiteral(" Then quit again, or keep KorvelSync open.");
    return QStringLiteral("KorvelSync could not save the open session in %1 (%2).\n\n"
                          "The last good save there is kept, but what you did since then is lost if KorvelSync "
                          "quits now. %3")
        .arg(QString::fromStdString(folder.string()), QString::fromStdString(failure->reason), then);
}

void AppServices::settingsWritten(const std::optional<std::string>& failure) {
    if (!failure) {
        settingsFailureTold_ = false;
        return;
    }
    if (settingsFailureTold_) return;
    settingsFailureTold_ = true;
    const std::filesystem::path& file = defaults_.file();
    emit storageFailed(
        QStringLiteral("KorvelSync could not save your settings to \u201c%1\u201d in %2 (%3).\n\n"
                       "What you set stays in effect until KorvelSync quits, and is saved with the next "
                       "change that can be written. Free some space on that disk, or check that the "
                       "folder's permissions let you write to it.")
            .arg(QString::fromStdString(file.filename().string()),
                 QString::fromStdString(file.parent_path().string()),
                 QString::fromStdString(korvel::cannotWriteReason(*failure, file))));
}

korvel::BindingStore& AppServices::bindingStore() {
    if (!bindingStore_) {
        bindingStore_ = std::make_unique<korvel::BindingStore>(
            korvel::AppStorageHelper::applicationSupportDirectory(), defaults_,
            deferStartWrites_ ? korvel::BindingStore::StartWrites::deferred
                              : korvel::BindingStore::StartWrites::immediate);
        bindingStore_->setChangeHandler([this] { emit bindingsChanged(); });
    }
    return *bindingStore_;
}

namespace {
AppServices::LockitAccountMaker& lockitAccountMaker() {
    static AppServices::LockitAccountMaker maker;
    return maker;
}
}  // namespace

void AppServices::makeLockitAccountsWith(LockitAccountMaker maker) { lockitAccountMaker() = std::move(maker); }

ServiceLockitAccount& AppServices::lockitAccount() {
    if (!lockitAccount_) {
        lockitAccount_ = lockitAccountMaker() ? lockitAccountMaker()(defaults_, executor_)
                                              : std::make_unique<ServiceLockitAccount>(defaults_, executor_);
    }
    return *lockitAccount_;
}

void AppServices::connectSessionStore() {
    if (storeConnected_) return;
    storeConnected_ = true;
    korvel::SessionManager& store = sessionManager();
    store.connectLoadingInBackground(controller(), [this] { emit sessionStoreLoaded(); });
    autosaveTimer_.start();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        lastState_ = QGuiApplication::applicationState();
        connect(app, &QGuiApplication::applicationStateChanged, this,
                &AppServices::applicationStateChanged);
    }
}

bool AppServices::isSessionLoading() const { return sessionManager_ && sessionManager_->isLoading(); }

void AppServices::applicationStateChanged(Qt::ApplicationState state) {
    if (!sessionManager_) return;
    const bool wasActive = lastState_ == Qt::ApplicationActive;
    lastState_ = state;
    if (wasActive && state != Qt::ApplicationActive) sessionManager_->applicationWillResignActive();
    if (!wasActive && state == Qt::ApplicationActive) sessionManager_->applicationDidBecomeActive();
}

void AppServices::finishStartWrites() {
    if (bindingStore_) bindingStore_->finishStartWrites();
}

bool AppServices::backgroundWorkEnds(std::chrono::milliseconds within) {
    if (executor_.waitForBackgroundWork(within)) return true;
    if (probeCache_) probeCache_->flush();
    return false;
}

void AppServices::finishWrites() {
    finishStartWrites();
    if (!sessionManager_) return;
    // The open session as it is now, then every write on disk.
    sessionManager_->autosaveIfNeeded();
    sessionManager_->waitForPendingWrites();
}

}  // namespace korvel::app
