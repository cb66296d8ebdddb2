#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include "about_window.h"
#include "app_services.h"
#include "commands.h"
#include "content_view.h"
#include "controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "update_checker.h"

namespace korvel::app {

namespace {

// How close to the edge of the frameless window a press starts a resize.
constexpr int kResizeMargin = 6;

// The rows of the Playback menu: the timeline keys with their bindings (the default ones until
// the binding store joins), shown as text.
struct PlaybackRow {
    const char* key;  // display form of the binding; empty while unbound
    const char* label;
};
constexpr PlaybackRow kPlaybackRows[] = {
    {"Space", "Play / Pause"},
    {nullptr, "J / K / L — Shuttle"},
    {"", "Nudge Audio +1 Frame"},
    {"", "Nudge Audio −1 Frame"},
    {nullptr, nullptr},  // separator
    {"C", "Clap Check Loop"},
    {"⇧C", "Update Clap Point"},
    {"A", "Toggle Audio Tracks"},
    {"⏎", "Mark Synced"},
    {"F", "Fullscreen Player"},
    {"⎋", "Clear Loop"},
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
    applyMinimumSize();
    qApp->installEventFilter(this);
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
    app->addSeparator();
    QAction* quit = app->addAction(QStringLiteral("Quit KorvelSync"), qApp, &QApplication::closeAllWindows);
    quit->setShortcut(QKeySequence::Quit);

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("Open Project…"), QKeySequence(Qt::CTRL | Qt::Key_O), this, post(command::openProject));
    file->addAction(QStringLiteral("Save Project…"), QKeySequence(Qt::CTRL | Qt::Key_S), this, post(command::saveProject));
    file->addSeparator();
    file->addAction(QStringLiteral("Export FCPXML…"), QKeySequence(Qt::CTRL | Qt::Key_E), this, post(command::showExportSheet));
    file->addAction(QStringLiteral("Room Tone Builder…"), this, post(command::showRoomToneBuilder));

    // Undo and redo name the controller's step ("Undo Rename Clip").
    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    korvel::ImportController& controller = services_.controller();
    QAction* undo = edit->addAction(QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), this,
                                    [&controller] { controller.undo(); });
    QAction* redo = edit->addAction(QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), this,
                                    [&controller] { controller.redo(); });
    auto refreshUndo = [&controller, undo, redo] {
        undo->setText(QString::fromStdString(controller.undoManager.undoMenuItemTitle()));
        redo->setText(QString::fromStdString(controller.undoManager.redoMenuItemTitle()));
        undo->setEnabled(controller.undoManager.canUndo());
        redo->setEnabled(controller.undoManager.canRedo());
    };
    connect(edit, &QMenu::aboutToShow, this, refreshUndo);
    refreshUndo();

    QMenu* playback = bar->addMenu(QStringLiteral("&Playback"));
    for (const PlaybackRow& row : kPlaybackRows) {
        if (row.label == nullptr) {
            playback->addSeparator();
            continue;
        }
        QString text = QString::fromUtf8(row.label);
        if (row.key != nullptr && *row.key != '\0') text = QString::fromUtf8(row.key) + QStringLiteral(" — ") + text;
        QAction* action = playback->addAction(text);
        // Text only: the keys work in the timeline views, not through the menu.
        action->setEnabled(false);
    }

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    QAction* feedback = help->addAction(QStringLiteral("Send Feedback…"), this, post(command::showFeedbackSheet));
    feedback->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Question));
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

bool MainWindow::event(QEvent* event) {
    // A window state change (restored, un-maximised) may have left it below the minimum.
    if (event->type() == QEvent::WindowStateChange) applyMinimumSize();
    return QMainWindow::event(event);
}

// The frameless window is resized from its edges through the window system.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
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
