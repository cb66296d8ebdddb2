#pragma once
// Records the next key press anywhere in the application as one action's binding. While an
// action is being recorded the recorder filters the application's key events: Escape cancels,
// a key that cannot be bound ends the recording unchanged, and a bindable key is stored in the
// binding store. A key that another action already uses is not stored at once: the recorder
// asks first, since a shared key runs only the first of its actions in catalogue order. The
// key press itself is swallowed, so that it has no other effect (Ctrl+Q does not quit).
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <optional>

#include "core/shortcuts/shortcut_action.h"

class QKeyEvent;
class QWidget;

namespace korvel {
class BindingStore;
}

namespace korvel::app {

class KeyRecorder final : public QObject {
    Q_OBJECT
  public:
    // `dialogParent` carries the warning about a key in use and any failure to save.
    KeyRecorder(korvel::BindingStore& store, QWidget* dialogParent);
    ~KeyRecorder() override;

    const std::optional<korvel::ShortcutAction>& recordingAction() const { return action_; }
    // Starts recording `action`, or moves the recording to it; none stops recording.
    void setRecordingAction(std::optional<korvel::ShortcutAction> action);
    // The question open about a key in use, if any.
    QMessageBox* pendingConflict() const { return conflict_; }

  signals:
    void recordingChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void handle(const QKeyEvent& event);
    void store(korvel::ShortcutAction action, const korvel::Shortcut& shortcut);

    korvel::BindingStore& store_;
    QWidget* dialogParent_;
    std::optional<korvel::ShortcutAction> action_;
    QPointer<QMessageBox> conflict_;
};

// Shows a window-modal warning over `parent` without waiting for it.
void showWarning(QWidget* parent, const QString& title, const QString& text);

}  // namespace korvel::app
