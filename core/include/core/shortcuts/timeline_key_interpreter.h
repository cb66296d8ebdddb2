#pragma once

#include <optional>
#include <vector>

#include "core/shortcuts/binding_store.h"
#include "core/shortcuts/shortcut.h"

// The decisions of the timeline key monitor and of the key recorder, apart from any toolkit:
// the Qt side turns each key event into a `KeyEvent` (see shortcut.h for the mapping), asks
// here what to do, delivers the action and swallows or passes the event. Whether the monitor
// listens at all (its window active, no modal dialog open, no text field focused) is the Qt
// side's decision.
namespace korvel {

struct KeyEvent {
    enum class Type { down, up };
    Type type = Type::down;
    Shortcut::KeyPress press;
    bool isAutoRepeat = false;
};

// The K-held convention of editing applications on top of the binding store. K tapped alone
// runs the action bound to plain K when it is released; J or L pressed while K is held steps
// one frame, and their auto-repeats run the actions bound to the pseudo-keys "kHeldJ" and
// "kHeldL" (slow-motion scrub by default). Any other key runs its bound action, an
// auto-repeat only for actions that repeat when held. Only actions that reach the timeline are
// delivered; undo, redo, open and save pass on to the menus.
class TimelineKeyInterpreter {
  public:
    struct Outcome {
        bool swallow = false;
        std::optional<ShortcutAction> deliver;  // hand this to the timeline, then swallow
    };

    // Reads the store at every event, so rebinding takes effect at once. The store must
    // outlive the interpreter.
    explicit TimelineKeyInterpreter(const BindingStore& store) : store_(store) {}

    Outcome handle(const KeyEvent& event);

    // Forgets a held K: call when the window loses the keyboard, since the release of K then
    // never arrives.
    void reset() { kHeld_ = kUsedAsModifier_ = false; }
    bool kHeld() const { return kHeld_; }

  private:
    std::optional<ShortcutAction> timelineAction(std::string_view key,
                                                 Shortcut::ModifierSet modifiers) const;

    const BindingStore& store_;
    bool kHeld_ = false;
    bool kUsedAsModifier_ = false;
};

// The key recorder's answer to the key pressed while an action's key cap waits for one.
struct KeyRecording {
    enum class Result {
        cancelled,    // Escape: the binding stays
        notBindable,  // a key that cannot be bound: the binding stays
        conflict,     // bound to other actions: ask before storing (nothing stored yet)
        recorded,     // stored (`boundTo` lists the actions it was taken from)
    };
    Result result = Result::cancelled;
    std::optional<Shortcut> shortcut;
    std::vector<ShortcutAction> boundTo;  // for `conflict`, in catalogue order

    // Stores the pressed key for `action` unless it is Escape, cannot be bound, or is bound to
    // other actions and `takeFromOthers` is false. With `takeFromOthers` (the person confirmed)
    // the other actions become unbound, so that the key runs what was just recorded. Throws
    // BindingStoreError as BindingStore::setBindings does.
    static KeyRecording record(BindingStore& store, ShortcutAction action,
                               const Shortcut::KeyPress& press, bool takeFromOthers = false);
};

}  // namespace korvel
