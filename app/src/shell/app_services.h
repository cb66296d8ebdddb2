#pragma once
// What one run of the application holds for its whole life: the settings store with the
// registered defaults, the executor on the event loop, the one session controller (created on
// first use) with its Qt bridge and probe cache, the session store and the update checker.
// Destroyed in the reverse order: the store lets go of the controller before the controller
// goes, the executor waits for background work, and the probe cache writes what it holds last.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/controllers/observable.h"
#include "shell/qt_executor.h"

namespace korvel {
class BindingStore;
class Clock;
class ImportController;
class ProbeCache;
class SessionManager;
class UserDefaults;
}  // namespace korvel

namespace korvel::app {

class ControllerBridge;
class ServiceLockitAccount;
class UpdateChecker;

class AppServices final : public QObject {
    Q_OBJECT
  public:
    struct Options {
        // The settings store; the process-wide one when none.
        korvel::UserDefaults* defaults = nullptr;
        // The sessions directory; the application-support one when none.
        std::optional<std::filesystem::path> sessionsDirectory;
        // The controller's clock for undo merge windows; the wall clock when none.
        const korvel::Clock* clock = nullptr;
        // Whether the keyboard bindings' first-start writes wait for finishStartWrites() (the
        // application calls it once its window is on screen) instead of happening when the
        // bindings are first read.
        bool deferStartWrites = false;
    };

    explicit AppServices(Options options);
    ~AppServices() override;

    // The four settings that read true until the user stores a value.
    static void registerDefaults(korvel::UserDefaults& defaults);

    korvel::UserDefaults& defaults() const { return defaults_; }
    QtExecutor& executor() { return executor_; }
    // The session controller and its bridge, created together on the first call.
    korvel::ImportController& controller();
    ControllerBridge& controllerBridge();
    // The probe results the controller keeps, created with it.
    korvel::ProbeCache& probeCache();
    // Created on the first call; connected to the controller by the main content view.
    korvel::SessionManager& sessionManager();
    UpdateChecker& updateChecker() { return *updateChecker_; }
    // The keyboard bindings under the application-support folder, read on the first call;
    // `bindingsChanged` follows every change made through it.
    korvel::BindingStore& bindingStore();
    // The one Lockit Network account of the run (folder badges, settings, sign-in links),
    // created on the first call over the Lockit settings, or by the maker given below.
    ServiceLockitAccount& lockitAccount();
    // What makes the account of every run from now on in place of the Lockit settings: tests
    // that stand a service of their own in, set before the window (which asks for the account)
    // is made. An empty function goes back to the settings.
    using LockitAccountMaker = std::function<std::unique_ptr<ServiceLockitAccount>(korvel::UserDefaults&, QtExecutor&)>;
    static void makeLockitAccountsWith(LockitAccountMaker maker);

    // Connects the session store to the controller once: the store reads the most recent
    // session away from the interface thread and opens it (`sessionStoreLoaded` then, also
    // at once when there is none), saves after every change of the groups, and from now on the
    // five-second timer and the application's activation changes reach it. Later calls do
    // nothing.
    void connectSessionStore();
    bool isSessionStoreConnected() const { return storeConnected_; }
    // Whether the most recent session is still being read.
    bool isSessionLoading() const;

    // Writes what the start left for later (see Options::deferStartWrites); nothing when that
    // is done.
    void finishStartWrites();
    // Lets every write of the store reach the disk (the end of a run, tests), the start's
    // included.
    void finishWrites();
    // Saves the open session and waits for the save, as the window closes: none when it is on
    // disk (or nothing was to be saved), else what to tell the user before the work goes.
    std::optional<QString> saveBeforeQuitting();
    // Waits at most `within` for the background work (scans, analyses, renders) to end; whether
    // it did. When it did not, the probe results found meanwhile are written first, so that a
    // run ended without that work loses none of them.
    bool backgroundWorkEnds(std::chrono::milliseconds within);
    // How long the application's end waits for the background work, once everything the user
    // made is written and what is left has been told to stop: a scan still waiting on a folder
    // that does not answer is left behind after it.
    static constexpr std::chrono::seconds endWaitLimit{5};

  signals:
    void bindingsChanged();
    void sessionStoreLoaded();
    // The open session or the settings could not be written: said once, in words for the
    // user (what was kept, what to do), and not again until a write of the same store has
    // succeeded and failed anew.
    void storageFailed(const QString& message);

  private:
    void applicationStateChanged(Qt::ApplicationState state);
    void settingsWritten(const std::optional<std::string>& failure);
    void sessionSaved();

    korvel::UserDefaults& defaults_;
    std::optional<std::filesystem::path> sessionsDirectory_;
    const korvel::Clock* clock_;
    bool deferStartWrites_;
    QtExecutor executor_;
    // In the caches folder as it is when the controller is made; its last write lands there
    // before the services are gone, not in a folder a later owner may have removed.
    std::unique_ptr<korvel::ProbeCache> probeCache_;
    std::unique_ptr<korvel::ImportController> controller_;
    std::unique_ptr<ControllerBridge> bridge_;
    std::unique_ptr<korvel::SessionManager> sessionManager_;
    std::unique_ptr<UpdateChecker> updateChecker_;
    std::unique_ptr<korvel::BindingStore> bindingStore_;
    std::unique_ptr<ServiceLockitAccount> lockitAccount_;
    QTimer autosaveTimer_;
    bool storeConnected_ = false;
    korvel::Subscription saveResults_;
    bool sessionFailureTold_ = false;
    bool settingsFailureTold_ = false;
    Qt::ApplicationState lastState_ = Qt::ApplicationInactive;
};

}  // namespace korvel::app
