#pragma once
// The Lockit Network link of each named session folder: the badge that the sidebar draws in the
// folder's header (its label, colour and hover text), and the popover that a press opens with
// the account's projects, or the sign-in hint while nobody is signed in. The badge asks the
// service only when a press finds its project list empty; without a configured service it is
// never signed in and never sends anything.
#include <QColor>
#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/controllers/observable.h"
#include "core/services/metadata/lockit_oauth_service.h"
#include "core/services/metadata/lockit_records.h"

class QWidget;

namespace korvel {
class Executor;
class SessionManager;
class UserDefaults;
}  // namespace korvel

namespace korvel::app {

// The signed-in account as the badge needs it.
class LockitAccount : public QObject {
    Q_OBJECT
  public:
    // The outcome of a project load: the projects in the service's order, or why there are none.
    struct LoadFailure {
        bool unauthorized = false;
        QString message;
    };
    using LoadResult = std::variant<std::vector<korvel::LockitProject>, LoadFailure>;

    using QObject::QObject;
    virtual bool isSignedIn() const = 0;
    // Asks the service in the background; `done` runs on the main thread.
    virtual void listProjects(std::function<void(LoadResult)> done) = 0;
    virtual void signOut() = 0;

  signals:
    void signInChanged();
};

// The application's one account over the sign-in service of core, configured by the Lockit
// settings: the folder badges list projects through it and the settings sign in and out. Without
// the settings there is no service: not signed in, no request, no keyring access.
class ServiceLockitAccount final : public LockitAccount {
    Q_OBJECT
  public:
    ServiceLockitAccount(korvel::UserDefaults& defaults, korvel::Executor& executor, QObject* parent = nullptr);
    // Over the given configuration, secret store and browser session (tests); none: not configured.
    ServiceLockitAccount(std::optional<korvel::LockitServiceConfiguration> configuration,
                         std::unique_ptr<korvel::SecretStore> store,
                         std::unique_ptr<korvel::WebAuthenticationSession> session, korvel::Executor& executor,
                         QObject* parent = nullptr);
    // Ends a sign-in that waits for the browser, so that no background work outlives the window.
    ~ServiceLockitAccount() override;

    bool isConfigured() const { return backend_ != nullptr; }
    bool isSignedIn() const override;
    // The service's state as the window shows it: from a press of Sign In until the sign-in has
    // reported back, authenticating and without the previous error.
    korvel::LockitOAuthService::State state() const;
    void listProjects(std::function<void(LoadResult)> done) override;
    void signOut() override;
    // Starts the interactive sign-in in the background; does nothing while one runs or without
    // a service. Its failure shows as the state's lastError.
    void signIn();
    // Hands a link of the callback scheme to the sign-in waiting for it; false when none waits.
    bool deliverCallback(const std::string& url);

  private:
    struct Backend;
    korvel::Executor& executor_;
    std::shared_ptr<Backend> backend_;
    bool signingIn_ = false;
};

// The badges of every named folder, with the view state each keeps while the sidebar lives.
class FolderLockitBadges final : public QObject {
    Q_OBJECT
  public:
    struct State {
        std::vector<korvel::LockitProject> projects;  // sorted by name, as last loaded
        bool isLoading = false;
        std::optional<QString> loadError;
    };

    FolderLockitBadges(LockitAccount& account, korvel::SessionManager& store, QObject* parent = nullptr);

    QString label(const QString& folder) const;
    QColor color(const QString& folder) const;
    QString toolTip(const QString& folder) const;
    const State& state(const QString& folder) const;

    // A press on the folder's badge, whose rectangle on the screen is `anchor`: toggles the hint
    // (signed out) or the project popover, loading the projects when the list is empty.
    void press(const QString& folder, const QRect& anchor, QWidget* window);
    void loadProjects(const QString& folder);
    // The popover or hint shown now, if any (tests, screenshots).
    QFrame* popup() const { return popup_; }
    // The sorted order of a project list: by name ignoring case, equal names as given.
    static void sortProjects(std::vector<korvel::LockitProject>& projects);

  signals:
    // A badge's label, colour or popover content changed.
    void changed();

  private:
    std::optional<korvel::LockitProject> assignedProject(const QString& folder) const;
    std::optional<std::string> storedLink(const QString& folder) const;
    void showPopup(QFrame* popup, const QRect& anchor);
    QFrame* buildHint(QWidget* window);
    QFrame* buildProjectPopover(const QString& folder, QWidget* window);
    void refreshPopover();

    LockitAccount& account_;
    korvel::SessionManager& store_;
    std::map<QString, State> states_;
    QPointer<QFrame> popup_;
    QString popupFolder_;
    bool popupIsHint_ = false;
    QRect popupAnchor_;
    korvel::Subscription storeSubscription_;
};

}  // namespace korvel::app
