#include "detail/fullscreen_player_window.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "design_kit/fonts.h"
#include "playback/missing_media_note.h"
#include "view_parts.h"

namespace korvel::app {

namespace {

// X key codes (evdev + 8) of the keys the window knows, by their place on the keyboard.
enum FullscreenScanCode : quint32 {
    kFullscreenEscape = 9,
    kFullscreenF = 41,
    kFullscreenJ = 44,
    kFullscreenK = 45,
    kFullscreenL = 46,
    kFullscreenSpace = 65,
    kFullscreenLeft = 113,
    kFullscreenRight = 114,
};

int qtKeyOfScanCode(quint32 scanCode) {
    switch (scanCode) {
        case kFullscreenEscape: return Qt::Key_Escape;
        case kFullscreenF: return Qt::Key_F;
        case kFullscreenJ: return Qt::Key_J;
        case kFullscreenK: return Qt::Key_K;
        case kFullscreenL: return Qt::Key_L;
        case kFullscreenSpace: return Qt::Key_Space;
        case kFullscreenLeft: return Qt::Key_Left;
        case kFullscreenRight: return Qt::Key_Right;
        default: return 0;
    }
}

}  // namespace

FullscreenKey fullscreenKeyOf(quint32 nativeScanCode, int qtKey, Qt::KeyboardModifiers modifiers) {
    using A = korvel::ShortcutAction;
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    // A real key press carries its position; only a synthesised one is read by its name.
    const int key = nativeScanCode != 0 ? qtKeyOfScanCode(nativeScanCode) : qtKey;
    switch (key) {
        case Qt::Key_Escape:
        case Qt::Key_F: return {true, std::nullopt};
        case Qt::Key_Space: return {false, A::playPause};
        case Qt::Key_J: return {false, A::shuttleReverse};
        case Qt::Key_K: return {false, A::shuttleStop};
        case Qt::Key_L: return {false, A::shuttleForward};
        case Qt::Key_Left: return {false, shift ? A::stepBackward5 : A::stepBackward};
        case Qt::Key_Right: return {false, shift ? A::stepForward5 : A::stepForward};
        default: return {};
    }
}

FullscreenPlayerWindow::FullscreenPlayerWindow(VideoSurface::FrameSource source)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("KorvelSync Fullscreen"));
    setAccessibleName(QStringLiteral("Fullscreen player"));
    // A window of the main window's playback: it never keeps the application running alone.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    fillBackground(this, Qt::black);
    surface_ = new VideoSurface(this);
    surface_->setAccessibleName(QStringLiteral("Fullscreen picture"));
    surface_->setFocusPolicy(Qt::NoFocus);
    surface_->follow(std::move(source));

    hint_ = new QLabel(QStringLiteral("ESC or F to exit · Space play/pause · ←/→ step frame · J/K/L shuttle"), this);
    hint_->setFont(design_kit::systemFont(14));
    QPalette palette = hint_->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    hint_->setPalette(palette);
    hint_->setAccessibleName(QStringLiteral("Fullscreen keys"));
    // A dark backing keeps the line readable over a bright picture.
    hint_->setStyleSheet(QStringLiteral("QLabel{background:rgba(0,0,0,140);border-radius:4px;padding:4px 8px;}"));
    hintOpacity_ = new QGraphicsOpacityEffect(hint_);
    hintOpacity_->setOpacity(0.6);
    hint_->setGraphicsEffect(hintOpacity_);
    hint_->adjustSize();
    // Fully readable for a few seconds, then it fades out and stays invisible.
    QTimer::singleShot(hintVisibleMs, this, [this] {
        auto* fade = new QPropertyAnimation(hintOpacity_, "opacity", this);
        fade->setDuration(hintFadeMs);
        fade->setEndValue(0.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    });
    // Farther in from the edges than on the page: the display may be a client's screen across
    // the room, and the key hint keeps its corner.
    missingNote_ = new MissingMediaNote(this, 64);
}

void FullscreenPlayerWindow::showMissingFiles(const std::filesystem::path& cameraFile,
                                              const std::filesystem::path& recording) {
    missingNote_->showFor(cameraFile, recording);
}

QLabel* FullscreenPlayerWindow::missingNote() const { return missingNote_; }

QString FullscreenPlayerWindow::hintText() const { return hint_->text(); }
double FullscreenPlayerWindow::hintOpacity() const { return hintOpacity_->opacity(); }

void FullscreenPlayerWindow::placeHint() {
    surface_->setGeometry(rect());
    hint_->move(20, height() - 20 - hint_->height());
    hint_->raise();
}

void FullscreenPlayerWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeHint();
}

void FullscreenPlayerWindow::keyPressEvent(QKeyEvent* event) {
    const FullscreenKey key = fullscreenKeyOf(event->nativeScanCode(), event->key(), event->modifiers());
    if (!key.handled()) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (key.exit) {
        if (onExit) onExit();
    } else if (onAction) {
        onAction(*key.action);
    }
}

void FullscreenPlayerWindow::closeEvent(QCloseEvent* event) {
    // Closed from outside (the window manager, quitting): the manager lets it go.
    QWidget::closeEvent(event);
    if (onExit) onExit();
}

FullscreenManager& FullscreenManager::shared() {
    auto* app = QCoreApplication::instance();
    if (auto* existing = app->findChild<FullscreenManager*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
    return *new FullscreenManager(app);
}

FullscreenManager::FullscreenManager(QObject* parent) : QObject(parent) {}

void FullscreenManager::show(QObject& owner, VideoSurface::FrameSource source, int64_t screenIndex,
                             std::function<void(korvel::ShortcutAction)> act) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) return;
    const int index = static_cast<int>(std::clamp<int64_t>(screenIndex, 0, screens.size() - 1));
    hide();
    QScreen* screen = screens[index];
    auto* window = new FullscreenPlayerWindow(std::move(source));
    // The work runs after the key event, from the manager, and only for the window still open:
    // exiting deletes the window, which must not happen inside its own event handling.
    const QPointer<FullscreenPlayerWindow> opened(window);
    window->onExit = [this, opened] {
        QMetaObject::invokeMethod(
            this, [this, opened] {
                if (opened && opened == window_) hide();
            },
            Qt::QueuedConnection);
    };
    window->onAction = [this, opened, act = std::move(act)](korvel::ShortcutAction action) {
        QMetaObject::invokeMethod(
            this, [this, opened, act, action] {
                if (opened && opened == window_ && act) act(action);
            },
            Qt::QueuedConnection);
    };
    window->setScreen(screen);
    window->setGeometry(screen->geometry());
    window->showFullScreen();
    window->raise();
    window->activateWindow();
    window_ = window;
    currentScreenIndex_ = index;
    ownerGone_ = connect(&owner, &QObject::destroyed, this, &FullscreenManager::hide);
    emit showingChanged(true);
}

void FullscreenManager::hide() {
    disconnect(ownerGone_);
    if (!window_) return;
    FullscreenPlayerWindow* window = window_;
    window_ = nullptr;
    window->onExit = nullptr;  // its closing is this
    delete window;
    emit showingChanged(false);
}

}  // namespace korvel::app
