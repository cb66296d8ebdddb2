#pragma once
// How the design's keys are pressed here. The design names its modifiers after another
// keyboard (⌘ Command, ⌥ Option, ⌃ Control, ⇧ Shift); on this desktop Ctrl plays the part of
// Command, Alt that of Option and the Super key that of Control. This table is the one place
// that says so: key decoding, menus and the keyboard settings read it.
#include <QKeySequence>
#include <QString>
#include <Qt>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "core/shortcuts/shortcut.h"

namespace korvel::app {

struct ModifierKeyName {
    int64_t bit;                      // Shortcut::ModifierSet bit
    const char* glyph;                // how key caps write it: "⌘"
    const char* designName;           // "Command"
    const char* keyHere;              // the key a person presses here: "Ctrl"
    Qt::KeyboardModifier qtModifier;  // what Qt reports for that key
};

// In the order key caps write the glyphs: ⌃ ⌥ ⇧ ⌘.
std::span<const ModifierKeyName> modifierKeyNames();

// The keys a person presses here for these modifiers, joined by "+" in the given order
// ({command, option}: "Ctrl+Alt").
QString keysHere(std::initializer_list<int64_t> bits);

// The modifiers a Qt key event holds, as the core counts them.
korvel::Shortcut::ModifierSet modifiersOf(Qt::KeyboardModifiers flags);

// The key sequence a menu item takes for a binding; empty for an unbound shortcut and for the
// keys the timeline alone knows (K held with J or L).
QKeySequence keySequenceOf(const korvel::Shortcut& shortcut);
// The key as menus here write it ("Ctrl+O", "Shift+C", "Space"); empty when unbound.
QString menuKeyText(const korvel::Shortcut& shortcut);

}  // namespace korvel::app
