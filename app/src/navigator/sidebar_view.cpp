#include "navigator/sidebar_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/app_services.h"
#include "shell/content_view.h"
#include "shell/controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"
#include "navigator/folder_lockit_badge.h"
#include "navigator/session_list_model.h"
#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;

namespace {

constexpr int workflowTabRole = Qt::UserRole + 1;

QToolButton* headerButton(const QString& symbol, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(dk::symbolIcon(symbol, dk::color::accent(), 16));
    button->setIconSize(QSize(18, 18));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(tip);
    dk::Tooltip::install(button, tip, std::nullopt, dk::Edge::bottom);
    return button;
}

QString clipCount(int64_t count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" clip") : QStringLiteral(" clips"));
}

}  // namespace

// The badge's hover text: an invisible stand-in over the hovered badge carries the kit's tooltip,
// so the bubble shows under the badge although the badge itself is painted.
struct SidebarView::Hover {
    QWidget* anchor = nullptr;
    dk::Tooltip* tooltip = nullptr;
    QString folder;
};

SidebarView::SidebarView(AppServices& services, ContentView& content, LockitAccount* account, QWidget* parent)
    : QWidget(parent),
      services_(services),
      content_(content),
      store_(services.sessionManager()),
      controller_(services.controller()),
      hover_(std::make_unique<Hover>()) {
    setObjectName(QStringLiteral("Sidebar"));
    setAccessibleName(QStringLiteral("Sidebar"));
    if (!account) account = &services.lockitAccount();
    badges_ = new FolderLockitBadges(*account, store_, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildHeader(layout);

    stack_ = new QStackedWidget(this);
    emptyState_ = new QWidget(stack_);
    emptyState_->setAccessibleName(QStringLiteral("No sessions"));
    auto* emptyLayout = new QVBoxLayout(emptyState_);
    emptyLayout->setSpacing(4);
    emptyLayout->addStretch(1);
    auto* tray = new QLabel(emptyState_);
    tray->setPixmap(dk::symbolPixmap(QStringLiteral("tray"), 20, dk::withOpacity(dk::color::textTertiary(), 0.6),
                                     devicePixelRatioF()));
    tray->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(tray);
    QLabel* hint = makeLabel(QStringLiteral("Press + for a new session"), "AvenirNext-Regular", 12,
                             dk::color::textTertiary(), emptyState_);
    hint->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(hint);
    emptyLayout->addStretch(1);
    stack_->addWidget(emptyState_);

    model_ = new SessionListModel(store_, this);
    delegate_ = new SessionListDelegate(*badges_, this);
    sessionList_ = new QListView(stack_);
    sessionList_->setAccessibleName(QStringLiteral("Sessions"));
    sessionList_->setModel(model_);
    sessionList_->setItemDelegate(delegate_);
    sessionList_->setFrameShape(QFrame::NoFrame);
    sessionList_->setStyleSheet(QStringLiteral("QListView { background: transparent; padding: 0 8px 8px 8px; }"));
    sessionList_->viewport()->setAutoFillBackground(false);
    sessionList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    sessionList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sessionList_->setMouseTracking(true);
    // A drag takes the selected rows: the press selects the one it picks up. The selection is
    // never drawn; the open session is what the rows mark.
    sessionList_->setSelectionMode(QAbstractItemView::SingleSelection);
    sessionList_->setDragDropMode(QAbstractItemView::DragDrop);
    sessionList_->setDefaultDropAction(Qt::CopyAction);
    sessionList_->setDragDropOverwriteMode(true);
    sessionList_->setDropIndicatorShown(true);
    sessionList_->setContextMenuPolicy(Qt::CustomContextMenu);
    sessionList_->viewport()->installEventFilter(this);
    stack_->addWidget(sessionList_);
    layout->addWidget(stack_, 1);

    hover_->anchor = new QWidget(sessionList_->viewport());
    hover_->anchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    hover_->anchor->hide();
    hover_->tooltip = dk::Tooltip::install(hover_->anchor, QString(), std::nullopt, dk::Edge::bottom);

    auto* divider = new QWidget(this);
    auto* dividerLayout = new QHBoxLayout(divider);
    dividerLayout->setContentsMargins(12, 0, 12, 0);
    auto* line = new QFrame(divider);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(dk::color::divider().name(QColor::HexArgb)));
    dividerLayout->addWidget(line);
    layout->addWidget(divider);
    layout->addWidget(buildWorkflow());

    connect(sessionList_, &QListView::clicked, this, &SidebarView::listClicked);
    connect(sessionList_, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = sessionList_->indexAt(at);
        if (!index.isValid()) return;
        QMenu* menu = buildContextMenu(index.row(), this);
        if (!menu) return;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(sessionList_->viewport()->mapToGlobal(at));
    });
    connect(model_, &QAbstractItemModel::modelReset, this, &SidebarView::storeChanged);
    connect(badges_, &FolderLockitBadges::changed, sessionList_->viewport(), qOverload<>(&QWidget::update));
    // The badge under the pointer says what it says now (a project chosen, a sign-in ended),
    // also while its tooltip is up.
    connect(badges_, &FolderLockitBadges::changed, this, [this] {
        if (!hover_->folder.isEmpty()) hover_->tooltip->setText(badges_->toolTip(hover_->folder));
    });
    connect(&content_, &ContentView::routed, this, &SidebarView::followTab);
    // A scan publishes into the session that is open when it ends: while one runs, no other
    // session is opened or started, so that it cannot land in (and overwrite) another day.
    connect(&services_.controllerBridge(), &ControllerBridge::changed, this, [this](const QString& field) {
        if (field == QLatin1String("scanState")) followScan();
    });
    storeChanged();
    followTab();
    followScan();
}

void SidebarView::followScan() {
    const bool scanning = isScanning(*controller_.scanState);
    sessionList_->setEnabled(!scanning);
    newSession_->setEnabled(!scanning);
}

SidebarView::~SidebarView() = default;

void SidebarView::buildHeader(QVBoxLayout* layout) {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 43, 12, 6);
    row->setSpacing(8);
    row->addWidget(makeLabel(QStringLiteral("Sessions"), "AvenirNext-DemiBold", 13, dk::DS::textActive(), header));
    count_ = makeLabel(QString(), "AvenirNext-Medium", 12, Qt::white, header);
    count_->setAccessibleName(QStringLiteral("Number of sessions"));
    count_->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 1px 6px; }")
                              .arg(dk::color::textSecondary().name(QColor::HexArgb)));
    row->addWidget(count_);
    row->addStretch(1);
    newFolder_ = headerButton(QStringLiteral("folder.badge.plus"), QStringLiteral("New folder (group sessions)"), header);
    newSession_ = headerButton(QStringLiteral("plus.circle.fill"), QStringLiteral("New session"), header);
    row->addWidget(newFolder_);
    row->addWidget(newSession_);
    connect(newFolder_, &QToolButton::clicked, this, &SidebarView::askForNewFolder);
    connect(newSession_, &QToolButton::clicked, this, &SidebarView::createNewSession);
    layout->addWidget(header);
}

QWidget* SidebarView::buildWorkflow() {
    workflowModel_ = new QStandardItemModel(this);
    auto* section = new QStandardItem(QStringLiteral("Configuration"));
    section->setFlags(Qt::ItemIsEnabled);
    section->setFont(dk::korvelFont(11, dk::FontWeight::demiBold));
    section->setForeground(dk::color::textTertiary());
    workflowModel_->appendRow(section);
    const std::pair<const char*, const char*> entries[] = {{"Global Settings", "gearshape"}, {"Diagnostics", "stethoscope"}};
    const SidebarTab tabs[] = {SidebarTab::settings, SidebarTab::diagnostics};
    for (int i = 0; i < 2; ++i) {
        auto* item = new QStandardItem(dk::symbolIcon(QString::fromLatin1(entries[i].second), dk::color::textSecondary(), 14),
                                       QString::fromLatin1(entries[i].first));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setData(static_cast<int>(tabs[i]), workflowTabRole);
        item->setFont(dk::korvelFont(13, dk::FontWeight::medium));
        item->setForeground(dk::DS::textActive());
        item->setAccessibleText(QString::fromLatin1(entries[i].first));
        workflowModel_->appendRow(item);
    }
    workflowList_ = new QListView(this);
    workflowList_->setAccessibleName(QStringLiteral("Configuration"));
    workflowList_->setModel(workflowModel_);
    workflowList_->setFixedHeight(110);
    workflowList_->setFrameShape(QFrame::NoFrame);
    workflowList_->setSpacing(2);
    workflowList_->setIconSize(QSize(16, 16));
    workflowList_->setStyleSheet(QStringLiteral("QListView { background: transparent; padding: 4px 8px; }"
                                                "QListView::item { padding: 3px 4px; border-radius: 5px; }"
                                                "QListView::item:selected { background: %1; color: %2; }")
                                     .arg(dk::color::selection().name(QColor::HexArgb), dk::DS::textActive().name()));
    workflowList_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(workflowList_, &QListView::clicked, this, [this](const QModelIndex& index) {
        const QVariant tab = index.data(workflowTabRole);
        if (tab.isValid()) content_.selectTab(static_cast<SidebarTab>(tab.toInt()));
    });
    return workflowList_;
}

void SidebarView::followTab() {
    const SidebarTab tab = content_.state().selectedTab;
    for (int row = 0; row < workflowModel_->rowCount(); ++row) {
        const QModelIndex index = workflowModel_->index(row, 0);
        const QVariant value = index.data(workflowTabRole);
        if (value.isValid() && static_cast<SidebarTab>(value.toInt()) == tab) {
            workflowList_->setCurrentIndex(index);
            return;
        }
    }
    workflowList_->clearSelection();
    workflowList_->setCurrentIndex(QModelIndex());
}

void SidebarView::storeChanged() {
    const auto& sessions = *store_.sessions;
    count_->setVisible(!sessions.empty());
    count_->setText(QString::number(sessions.size()));
    const bool empty = sessions.empty() && store_.folderNames().empty();
    stack_->setCurrentWidget(empty ? emptyState_ : static_cast<QWidget*>(sessionList_));
}

void SidebarView::listClicked(const QModelIndex& index) {
    if (!index.isValid()) return;
    const auto& row = model_->row(index.row());
    if (row.isHeader) {
        const QPoint at = sessionList_->viewport()->mapFromGlobal(QCursor::pos());
        if (!row.folder.isEmpty() && delegate_->badgeRect(sessionList_->visualRect(index), row.folder).contains(at))
            pressBadge(index.row());
        return;
    }
    activateRow(index.row());
}

void SidebarView::activateRow(int row) {
    const auto& entry = model_->row(row);
    if (entry.isHeader || isScanning(*controller_.scanState)) return;
    content_.openSession(entry.session.id);
}

void SidebarView::pressBadge(int row) {
    const auto& entry = model_->row(row);
    if (!entry.isHeader || entry.folder.isEmpty()) return;
    const QRect local = delegate_->badgeRect(sessionList_->visualRect(model_->index(row)), entry.folder);
    const QRect global(sessionList_->viewport()->mapToGlobal(local.topLeft()), local.size());
    badges_->press(entry.folder, global, window());
}

QMenu* SidebarView::buildContextMenu(int row, QWidget* parent) {
    const SessionListModel::Row entry = model_->row(row);
    auto* menu = new QMenu(parent);
    if (entry.isHeader) {
        if (entry.folder.isEmpty()) {
            delete menu;
            return nullptr;
        }
        const QString name = entry.folder;
        menu->addAction(QStringLiteral("Rename Folder…"), this, [this, name] { askToRenameFolder(name); });
        if (!SessionListModel::sessions(store_, name).empty()) {
            menu->addAction(QStringLiteral("Move or delete all sessions first"))->setEnabled(false);
        } else {
            menu->addAction(QStringLiteral("Delete Folder"), this,
                            [this, name] { store_.deleteEmptyFolder(name.toStdString()); });
        }
        return menu;
    }
    const korvel::Uuid id = entry.session.id;
    menu->addAction(QStringLiteral("Rename…"), this, [this, id] { askToRenameSession(id); });
    if (const auto suggestion = store_.suggestedSessionName(id)) {
        const std::string name = *suggestion;
        menu->addAction(QStringLiteral("Auto-name: ") + QString::fromStdString(name), this,
                        [this, id, name] { store_.rename(id, name); });
    }
    menu->addSeparator();
    QMenu* move = menu->addMenu(QStringLiteral("Move to folder"));
    const auto folders = store_.folderNames();
    for (const std::string& folder : folders)
        move->addAction(QString::fromStdString(folder), this, [this, id, folder] { store_.setFolder(id, folder); });
    if (!folders.empty()) move->addSeparator();
    move->addAction(QStringLiteral("New folder…"), this, [this, id] { askToMoveSession(id); });
    if (entry.session.folder) {
        move->addSeparator();
        move->addAction(QStringLiteral("Remove from folder"), this, [this, id] { store_.setFolder(id, std::nullopt); });
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete"), this, [this, id] { askToDeleteSession(id); });
    return menu;
}

void SidebarView::createNewSession() {
    if (isScanning(*controller_.scanState)) return;
    store_.newSession(controller_);
    content_.selectTab(SidebarTab::import);
}

void SidebarView::askForNewFolder() {
    const auto name = prompt({QStringLiteral("New folder"),
                              QStringLiteral("Empty folder. Right-click a session and pick 'Move to folder' to put it in here."),
                              QStringLiteral("Folder name"), QString(), QStringLiteral("Create")});
    if (name) store_.createFolder(name->toStdString());
}

void SidebarView::askToRenameSession(const korvel::Uuid& id) {
    QString draft;
    if (const auto suggestion = store_.suggestedSessionName(id)) {
        draft = QString::fromStdString(*suggestion);
    } else {
        for (const auto& session : *store_.sessions)
            if (session.id == id) draft = QString::fromStdString(session.name);
    }
    const auto name = prompt({QStringLiteral("Rename session"), QString(), QStringLiteral("Session name"), draft,
                              QStringLiteral("Rename")});
    if (name) store_.rename(id, name->toStdString());
}

void SidebarView::askToMoveSession(const korvel::Uuid& id) {
    QString draft;
    for (const auto& session : *store_.sessions)
        if (session.id == id && session.folder) draft = QString::fromStdString(*session.folder);
    const auto name = prompt({QStringLiteral("Move to folder"), QString(), QStringLiteral("Folder name (empty = ungroup)"),
                              draft, QStringLiteral("Move")});
    if (name) store_.setFolder(id, name->toStdString());
}

void SidebarView::askToRenameFolder(const QString& folder) {
    const auto name = prompt({QStringLiteral("Rename folder"), QString(), QStringLiteral("Folder name"), folder,
                              QStringLiteral("Rename")});
    if (name) store_.renameFolder(folder.toStdString(), name->toStdString());
}

void SidebarView::askToDeleteSession(const korvel::Uuid& id) {
    const auto& sessions = *store_.sessions;
    const auto found = std::find_if(sessions.begin(), sessions.end(), [&](const auto& s) { return s.id == id; });
    if (found == sessions.end()) return;
    // Deleting removes the session's files for good, so it is asked first, naming what goes.
    const QString name = QString::fromStdString(found->name);
    const QString text = QStringLiteral("“%1” and its %2 will be removed from the library. This cannot be undone.")
                             .arg(name, clipCount(found->groupCount));
    if (!confirm(QStringLiteral("Delete session “%1”?").arg(name), text, QStringLiteral("Delete"))) return;
    store_.deleteSession(id);
}

std::optional<QString> SidebarView::prompt(const TextPrompt& request) {
    if (prompter_) return prompter_(request);
    QInputDialog dialog(window());
    dialog.setWindowTitle(request.title);
    // The title is the window's; the body holds only what the title does not say.
    dialog.setLabelText(request.message);
    dialog.setTextValue(request.text);
    dialog.setOkButtonText(request.confirm);
    dialog.setCancelButtonText(QStringLiteral("Cancel"));
    dialog.setWindowModality(Qt::WindowModal);
    if (auto* field = dialog.findChild<QLineEdit*>()) {
        field->setPlaceholderText(request.placeholder);
        field->setAccessibleName(request.placeholder);
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

bool SidebarView::confirm(const QString& title, const QString& text, const QString& action) {
    if (confirmer_) return confirmer_(title, text, action);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("KorvelSync"), title, QMessageBox::NoButton, window());
    box.setInformativeText(text);
    QPushButton* go = box.addButton(action, QMessageBox::DestructiveRole);
    box.setDefaultButton(box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole));
    box.setWindowModality(Qt::WindowModal);
    box.exec();
    return box.clickedButton() == go;
}

bool SidebarView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sessionList_->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            const QModelIndex index = sessionList_->indexAt(at);
            QString folder;
            QRect badge;
            if (index.isValid() && model_->row(index.row()).isHeader) {
                folder = model_->row(index.row()).folder;
                if (!folder.isEmpty()) badge = delegate_->badgeRect(sessionList_->visualRect(index), folder);
            }
            if (!badge.contains(at)) folder.clear();
            if (folder != hover_->folder) {
                hover_->anchor->hide();  // ends the previous hover
                hover_->folder = folder;
                if (!folder.isEmpty()) {
                    hover_->anchor->setGeometry(badge);
                    hover_->anchor->show();
                    hover_->tooltip->setText(badges_->toolTip(folder));
                    hover_->tooltip->hoverEntered();
                }
            }
        } else if (event->type() == QEvent::Leave) {
            hover_->anchor->hide();
            hover_->folder.clear();
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvel::app
