#include "shell/main_window.h"
#include "timeline/timeline_key_monitor.h"

#include <QMenu>
#include <QKeySequence>
#include <QKeyEvent>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QCloseEvent>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "shell/about_window.h"
#include "shell/app_services.h"
#include "shell/close_on_signal.h"
#include "shell/commands.h"
#include "shell/content_view.h"
#include "shell/controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "core/platform/user_defaults.h"
#include "core/utilities/app_storage_helper.h"
#include "core/shortcuts/binding_store.h"
#include "key_names.h"
#include "settings/keyboard_settings_tab.h"
#include "shell/update_checker.h"

namespace korvel::app {

namespace {

// How close to the edge of the frameless window a press starts a resize.
constexpr int kResizeMargin = 6;

// The rows of the Playback menu: the timeline keys with their current bindings, shown as text.
struct PlaybackRow {
    std::optional<korvel::ShortcutAction> action;  // the binding shown beside the label
    const char* label;                             // nullptr: a separator
};
const PlaybackRow kPlaybackRows[] = {
    {korvel::ShortcutAction::playPause, "Play / Pause"},
    {std::nullopt, "J / K / L — Shuttle"},
    {korvel::ShortcutAction::audioOffsetPlus, "Nudge Audio +1 Frame"},
    {korvel::ShortcutAction::audioOffsetMinus, "Nudge Audio −1 Frame"},
    {std::nullopt, nullptr},
    {korvel::ShortcutAction::clapCheck, "Clap Check Loop"},
    {korvel::ShortcutAction::updateClapPoint, "Update Clap Point"},
    {korvel::ShortcutAction::toggleAudioExpand, "Toggle Audio Tracks"},
    {korvel::ShortcutAction::toggleApproved, "Mark Synced"},
    {korvel::ShortcutAction::toggleFullscreen, "Fullscreen Player"},
    {korvel::ShortcutAction::clearLoop, "Clear Loop"},
};

}  // namespace

QSize effectiveMinimumSize(QSize wanted, QRect available) {
    if (!available.isValid()) return wanted;
    return wanted.boundedTo(available.size());
}

QRect clampedFrame(QRect frame, QSize size, QRect available) {
    QRect result(frame.topLeft(), size.expandedTo(frame.size()));
    if (!available.isValid()) return result;
    if (result.width() <= available.width())
        result.moveLeft(std::min(available.right() + 1 - result.width(), std::max(result.left(), available.left())));
    if (result.height() <= available.height())
        result.moveTop(std::min(available.bottom() + 1 - result.height(), std::max(result.top(), available.top())));
    return result;
}

MainWindow::MainWindow(AppServices& services, QWidget* parent) : QMainWindow(parent), services_(services) {
    setWindowTitle(QStringLiteral("KorvelSync"));
    setObjectName(QStringLiteral("mainWindow"));
    setAccessibleName(QStringLiteral("KorvelSync"));
    // The kit draws the window's own buttons; the title stays the window's name in window lists.
    setWindowFlag(Qt::FramelessWindowHint);
    setMouseTracking(true);
    content_ = new ContentView(services_, this);
    setCentralWidget(content_);
    buildMenus();
    resize(defaultSize);
    placeAt(std::nullopt);
    applyMinimumSize();
    qApp->installEventFilter(this);
}

QString MainWindow::frameFile() const {
    // Beside the settings, and only where they are kept: in a folder others could write, a file
    // planted there (a FIFO) would hold the start.
    const std::filesystem::path folder = services_.defaults().file().parent_path();
    if (korvel::AppStorageHelper::untrustedLevel(folder.parent_path(), folder)) return {};
    return QString::fromStdString((folder / "window.ini").string());
}

void MainWindow::rememberFrame() {
    remembersFrame_ = true;
    if (frameFile().isEmpty()) return;
    const QSettings settings(frameFile(), QSettings::IniFormat);
    const QRect frame = settings.value(QStringLiteral("mainWindow/frame")).toRect();
    if (frame.isValid()) placeAt(frame);
    if (settings.value(QStringLiteral("mainWindow/maximized")).toBool()) setWindowState(windowState() | Qt::WindowMaximized);
    applyMinimumSize();
}

void MainWindow::placeAt(std::optional<QRect> stored) {
    // The screen it was on, or the first screen when that one is gone or there is no frame.
    QScreen* screen = stored ? QGuiApplication::screenAt(stored->center()) : nullptr;
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
    QRect frame = stored.value_or(QRect(available.topLeft(), defaultSize));
    // Kept whole on that screen: on a screen smaller than the default size, such as a small
    // laptop's, the window fills the free area instead of reaching past its edges, where the
    // buttons along its top right could not be reached.
    if (available.isValid()) {
        frame.setSize(frame.size().boundedTo(available.size()));
        frame = clampedFrame(frame, frame.size(), available);
    }
    if (stored || frame.size() != defaultSize) setGeometry(frame);
}

void MainWindow::storeFrame() const {
    if (frameFile().isEmpty()) return;
    QSettings settings(frameFile(), QSettings::IniFormat);
    // A maximised window keeps the frame it goes back to.
    settings.setValue(QStringLiteral("mainWindow/frame"), isMaximized() ? normalGeometry() : geometry());
    settings.setValue(QStringLiteral("mainWindow/maximized"), isMaximized());
}

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setAccessibleName(QStringLiteral("Menu bar"));
    auto post = [](const char* name) { return [name] { CommandCenter::shared().post(QString::fromLatin1(name)); }; };

    // The application menu of the design; on this desktop it is the first menu, named after
    // the application.
    QMenu* app = bar->addMenu(QStringLiteral("&KorvelSync"));
    app->addAction(QStringLiteral("About KorvelSync"), this, &MainWindow::showAbout);
    app->addAction(QStringLiteral("Check for Updates…"), this, [this] { services_.updateChecker().checkNow(this); });
    app->addSeparator();
    QAction* settings = app->addAction(QStringLiteral("Settings…"), this, post(command::openSettings));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    app->addAction(QStringLiteral("Keyboard Shortcuts…"), this, [this] { showKeyboardSettingsWindow(services_, this); });
    app->addSeparator();
    QAction* quit = app->addAction(QStringLiteral("Quit KorvelSync"), qApp, &QApplication::closeAllWindows);
    quit->setShortcut(QKeySequence::Quit);

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    QAction* open = file->addAction(QStringLiteral("Open Project…"), this, post(command::openProject));
    boundItems_.push_back({open, korvel::ShortcutAction::openProject, false});
    // A second load must not start while one runs.
    connect(content_, &ContentView::projectLoadingChanged, open, [open](bool loading) { open->setEnabled(!loading); });
    boundItems_.push_back({file->addAction(QStringLiteral("Save Project…"), this, post(command::saveProject)),
                           korvel::ShortcutAction::saveProject, false});
    file->addSeparator();
    file->addAction(QStringLiteral("Export FCPXML…"), QKeySequence(Qt::CTRL | Qt::Key_E), this, post(command::showExportSheet));
    file->addAction(QStringLiteral("Room Tone Builder…"), this, post(command::showRoomToneBuilder));

    // Undo and redo name the controller's step ("Undo Rename Clip").
    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    korvel::ImportController& controller = services_.controller();
    QAction* undo = edit->addAction(QStringLiteral("Undo"), this, [&controller] { controller.undo(); });
    QAction* redo = edit->addAction(QStringLiteral("Redo"), this, [&controller] { controller.redo(); });
    boundItems_.push_back({undo, korvel::ShortcutAction::undo, false});
    boundItems_.push_back({redo, korvel::ShortcutAction::redo, false});
    auto refreshUndo = [&controller, undo, redo] {
        undo->setText(QString::fromStdString(controller.undoManager.undoMenuItemTitle()));
        redo->setText(QString::fromStdString(controller.undoManager.redoMenuItemTitle()));
        undo->setEnabled(controller.undoManager.canUndo());
        redo->setEnabled(controller.undoManager.canRedo());
    };
    connect(edit, &QMenu::aboutToShow, this, refreshUndo);
    // The items follow every edit, so that their keys work before the menu is ever opened (a
    // disabled item takes no key).
    connect(&services_.controllerBridge(), &ControllerBridge::changed, this, refreshUndo);
    refreshUndo();

    QMenu* playback = bar->addMenu(QStringLiteral("&Playback"));
    for (const PlaybackRow& row : kPlaybackRows) {
        if (row.label == nullptr) {
            playback->addSeparator();
            continue;
        }
        QAction* action = playback->addAction(QString::fromUtf8(row.label));
        // Text only: the keys work in the timeline views, not through the menu.
        action->setEnabled(false);
        action->setData(QString::fromUtf8(row.label));
        if (row.action) boundItems_.push_back({action, *row.action, true});
    }

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    QAction* feedback = help->addAction(QStringLiteral("Send Feedback…"), this, post(command::showFeedbackSheet));
    feedback->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Question));

    applyBindings();
    connect(&services_, &AppServices::bindingsChanged, this, &MainWindow::applyBindings);
}

void MainWindow::applyBindings() {
    const korvel::BindingStore& store = services_.bindingStore();
    // A key on two menu items would reach neither. The items with a key of their own (Settings,
    // Export, Send Feedback, Quit) keep it whatever the bindings say, and of two commands bound
    // to one key the first in the catalogue takes it, as the keyboard settings tell; the other
    // goes without a key and is still chosen from its menu.
    std::vector<QKeySequence> taken;
    for (QAction* top : menuBar()->actions()) {
        if (!top->menu()) continue;
        for (QAction* item : top->menu()->actions()) {
            const bool bound = std::any_of(boundItems_.begin(), boundItems_.end(),
                                           [item](const BoundMenuItem& b) { return b.menuItem == item; });
            if (!bound && !item->shortcut().isEmpty()) taken.push_back(item->shortcut());
        }
    }
    std::vector<const BoundMenuItem*> inCatalogueOrder;
    for (const BoundMenuItem& item : boundItems_) inCatalogueOrder.push_back(&item);
    std::stable_sort(inCatalogueOrder.begin(), inCatalogueOrder.end(),
                     [](const BoundMenuItem* a, const BoundMenuItem* b) { return a->action < b->action; });
    for (const BoundMenuItem* bound : inCatalogueOrder) {
        const BoundMenuItem& item = *bound;
        const korvel::Shortcut shortcut = store.binding(item.action);
        if (!item.textOnly) {
            QKeySequence key = keySequenceOf(shortcut);
            if (std::find(taken.begin(), taken.end(), key) != taken.end()) key = QKeySequence();
            if (!key.isEmpty()) taken.push_back(key);
            item.menuItem->setShortcut(key);
            continue;
        }
        // The key's display form before the label ("⇧C — Update Clap Point"), nothing while unbound.
        QString text = item.menuItem->data().toString();
        if (!shortcut.isUnbound()) text = QString::fromStdString(shortcut.displayString()) + QStringLiteral(" — ") + text;
        item.menuItem->setText(text);
    }
}

void MainWindow::showAbout() { AboutWindow::showShared(this); }

void MainWindow::applyMinimumSize() {
    QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
    const QSize minimum = effectiveMinimumSize(minimumContentSize, available);
    setMinimumSize(minimum);
    if (width() < minimum.width() || height() < minimum.height()) setGeometry(clampedFrame(geometry(), minimum, available));
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    applyMinimumSize();
    if (QWindow* handle = windowHandle())
        connect(handle, &QWindow::screenChanged, this, &MainWindow::applyMinimumSize, Qt::UniqueConnection);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    const std::optional<QString> unsaved = services_.saveBeforeQuitting();
    if (unsaved && property(kClosingForSignal).toBool()) {
        // Nobody may be there to answer: said where the run's output goes.
        std::fprintf(stderr, "korvelsync-app: %s\n", unsaved->toLocal8Bit().constData());
    } else if (unsaved) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("KorvelSync"),
                        QStringLiteral("This session could not be saved"), QMessageBox::NoButton, this);
        box.setInformativeText(*unsaved);
        QPushButton* keep = box.addButton(QStringLiteral("Keep Open"), QMessageBox::RejectRole);
        box.addButton(QStringLiteral("Quit Without Saving"), QMessageBox::DestructiveRole);
        box.setDefaultButton(keep);
        box.setEscapeButton(keep);
        box.setWindowModality(Qt::WindowModal);
        box.exec();
        if (box.clickedButton() == keep || box.clickedButton() == nullptr) {
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && remembersFrame_) storeFrame();
}

bool MainWindow::event(QEvent* event) {
    // A window state change (restored, un-maximised) may have left it below the minimum.
    if (event->type() == QEvent::WindowStateChange) applyMinimumSize();
    return QMainWindow::event(event);
}

// The frameless window is resized from its edges through the window system.
bool MainWindow::menuCommandOverridesField(QObject* watched, QEvent* event) const {
    auto* field = qobject_cast<QWidget*>(watched);
    if (field == nullptr || field->window() != this || !TimelineKeyMonitor::isTypingFocused()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    // The editing keys a field needs keep their meaning there.
    for (const auto standard : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo,
                                QKeySequence::Redo, QKeySequence::SelectAll})
        if (key->matches(standard)) return false;
    for (QAction* top : menuBar()->actions()) {
        if (!top->menu()) continue;
        for (QAction* item : top->menu()->actions())
            if (item->isEnabled() && item->shortcut() == pressed) return true;
    }
    return false;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // A menu command's key works while a text field has the keyboard (Ctrl+E would otherwise
    // move the field's cursor to the end of its line): the field does not claim it.
    if (event->type() == QEvent::ShortcutOverride && menuCommandOverridesField(watched, event)) {
        event->ignore();
        return true;
    }
    if (event->type() != QEvent::MouseButtonPress || !isVisible() || isMaximized()) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const QPoint p = mapFromGlobal(mouse->globalPosition().toPoint());
    Qt::Edges edges;
    if (p.x() < kResizeMargin) edges |= Qt::LeftEdge;
    if (p.x() >= width() - kResizeMargin) edges |= Qt::RightEdge;
    if (p.y() < kResizeMargin) edges |= Qt::TopEdge;
    if (p.y() >= height() - kResizeMargin) edges |= Qt::BottomEdge;
    if (edges == Qt::Edges() || windowHandle() == nullptr) return false;
    return windowHandle()->startSystemResize(edges);
}

}  // namespace korvel::app
