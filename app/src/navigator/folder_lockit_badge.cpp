#include "navigator/folder_lockit_badge.h"

#include <QCollator>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "core/controllers/executor.h"
#include "core/controllers/session_manager.h"
#include "core/services/metadata/keychain_store.h"
#include "core/services/metadata/lockit_network_client.h"
#include "core/services/metadata/lockit_oauth_service.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;

// ---- The account over the sign-in service ---------------------------------------------------

struct ServiceLockitAccount::Backend {
    std::unique_ptr<korvel::SecretStore> store;
    std::unique_ptr<korvel::WebAuthenticationSession> session;
    // Declared last, so that it goes before the store and the session it holds on to.
    std::unique_ptr<korvel::LockitOAuthService> service;
};

ServiceLockitAccount::ServiceLockitAccount(korvel::UserDefaults& defaults, korvel::Executor& executor, QObject* parent)
    : ServiceLockitAccount(korvel::LockitServiceConfiguration::load(defaults), nullptr, nullptr, executor, parent) {}

ServiceLockitAccount::ServiceLockitAccount(std::optional<korvel::LockitServiceConfiguration> configuration,
                                           std::unique_ptr<korvel::SecretStore> store,
                                           std::unique_ptr<korvel::WebAuthenticationSession> session,
                                           korvel::Executor& executor, QObject* parent)
    : LockitAccount(parent), executor_(executor) {
    if (!configuration) return;
    // Background work holds the backend, so a sign-in or a project list that is still running
    // when the window goes keeps its store and session.
    backend_ = std::make_shared<Backend>();
    backend_->store = store ? std::move(store) : std::make_unique<korvel::KeychainStore>();
    backend_->session = session ? std::move(session) : std::make_unique<korvel::BrowserAuthenticationSession>();
    // The keyring is read in the background: one that is on the bus but never answers would
    // hold the window for each read.
    backend_->service = std::make_unique<korvel::LockitOAuthService>(
        std::move(configuration), *backend_->store, *backend_->session, korvel::LockitOAuthService::Clock(),
        korvel::HttpClient(), korvel::LockitOAuthService::StoreRead::byCaller);
    // The service reports from any thread; the badges and the settings redraw on the main one.
    QPointer<ServiceLockitAccount> self(this);
    backend_->service->setObserver([self, &executor](const korvel::LockitOAuthService::State&) {
        executor.post([self] {
            if (self) emit self->signInChanged();
        });
    });
    // Signed in from an earlier run without the account's e-mail: it is looked up once, after
    // the stored sign-in has been read; with the e-mail stored nothing is sent.
    std::shared_ptr<Backend> backend = backend_;
    executor.runInBackground([backend] {
        backend->service->readStoredSignIn();
        const korvel::LockitOAuthService::State state = backend->service->state();
        if (state.isSignedIn && !state.accountEmail) backend->service->refreshAccountEmail();
    });
}

ServiceLockitAccount::~ServiceLockitAccount() {
    if (!backend_) return;
    backend_->service->setObserver({});
    if (auto* browser = dynamic_cast<korvel::BrowserAuthenticationSession*>(backend_->session.get())) browser->cancel();
}

bool ServiceLockitAccount::isSignedIn() const { return backend_ && backend_->service->state().isSignedIn; }

korvel::LockitOAuthService::State ServiceLockitAccount::state() const {
    korvel::LockitOAuthService::State state = backend_ ? backend_->service->state() : korvel::LockitOAuthService::State{};
    if (signingIn_) {
        state.isAuthenticating = true;
        state.lastError.reset();
    }
    return state;
}

void ServiceLockitAccount::listProjects(std::function<void(LoadResult)> done) {
    if (!backend_) {
        done(LoadFailure{true, QStringLiteral("Sign in to LockitNetwork is required.")});
        return;
    }
    std::shared_ptr<Backend> backend = backend_;
    korvel::deliver(
        executor_,
        [backend]() -> LoadResult {
            try {
                return backend->service->makeClient().listProjects();
            } catch (const korvel::LockitError& error) {
                return LoadFailure{error.kind() == korvel::LockitError::Kind::unauthorized,
                                   QString::fromUtf8(error.what())};
            } catch (const std::exception& error) {
                return LoadFailure{false, QString::fromUtf8(error.what())};
            }
        },
        std::move(done));
}

void ServiceLockitAccount::signOut() {
    if (backend_) backend_->service->signOut();
}

void ServiceLockitAccount::signIn() {
    if (!backend_ || signingIn_) return;
    signingIn_ = true;
    emit signInChanged();
    std::shared_ptr<Backend> backend = backend_;
    QPointer<ServiceLockitAccount> self(this);
    korvel::deliver(
        executor_,
        [backend] {
            try {
                backend->service->signIn();
            } catch (const std::exception&) {
                // The service keeps the failure's message as its lastError.
            }
        },
        [self] {
            if (!self) return;
            self->signingIn_ = false;
            emit self->signInChanged();
        });
}

bool ServiceLockitAccount::deliverCallback(const std::string& url) {
    if (!backend_) return false;
    auto* browser = dynamic_cast<korvel::BrowserAuthenticationSession*>(backend_->session.get());
    return browser && browser->deliverCallback(url);
}

// ---- The badges -----------------------------------------------------------------------------

namespace {

QString badgeText(const std::string& value) { return QString::fromStdString(value); }

QLabel* wrappingLabel(const QString& content, const char* face, const QColor& color, QWidget* parent) {
    QLabel* label = makeLabel(content, face, 12, color, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

FolderLockitBadges::FolderLockitBadges(LockitAccount& account, korvel::SessionManager& store, QObject* parent)
    : QObject(parent), account_(account), store_(store) {
    connect(&account_, &LockitAccount::signInChanged, this, [this] {
        refreshPopover();
        emit changed();
    });
    storeSubscription_ = store_.objectDidChange().subscribe([this](std::string_view field) {
        if (field == "folderInfos") emit changed();
    });
}

const FolderLockitBadges::State& FolderLockitBadges::state(const QString& folder) const {
    static const State empty;
    const auto found = states_.find(folder);
    return found == states_.end() ? empty : found->second;
}

std::optional<std::string> FolderLockitBadges::storedLink(const QString& folder) const {
    const auto info = store_.folderInfo(folder.toStdString());
    if (!info) return std::nullopt;
    return info->lockitProjectID;
}

std::optional<korvel::LockitProject> FolderLockitBadges::assignedProject(const QString& folder) const {
    const auto link = storedLink(folder);
    if (!link) return std::nullopt;
    for (const auto& project : state(folder).projects)
        if (project.uuid == *link) return project;
    return std::nullopt;
}

QString FolderLockitBadges::label(const QString& folder) const {
    if (!account_.isSignedIn()) return QStringLiteral("Lockit");
    if (const auto project = assignedProject(folder)) return badgeText(project->name);
    return storedLink(folder) ? QStringLiteral("Lockit ✓") : QStringLiteral("Lockit");
}

QColor FolderLockitBadges::color(const QString& folder) const {
    if (!account_.isSignedIn()) return dk::withOpacity(dk::color::textTertiary(), 0.5);
    return storedLink(folder) ? dk::color::accent() : dk::color::textTertiary();
}

QString FolderLockitBadges::toolTip(const QString& folder) const {
    if (!account_.isSignedIn())
        return QStringLiteral("Sign in to LockitNetwork (Settings → Metadata) to assign a project");
    if (const auto project = assignedProject(folder)) return badgeText(project->name);
    return QStringLiteral("Assign a LockitNetwork project to this folder");
}

void FolderLockitBadges::sortProjects(std::vector<korvel::LockitProject>& projects) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(projects.begin(), projects.end(), [&](const auto& a, const auto& b) {
        return collator.compare(badgeText(a.name), badgeText(b.name)) < 0;
    });
}

void FolderLockitBadges::press(const QString& folder, const QRect& anchor, QWidget* window) {
    const bool signedIn = account_.isSignedIn();
    const bool wasOpen = popup_ && popup_->isVisible() && popupFolder_ == folder && popupIsHint_ == !signedIn;
    if (popup_) popup_->close();
    if (!wasOpen) {
        popupFolder_ = folder;
        popupIsHint_ = !signedIn;
        popupAnchor_ = anchor;
        showPopup(signedIn ? buildProjectPopover(folder, window) : buildHint(window), anchor);
    }
    // Signed out, a press only explains where to sign in; signed in, every press that finds the
    // list empty asks again, also the one that closes the popover.
    if (signedIn && state(folder).projects.empty()) loadProjects(folder);
}

void FolderLockitBadges::loadProjects(const QString& folder) {
    State& state = states_[folder];
    state.isLoading = true;
    state.loadError.reset();
    refreshPopover();
    emit changed();
    QPointer<FolderLockitBadges> self(this);
    account_.listProjects([self, folder](LockitAccount::LoadResult result) {
        if (!self) return;
        State& state = self->states_[folder];
        if (auto* projects = std::get_if<std::vector<korvel::LockitProject>>(&result)) {
            sortProjects(*projects);
            state.projects = std::move(*projects);
        } else {
            const auto& failure = std::get<LockitAccount::LoadFailure>(result);
            if (failure.unauthorized) {
                state.loadError = QStringLiteral("Sign in to LockitNetwork is required.");
                self->account_.signOut();
            } else {
                state.loadError = QStringLiteral("Could not load projects: ") + failure.message;
            }
        }
        state.isLoading = false;
        self->refreshPopover();
        emit self->changed();
    });
}

void FolderLockitBadges::showPopup(QFrame* popup, const QRect& anchor) {
    popup_ = popup;
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->adjustSize();
    // Hangs below the badge with its trailing edge at the badge's trailing edge, moved right as
    // far as it takes to stay over the window (the sidebar is narrower than the popover) and on
    // the screen.
    QPoint at(anchor.right() - popup->width() + 1, anchor.bottom() + 6);
    if (const QWidget* window = popup->parentWidget() ? popup->parentWidget()->window() : nullptr)
        at.setX(std::max(at.x(), window->mapToGlobal(QPoint(0, 0)).x() + 6));
    if (const QScreen* screen = QGuiApplication::screenAt(anchor.center())) {
        const QRect room = screen->availableGeometry();
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - popup->width() + 1)));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - popup->height() + 1)));
    }
    popup->move(at);
    popup->show();
}

QFrame* FolderLockitBadges::buildHint(QWidget* window) {
    auto* frame = new QFrame(window, Qt::Popup);
    frame->setAccessibleName(QStringLiteral("LockitNetwork sign-in hint"));
    frame->setStyleSheet(QStringLiteral("QFrame { background: %1; border-radius: 8px; }").arg(dk::DS::bgSurface().name()));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 12, 12, 12);
    QLabel* hint = wrappingLabel(QStringLiteral("Not signed in to LockitNetwork.\n\nSettings → Metadata → “Sign In with "
                                                "LockitNetwork”, then pick a project here."),
                                 "AvenirNext-Regular", dk::DS::textActive(), frame);
    hint->setFixedWidth(220 - 24);
    layout->addWidget(hint);
    return frame;
}

QFrame* FolderLockitBadges::buildProjectPopover(const QString& folder, QWidget* window) {
    auto* frame = new QFrame(window, Qt::Popup);
    frame->setAccessibleName(QStringLiteral("LockitNetwork project for ") + folder);
    frame->setStyleSheet(QStringLiteral("QFrame#popover { background: %1; border-radius: 8px; }").arg(dk::DS::bgSurface().name()));
    frame->setObjectName(QStringLiteral("popover"));
    frame->setFixedWidth(260 + 24);
    frame->setMinimumHeight(220 + 24);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(makeLabel(QStringLiteral("LockitNetwork project for"), "AvenirNext-Regular", 12,
                                dk::color::textTertiary(), frame));
    layout->addWidget(makeLabel(folder, "AvenirNext-DemiBold", 13, dk::DS::textActive(), frame));
    auto divider = [frame] {
        auto* line = new QFrame(frame);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(dk::color::divider().name(QColor::HexArgb)));
        return line;
    };
    layout->addWidget(divider());

    const State& state = this->state(folder);
    const std::optional<std::string> link = storedLink(folder);
    if (state.isLoading) {
        layout->addWidget(makeLabel(QStringLiteral("Loading projects…"), "AvenirNext-Regular", 12,
                                    dk::color::textTertiary(), frame));
    } else if (state.loadError) {
        auto* row = new QHBoxLayout;
        row->addWidget(wrappingLabel(*state.loadError, "AvenirNext-Regular", dk::DS::statusError(), frame), 1);
        auto* retry = new QPushButton(QStringLiteral("Retry"), frame);
        retry->setFont(dk::korvelFont(12, dk::FontWeight::regular));
        retry->setAccessibleName(QStringLiteral("Retry"));
        connect(retry, &QPushButton::clicked, this, [this, folder] { loadProjects(folder); });
        row->addWidget(retry);
        layout->addLayout(row);
    } else if (state.projects.empty()) {
        layout->addWidget(makeLabel(QStringLiteral("No projects on this Lockit account."), "AvenirNext-Regular", 12,
                                    dk::color::textTertiary(), frame));
    } else {
        auto* scroll = new QScrollArea(frame);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setMaximumHeight(220);
        scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(2);
        for (const auto& project : state.projects) {
            const bool checked = link && *link == project.uuid;
            auto* button = new QPushButton(badgeText(project.name), list);
            button->setFlat(true);
            button->setIcon(dk::symbolIcon(checked ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                           checked ? dk::color::accent() : dk::color::textTertiary(), 11));
            button->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 12));
            button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 2px 0; color: %1; }")
                                      .arg(dk::DS::textActive().name()));
            button->setAccessibleName(badgeText(project.name));
            button->setCheckable(false);
            button->setProperty("checked", checked);
            const std::string uuid = project.uuid;
            connect(button, &QPushButton::clicked, this, [this, folder, uuid] {
                store_.setLockitProject(folder.toStdString(), uuid);
                if (popup_) popup_->close();
            });
            rows->addWidget(button);
        }
        rows->addStretch(1);
        scroll->setWidget(list);
        layout->addWidget(scroll);
    }
    if (!state.isLoading && !state.loadError && !state.projects.empty() && link) {
        layout->addWidget(divider());
        auto* remove = new QPushButton(QStringLiteral("Remove assignment"), frame);
        remove->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 12));
        remove->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(dk::DS::statusError().name()));
        remove->setAccessibleName(QStringLiteral("Remove assignment"));
        connect(remove, &QPushButton::clicked, this, [this, folder] {
            store_.setLockitProject(folder.toStdString(), std::nullopt);
            if (popup_) popup_->close();
        });
        layout->addWidget(remove);
    }
    layout->addStretch(1);
    return frame;
}

void FolderLockitBadges::refreshPopover() {
    if (!popup_ || !popup_->isVisible()) return;
    QWidget* window = popup_->parentWidget();
    popup_->close();
    // The project popover stays open through a sign-out so that its message can be read.
    if (popupIsHint_) return;
    showPopup(buildProjectPopover(popupFolder_, window), popupAnchor_);
}

}  // namespace korvel::app
