#include "shell/content_view.h"
#include "navigator/folder_lockit_badge.h"

#include <QFileDialog>
#include <QWindow>
#include <QMouseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <memory>

#include "save_dialog.h"
#include "shell/app_services.h"
#include "shell/commands.h"
#include "shell/controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "core/shortcuts/binding_store.h"
#include "core/platform/user_defaults.h"
#include "core/utilities/app_storage_helper.h"
#include "core/services/smart_audio/bandit_stem_separator.h"
#include "core/services/smart_audio/stem_cache.h"
#include "design_kit/icons.h"
#include "design_kit/split_shell.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"
#include "design_kit/traffic_lights.h"
#include "shell/detail_routing.h"
#include "diagnostics/diagnostics_view.h"
#include "diagnostics/feedback_sheet.h"
#include "results/results_view.h"
#include "navigator/sidebar_view.h"
#include "group_list/group_list_pane.h"
#include "naming/batch_renamer_sheet.h"
#include "room_tone/device_audition_output.h"
#include "playback/cluster_split_view.h"
#include "detail/group_detail_view.h"
#include "export/export_sheet.h"
#include "timeline/timeline_key_monitor.h"
#include "room_tone/room_tone_builder.h"
#include "settings/settings_view.h"
#include "view_parts.h"

namespace fs = std::filesystem;

namespace korvel::app {

namespace dk = design_kit;

namespace {

// "KorvelSync could not <doing> “<name>” in <folder>: <reason>", the file named once: the
// reason loses the "Cannot read/write <file>: " its message may start with.
QString projectProblem(const QString& doing, const std::filesystem::path& file, const std::string& failure) {
    std::string reason = failure;
    for (const char* verb : {"Cannot read ", "Cannot write "}) {
        if (const std::string named = verb + file.string() + ": "; reason.starts_with(named)) reason.erase(0, named.size());
    }
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    if (const std::string named = "the folder " + folder.string() + " "; reason.starts_with(named))
        reason.replace(0, named.size(), "the folder ");
    return QStringLiteral("KorvelSync could not %1 \u201c%2\u201d in %3: %4")
        .arg(doing, QString::fromStdString(file.filename().string()), QString::fromStdString(folder.string()),
             QString::fromStdString(reason));
}


const QString projectFilter = QStringLiteral("KorvelSync Project (*.korvelsync);;All Files (*)");
// The strip along the top that moves the window: as deep as the window buttons' row with its
// padding; the pages keep their first controls below it.
constexpr int kGrabberHeight = 40;

}  // namespace

ContentView::ContentView(AppServices& services, QWidget* parent) : QWidget(parent), services_(services) {
    korvel::ImportController& controller = services_.controller();
    ControllerBridge& bridge = services_.controllerBridge();

    dk::SplitShell::Options options;
    options.baseColor = dk::DS::tolvaneBase();
    options.baseOpacity = 0.95;
    options.sidebarCardColor = dk::DS::tolvaneSurface();
    options.sidebarCardOpacity = 0.95;
    options.minSidebarWidth = 180;
    options.idealSidebarWidth = 220;
    options.maxSidebarWidth = 320;
    shell_ = new dk::SplitShell(options, this);

    // The navigator and the group list join here with their own parts of the application.
    auto* sidebar = new QWidget;
    auto* sidebarLayout = new QVBoxLayout(sidebar);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    sidebarLayout->setSpacing(0);
    sidebarLayout->addWidget(new SidebarView(services_, *this), 1);
    shell_->setSidebar(sidebar);

    auto* content = new QWidget;
    auto* contentLayout = new QHBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    groupList_ = makeGroupList();
    router_ = new DetailRouter(controller, bridge, services_.defaults(), content);
    // The pages other than the import page are built when first shown; each is connected then.
    connect(router_, &DetailRouter::pageBuilt, this, &ContentView::connectPage);
    // A session or the settings that could not be written are told once, in the one alert.
    connect(&services_, &AppServices::storageFailed, this, &ContentView::showError);
    contentLayout->addWidget(groupList_);
    contentLayout->addWidget(router_, 1);
    shell_->setContent(content);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell_);

    // Shown over the window while the most recent session is read.
    loadingNote_ = new QLabel(this);
    loadingNote_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 6px 12px; }")
                                    .arg(dk::color::textSecondary().name(), dk::color::surface().name()));
    loadingNote_->hide();

    // Window buttons and the sidebar toggle float over the top-left corner.
    overlay_ = new QWidget(this);
    auto* overlayLayout = new QHBoxLayout(overlay_);
    overlayLayout->setContentsMargins(24, 16, 0, 0);
    overlayLayout->setSpacing(12);
    trafficLights_ = new dk::TrafficLights(overlay_);
    sidebarToggle_ = new QToolButton(overlay_);
    sidebarToggle_->setAutoRaise(true);
    sidebarToggle_->setIcon(dk::symbolIcon(QStringLiteral("sidebar.leading"), dk::color::textSecondary(), 13));
    sidebarToggle_->setIconSize(QSize(16, 16));
    sidebarToggle_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    sidebarToggle_->setAccessibleName(QStringLiteral("Hide Sidebar"));
    dk::Tooltip::install(sidebarToggle_, QStringLiteral("Hide Sidebar"), std::nullopt, dk::Edge::bottom);
    connect(sidebarToggle_, &QToolButton::clicked, this, &ContentView::toggleSidebar);
    auto* toggleShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::META | Qt::Key_S), this);
    connect(toggleShortcut, &QShortcut::activated, this, &ContentView::toggleSidebar);
    overlayLayout->addWidget(trafficLights_);
    overlayLayout->addWidget(sidebarToggle_);
    overlay_->adjustSize();
    overlay_->raise();

    connect(&bridge, &ControllerBridge::changed, this, [this](const QString& field) {
        if (field == QLatin1String("syncGroups")) groupsChanged();
        if (field == QLatin1String("scanState")) followProjectBusy();
    });
    connect(&CommandCenter::shared(), &CommandCenter::posted, this, &ContentView::commandPosted);
    route();
}

void ContentView::connectPage(Page page, QWidget* widget) {
    switch (page) {
        case Page::resultsList: connectResults(*static_cast<ResultsListHost*>(widget)->view()); break;
        case Page::cluster:
        case Page::multicam: {
            // The cluster and multicam pages take their keys through the monitor: only while the
            // page is shown, its window active and no dialog open.
            auto* split = static_cast<ClusterSplitView*>(widget);
            auto* monitor = new TimelineKeyMonitor(services_.bindingStore(), split);
            connect(monitor, &TimelineKeyMonitor::actionTriggered, split, &ClusterSplitView::handleKeyAction);
            break;
        }
        case Page::groupDetail: {
            auto* detail = static_cast<GroupDetailView*>(widget);
            connect(new TimelineKeyMonitor(services_.bindingStore(), detail), &TimelineKeyMonitor::actionTriggered,
                    detail, &GroupDetailView::handleKeyAction);
            const auto showClapKey = [this, detail] {
                const korvel::Shortcut key = services_.bindingStore().binding(korvel::ShortcutAction::updateClapPoint);
                detail->setClapPointKey(key.isUnbound() ? QString() : QString::fromStdString(key.displayString()));
            };
            showClapKey();
            connect(&services_, &AppServices::bindingsChanged, detail, showClapKey);
            // "]" and "[" walk the clip list from the clip shown.
            connect(detail, &GroupDetailView::neighbourClipRequested, this, [this](int step) {
                if (!state_.selectedSidebarItem) return;
                const auto* shown = std::get_if<selection::Group>(&*state_.selectedSidebarItem);
                if (shown == nullptr) return;
                if (const auto next = groupList_->neighbourClip(shown->id, step)) select(selection::Group{*next});
            });
            break;
        }
        case Page::settings: installSettingsPage(widget, services_); break;
        case Page::import:
        case Page::rawFiles:
        case Page::wildTrack:
        case Page::diagnostics: break;
    }
}

void ContentView::connectResults(MatchResultsView& results) {
    results.onSelectClip = [this](const korvel::Uuid& id) { select(selection::Group{id}); };
    results.onSelectMulticam = [this](const QString& key) { select(selection::Multicam{key.toStdString()}); };
    // "Sync Lockit" follows the application's one sign-in.
    ServiceLockitAccount* account = &services_.lockitAccount();
    const auto signedIn = [account] { return account->isSignedIn(); };
    results.setSignedIn(signedIn);
    connect(account, &LockitAccount::signInChanged, &results, [view = &results, signedIn] { view->setSignedIn(signedIn); });
    // The results toolbar's two sheets.
    connect(&results, &MatchResultsView::batchRenameRequested, this, [this] {
        BatchRenamerSheet sheet(services_.controller(), services_.controllerBridge(), services_.defaults(), window());
        sheet.exec();
    });
    connect(&results, &MatchResultsView::exportRequested, this,
            [this] { commandPosted(QString::fromLatin1(command::showExportSheet)); });
    // Its preset switcher is the session store's, there once the store is connected.
    if (didStartAutosave_) results.setSessionManager(&services_.sessionManager());
}

void ContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    overlay_->adjustSize();
    overlay_->move(0, 0);
    overlay_->raise();
}

// The frameless window moves by a drag along its top edge, where a title bar would be, but only
// from empty space there: a press reaches this view only when no control under it took it.
void ContentView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && event->position().y() < kGrabberHeight) {
        if (QWindow* handle = window()->windowHandle()) {
            handle->startSystemMove();
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void ContentView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && event->position().y() < kGrabberHeight) {
        dk::zoomWindow(window());
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    firstShowSetUp();
}

void ContentView::firstShowSetUp() {
    if (didStartAutosave_) return;
    didStartAutosave_ = true;
    // Connects the store and opens the most recent session; its groups arrive as a change of
    // the group list and take the window to the results.
    // The most recent session is read in the background while the window shows what it is
    // opening; stored state that did not read was set aside meanwhile, and the user hears of
    // it once, when the session is open.
    connect(&services_, &AppServices::sessionStoreLoaded, this, [this] {
        loadingNote_->hide();
        QTimer::singleShot(0, this, [this] { reportStartProblems(); });
    });
    services_.connectSessionStore();
    if (auto* results = static_cast<ResultsListHost*>(router_->builtPage(Page::resultsList)))
        results->view()->setSessionManager(&services_.sessionManager());
    if (services_.isSessionLoading()) {
        const std::vector<korvel::SessionInfo>& listed = services_.sessionManager().sessions.get();
        const QString name = listed.empty() ? QString() : QString::fromStdString(listed.front().name);
        const qint64 clips = listed.empty() ? 0 : listed.front().groupCount;
        loadingNote_->setText(clips == 1 ? QStringLiteral("Opening \u201c%1\u201d (1 clip)\u2026").arg(name)
                                         : QStringLiteral("Opening \u201c%1\u201d (%2 clips)\u2026")
                                               .arg(name, QLocale().toString(clips)));
        loadingNote_->setAccessibleName(loadingNote_->text());
        loadingNote_->adjustSize();
        loadingNote_->move((width() - loadingNote_->width()) / 2, kGrabberHeight + 8);
        loadingNote_->show();
        loadingNote_->raise();
    }

    // Stem separation is read once here; a change takes effect at the next start.
    if (!services_.defaults().boolValue("smartAudio.banditEnabled", false)) return;
    korvel::ImportController& controller = services_.controller();
    auto separator = std::make_shared<korvel::BanditStemSeparator>();
    korvel::deliver(
        services_.executor(), [separator] { separator->prepare(); },
        [separator, &controller] {
            if (separator->isAvailable())
                controller.setStemCache(std::make_shared<korvel::StemCache>(separator));
        });
}

void ContentView::reportStartProblems() {
    QStringList problems;
    if (const auto& settings = services_.defaults().loadProblem()) problems << QString::fromStdString(*settings);
    if (const auto& bindings = services_.bindingStore().startProblem()) problems << QString::fromStdString(*bindings);
    if (const auto data = korvel::AppStorageHelper::takeUntrustedDataWarning()) problems << QString::fromStdString(data->message);
    if (const auto temporary = korvel::AppStorageHelper::takeUntrustedTemporaryWarning())
        problems << QString::fromStdString(temporary->message);
    reportLoadProblems(problems, 0,
                       QStringLiteral("KorvelSync could not read some of what it had stored. What did not read was "
                                      "set aside, and nothing else was changed:"));
}

void ContentView::reportLoadProblems(QStringList problems, std::size_t first, const QString& heading) {
    const std::vector<std::string>& lines = services_.sessionManager().loadProblems();
    for (std::size_t i = first; i < lines.size(); ++i) problems << QString::fromStdString(lines[i]);
    if (problems.isEmpty()) return;
    showError(heading + QStringLiteral("\n\n\u2022 ") + problems.join(QStringLiteral("\n\u2022 ")));
}

void ContentView::openSession(const korvel::Uuid& sessionId) {
    korvel::ImportController& controller = services_.controller();
    // The session open now is only brought back to the front: loading it again would empty its
    // undo history and mark it changed while nothing changed.
    if (*services_.sessionManager().currentSessionId == sessionId) {
        selectTab(controller.syncGroups->empty() ? SidebarTab::import : SidebarTab::results);
        return;
    }
    const std::size_t before = services_.sessionManager().loadProblems().size();
    services_.sessionManager().load(sessionId, controller);
    selectTab(controller.syncGroups->empty() ? SidebarTab::import : SidebarTab::results);
    // A damaged file of the session was set aside: the user hears of it now, not from an
    // empty list alone.
    reportLoadProblems({}, before,
                       QStringLiteral("KorvelSync could not read some of this session's files. What did not read "
                                      "was set aside, and nothing else was changed:"));
}

void ContentView::groupsChanged() {
    if (!services_.controller().syncGroups->empty() && state_.selectedTab == SidebarTab::import)
        state_.selectedTab = SidebarTab::results;
    // Saving after the change is the session store's own subscription (once per turn).
    route();
}

void ContentView::commandPosted(const QString& name) {
    if (name == QLatin1String(command::saveProject)) {
        saveProject();
    } else if (name == QLatin1String(command::openProject)) {
        openProject();
    } else if (name == QLatin1String(command::backToOverview)) {
        state_.selectedSidebarItem.reset();
        state_.selectedGroupID.reset();
        route();
    } else if (name == QLatin1String(command::showFeedbackSheet)) {
        FeedbackSheet::present(services_, window(), QStringLiteral("Menu"),
                               liveSessionDiagnostics(services_.controller()));
    } else if (name == QLatin1String(command::openSettings)) {
        selectTab(SidebarTab::settings);
    } else if (name == QLatin1String(command::showExportSheet)) {
        ExportSheet sheet(services_, window());
        sheet.exec();
    } else if (name == QLatin1String(command::showRoomToneBuilder)) {
        RoomToneBuilder builder(services_, std::make_unique<DeviceAuditionOutput>(), window());
        builder.exec();
    }
}

void ContentView::selectTab(SidebarTab tab) {
    state_.selectedTab = tab;
    route();
}

void ContentView::select(std::optional<SidebarSelection> item) {
    state_.selectedSidebarItem = std::move(item);
    route();
}

void ContentView::setRightPaneTab(RightPaneTab tab) {
    state_.rightPaneTab = tab;
    route();
}

void ContentView::toggleSidebar() {
    state_.isSidebarCollapsed = !state_.isSidebarCollapsed;
    shell_->setSidebarCollapsed(state_.isSidebarCollapsed, 200);
    const QString text = state_.isSidebarCollapsed ? QStringLiteral("Show Sidebar") : QStringLiteral("Hide Sidebar");
    sidebarToggle_->setAccessibleName(text);
    if (dk::Tooltip* tip = dk::Tooltip::of(sidebarToggle_)) tip->setText(text);
}

void ContentView::route() {
    router_->route(state_);
    groupList_->showState(state_);
    emit routed();
}

void ContentView::showError(const QString& message) {
    // One alert at a time, and it never runs an event loop of its own: a problem that comes up
    // while it is open (a flood of hand-overs, say) is counted in it instead of opening another.
    if (errorBox_) {
        ++moreErrors_;
        lastMoreError_ = message;
        // The count is redrawn a few times a second, not once per problem: a flood of them,
        // each taken in a turn of its own, would spend the window's time laying out the text.
        if (!moreErrorsPending_) {
            moreErrorsPending_ = true;
            QTimer::singleShot(kMoreErrorsRedrawMs, this, [this] {
                moreErrorsPending_ = false;
                // The alert may have been dismissed and another opened since: its own count,
                // and nothing while it has none.
                if (!errorBox_ || moreErrors_ == 0) return;
                errorBox_->setInformativeText(
                    moreErrors_ == 1
                        ? QStringLiteral("1 more problem came up while this alert was open; the last: %1").arg(lastMoreError_)
                        : QStringLiteral("%1 more problems came up while this alert was open; the last: %2")
                              .arg(QLocale().toString(moreErrors_), lastMoreError_));
            });
        }
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("KorvelSync"), message, QMessageBox::Ok, window());
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QDialog::finished, box, &QObject::deleteLater);
    connect(box, &QDialog::finished, this, [this] { errorBox_ = nullptr; });
    errorBox_ = box;
    moreErrors_ = 0;
    box->open();
}

void ContentView::saveProject(const QString& file) {
    korvel::ImportController& controller = services_.controller();
    QString chosen = file;
    if (chosen.isEmpty()) {
        QString name = QStringLiteral("Project");
        if (const auto& current = controller.project.currentURL.get())
            name = QString::fromStdString(current->stem().string());
        else if (const std::string event = services_.defaults().stringValue("eventName"); !event.empty())
            name = QString::fromStdString(event);
        SaveDialog dialog(window(), QStringLiteral("Save KorvelSync Project"));
        dialog.setNameFilter(projectFilter);
        dialog.setDefaultSuffix(QStringLiteral("korvelsync"));
        dialog.selectFile(name + QStringLiteral(".korvelsync"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        chosen = dialog.selectedFiles().front();
    }
    const fs::path target(chosen.toStdString());
    try {
        controller.saveProject(target);
    } catch (const std::exception& error) {
        showError(projectProblem(QStringLiteral("save the project"), target, error.what()) +
                  QStringLiteral("\n\nThe session keeps your work; save the project again in a folder you can "
                                 "write to, or free some space on that disk."));
    }
}

void ContentView::openProject(const QString& file) {
    // One load at a time, and none during a scan: either would scan into the session the other
    // is filling.
    if (isLoadingProject()) return;
    QString chosen = file;
    if (chosen.isEmpty()) {
        QFileDialog dialog(window(), QStringLiteral("Open KorvelSync Project"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(projectFilter);
        dialog.setWindowModality(Qt::WindowModal);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        chosen = dialog.selectedFiles().front();
    }
    setLoadingProject(true);
    const fs::path source(chosen.toStdString());
    try {
        services_.controller().loadProject(source,
                                           [view = QPointer<ContentView>(this)] {
                                               if (view) view->setLoadingProject(false);
                                           });
        // The project is a new session being scanned: the window shows its scan and then its
        // clips, from whatever page the user opened it on.
        selectTab(SidebarTab::import);
    } catch (const std::exception& error) {
        setLoadingProject(false);
        showError(projectProblem(QStringLiteral("open the project"), source, error.what()) +
                  QStringLiteral("\n\nThe session open now is kept as it was."));
    }
}

}  // namespace korvel::app
