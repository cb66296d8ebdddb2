#include "core/shortcuts/timeline_key_interpreter.h"

namespace korvel {

using NamedKey = Shortcut::NamedKey;

std::optional<ShortcutAction> TimelineKeyInterpreter::timelineAction(
    std::string_view key, Shortcut::ModifierSet modifiers) const {
    const auto action = store_.action(key, modifiers);
    if (!action || !ShortcutCatalogue::info(*action).reachesTimeline) return std::nullopt;
    return action;
}

TimelineKeyInterpreter::Outcome TimelineKeyInterpreter::handle(const KeyEvent& event) {
    const NamedKey named = event.press.named;
    if (event.type == KeyEvent::Type::up) {
        if (named != NamedKey::k) return {};
        Outcome outcome{true, std::nullopt};
        if (kHeld_ && !kUsedAsModifier_) outcome.deliver = timelineAction("k", {});
        reset();
        return outcome;
    }
    if (named == NamedKey::k) {
        // Whatever the modifiers: K starts a hold, and nothing happens until it is released.
        if (!event.isAutoRepeat) kHeld_ = true;
        return {true, std::nullopt};
    }
    if (kHeld_ && (named == NamedKey::j || named == NamedKey::l)) {
        kUsedAsModifier_ = true;
        const bool forward = named == NamedKey::l;
        // The first press always steps one frame, whatever the bindings say.
        if (!event.isAutoRepeat) {
            return {true, forward ? ShortcutAction::stepForward : ShortcutAction::stepBackward};
        }
        return {true,
                timelineAction(
                    forward ? Shortcut::SpecialKey::kHeldL : Shortcut::SpecialKey::kHeldJ, {})};
    }
    const auto shortcut = Shortcut::decode(event.press);
    if (!shortcut) return {};
    auto action = timelineAction(shortcut->key(), shortcut->modifiers());
    // "+" needs Shift on most layouts: typed so, it acts as the key shown as "+" unless Shift
    // and "+" are bound on their own.
    if (!action && event.press.text == "+" && shortcut->modifiers().contains(Shortcut::ModifierSet::shift))
        action = timelineAction(shortcut->key(), shortcut->modifiers().without(Shortcut::ModifierSet::shift));
    if (!action) return {};
    if (event.isAutoRepeat && !ShortcutCatalogue::info(*action).repeatsWhenHeld) {
        return {true, std::nullopt};
    }
    return {true, action};
}

KeyRecording KeyRecording::record(BindingStore& store, ShortcutAction action,
                                  const Shortcut::KeyPress& press, bool takeFromOthers) {
    KeyRecording recording;
    if (press.named == NamedKey::escape) return recording;
    recording.shortcut = Shortcut::decode(press);
    if (!recording.shortcut) {
        recording.result = Result::notBindable;
        return recording;
    }
    recording.boundTo = store.conflicts(*recording.shortcut, action);
    if (!recording.boundTo.empty() && !takeFromOthers) {
        recording.result = Result::conflict;
        return recording;
    }
    BindingSet bindings = store.bindings();
    for (const ShortcutAction other : recording.boundTo) bindings[other] = Shortcut::unbound();
    bindings[action] = *recording.shortcut;
    store.setBindings(std::move(bindings));
    recording.result = Result::recorded;
    return recording;
}

}  // namespace korvel
