#include "timeline/timeline_key_monitor.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

#include "key_names.h"

namespace korvel::app {
namespace {

using korvel::Shortcut;
using NamedKey = Shortcut::NamedKey;

// X keycodes (evdev + 8) of the comma and period keys: Shift turns their text into "<" and ">".
constexpr quint32 kCommaScanCode = 59;
constexpr quint32 kPeriodScanCode = 60;

NamedKey namedKeyOf(const QKeyEvent& event) {
    if (event.nativeScanCode() == kCommaScanCode) return NamedKey::comma;
    if (event.nativeScanCode() == kPeriodScanCode) return NamedKey::period;
    switch (event.key()) {
        case Qt::Key_Return:
            return NamedKey::returnMain;
        case Qt::Key_Enter:
            return NamedKey::returnKeypad;
        case Qt::Key_Space:
            return NamedKey::space;
        case Qt::Key_Escape:
            return NamedKey::escape;
        case Qt::Key_Left:
            return NamedKey::arrowLeft;
        case Qt::Key_Right:
            return NamedKey::arrowRight;
        case Qt::Key_Down:
            return NamedKey::arrowDown;
        case Qt::Key_Up:
            return NamedKey::arrowUp;
        case Qt::Key_Comma:
            return NamedKey::comma;
        case Qt::Key_Period:
            return NamedKey::period;
        case Qt::Key_K:
            return NamedKey::k;
        case Qt::Key_J:
            return NamedKey::j;
        case Qt::Key_L:
            return NamedKey::l;
        default:
            return NamedKey::none;
    }
}

// A slider with the keyboard (one the person clicked or tabbed to) steps with the arrow keys,
// by its own fine step; the timeline keeps every other key.
bool steppedBySlider(const QKeyEvent& event) {
    if (!qobject_cast<QAbstractSlider*>(QApplication::focusWidget())) return false;
    switch (event.key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down: return true;
        default: return false;
    }
}

}  // namespace

TimelineKeyMonitor::TimelineKeyMonitor(const korvel::BindingStore& store, QWidget* host)
    : QObject(host), host_(host), interpreter_(store) {
    qApp->installEventFilter(this);
    // A K held while the window loses the keyboard is never released here.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { interpreter_.reset(); });
}

TimelineKeyMonitor::~TimelineKeyMonitor() { qApp->removeEventFilter(this); }

Shortcut::KeyPress TimelineKeyMonitor::keyPressOf(const QKeyEvent& event) {
    const Shortcut::ModifierSet modifiers = modifiersOf(event.modifiers());
    // Qt names a character key by its upper-case code point; special keys lie above Unicode.
    const int key = event.key();
    const char32_t code = key > 0 && key < 0x110000 ? char32_t(key) : 0;
    const QString own = code != 0 ? QString::fromUcs4(&code, 1).toLower() : QString();
    return {namedKeyOf(event), event.text().toStdString(), own.toStdString(), modifiers};
}

bool TimelineKeyMonitor::isTypingFocused() {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) return false;
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
        qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus)) {
        return true;
    }
    const auto* combo = qobject_cast<QComboBox*>(focus);
    return combo != nullptr && combo->isEditable();
}

bool TimelineKeyMonitor::listens(QObject* watched) const {
    // Every key event reaches the window first; acting there sees it exactly once.
    if (host_ == nullptr || !host_->isVisible() || !watched->isWindowType()) return false;
    QWindow* window = host_->window()->windowHandle();
    return watched == window && QGuiApplication::focusWindow() == window &&
           QApplication::activeModalWidget() == nullptr && !isTypingFocused();
}

bool TimelineKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    const bool press = event->type() == QEvent::KeyPress;
    if ((!press && event->type() != QEvent::KeyRelease) || !listens(watched)) return false;
    const auto& keyEvent = static_cast<const QKeyEvent&>(*event);
    if (steppedBySlider(keyEvent)) return false;
    // An auto-repeat arrives as a release and a press; only the press counts.
    if (!press && keyEvent.isAutoRepeat()) return keyEvent.key() == Qt::Key_K;
    const korvel::KeyEvent core{press ? korvel::KeyEvent::Type::down : korvel::KeyEvent::Type::up,
                                keyPressOf(keyEvent), keyEvent.isAutoRepeat()};
    const auto outcome = interpreter_.handle(core);
    if (outcome.deliver) emit actionTriggered(*outcome.deliver);
    return outcome.swallow;
}

}  // namespace korvel::app
