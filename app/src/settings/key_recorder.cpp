#include "settings/key_recorder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include "core/shortcuts/binding_store.h"
#include "timeline/timeline_key_monitor.h"

namespace korvel::app {

void showWarning(QWidget* parent, const QString& title, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

KeyRecorder::KeyRecorder(korvel::BindingStore& store, QWidget* dialogParent)
    : QObject(dialogParent), store_(store), dialogParent_(dialogParent) {}

KeyRecorder::~KeyRecorder() {
    if (action_) qApp->removeEventFilter(this);
}

void KeyRecorder::setRecordingAction(std::optional<korvel::ShortcutAction> action) {
    if (action == action_) return;
    // Installed while recording only, so that no key is touched the rest of the time.
    if (action && !action_) qApp->installEventFilter(this);
    if (!action && action_) qApp->removeEventFilter(this);
    action_ = action;
    emit recordingChanged();
}

bool KeyRecorder::eventFilter(QObject* watched, QEvent* event) {
    Q_UNUSED(watched);
    const QEvent::Type type = event->type();
    if (!action_ || (type != QEvent::ShortcutOverride && type != QEvent::KeyPress &&
                     type != QEvent::KeyRelease))
        return false;
    auto& keyEvent = static_cast<QKeyEvent&>(*event);
    // Claiming the override keeps a menu's shortcut from acting on the key; the press follows.
    if (type == QEvent::ShortcutOverride) {
        keyEvent.accept();
        return true;
    }
    // Every window of the application sees the press once, at its window.
    if (type == QEvent::KeyPress && watched->isWindowType()) handle(keyEvent);
    return true;
}

void KeyRecorder::handle(const QKeyEvent& event) {
    const korvel::ShortcutAction action = *action_;
    // A modifier on its own is part of the combination still to come.
    switch (event.key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_CapsLock:
            return;
        default:
            break;
    }
    setRecordingAction(std::nullopt);
    if (event.key() == Qt::Key_Escape) return;
    const auto shortcut = korvel::Shortcut::decode(TimelineKeyMonitor::keyPressOf(event));
    if (!shortcut) return;
    const std::vector<korvel::ShortcutAction> others = store_.conflicts(*shortcut, action);
    if (others.empty()) {
        store(action, *shortcut);
        return;
    }
    QStringList names;
    for (const korvel::ShortcutAction other : others)
        names << QStringLiteral("“%1”").arg(
            QString::fromUtf8(korvel::ShortcutCatalogue::info(other).label.data(),
                              qsizetype(korvel::ShortcutCatalogue::info(other).label.size())));
    const auto label = korvel::ShortcutCatalogue::info(action).label;
    const QString key = QString::fromStdString(shortcut->displayString());
    // Where two actions share a key, the one listed first runs; say which before it happens.
    const bool recordedRunsFirst = action < others.front();
    const QString runs =
        recordedRunsFirst
            ? QStringLiteral("The key would then run “%1”, no longer %2.")
                  .arg(QString::fromUtf8(label.data(), qsizetype(label.size())), names.front())
            : QStringLiteral("The key would still run %1; “%2” would not be reached by it.")
                  .arg(names.front(), QString::fromUtf8(label.data(), qsizetype(label.size())));
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Key already in use"),
                                QStringLiteral("%1 is already bound to %2. %3")
                                    .arg(key, names.join(QStringLiteral(", ")), runs),
                                QMessageBox::NoButton, dialogParent_);
    box->setObjectName(QStringLiteral("keyConflict"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPushButton* keep = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* bind = box->addButton(QStringLiteral("Bind Anyway"), QMessageBox::AcceptRole);
    box->setDefaultButton(keep);
    connect(bind, &QPushButton::clicked, this,
            [this, action, shortcut = *shortcut] { store(action, shortcut); });
    conflict_ = box;
    box->open();
}

void KeyRecorder::store(korvel::ShortcutAction action, const korvel::Shortcut& shortcut) {
    try {
        store_.setBinding(action, shortcut);
    } catch (const korvel::BindingStoreError& error) {
        showWarning(dialogParent_, QStringLiteral("Keyboard bindings not saved"),
                    QString::fromUtf8(error.what()));
    }
}

}  // namespace korvel::app
