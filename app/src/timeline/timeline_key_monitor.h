#pragma once
// Drives a timeline view from the keyboard. The monitor watches every key event that reaches
// its host's window, but acts only while that window is the active window, no modal dialog is
// open and no text field has the keyboard; then the core's TimelineKeyInterpreter decides
// (K-held convention, bindings, auto-repeat) and the monitor emits the action and swallows the
// key. Everything else passes on to the application.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "core/shortcuts/timeline_key_interpreter.h"

class QKeyEvent;

namespace korvel::app {

class TimelineKeyMonitor final : public QObject {
    Q_OBJECT
  public:
    // Listens for `host`'s window from now until it is destroyed. The store must outlive it.
    TimelineKeyMonitor(const korvel::BindingStore& store, QWidget* host);
    ~TimelineKeyMonitor() override;

    // The core's description of a Qt key event (the mapping documented in shortcut.h).
    static korvel::Shortcut::KeyPress keyPressOf(const QKeyEvent& event);
    // True while a text field (line edit, text edit, spin box, editable combo box) has focus.
    static bool isTypingFocused();

  signals:
    void actionTriggered(korvel::ShortcutAction action);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool listens(QObject* watched) const;

    QPointer<QWidget> host_;
    korvel::TimelineKeyInterpreter interpreter_;
};

}  // namespace korvel::app
