#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// A rebindable keyboard shortcut: one key name and the exact set of modifier keys that must be
// down. The key names are plain text so that binding files stay readable and portable:
//   - a single lower-case letter ("l", also non-Latin letters such as "ö"),
//   - one of "," "." "[" "]" "0",
//   - or one of the special names of `SpecialKey` ("space", "return", "arrowLeft", ...).
// The empty key means "unbound".
//
// Decoding works on a `KeyPress`, a toolkit-neutral description of one key event. The Qt side
// fills it like this (the only place that knows Qt key codes):
//   - `modifiers`: Qt::ControlModifier → command (Ctrl plays the role the command key plays on
//     other systems, and Qt itself maps it so on every platform), Qt::ShiftModifier → shift,
//     Qt::AltModifier → option, Qt::MetaModifier → control; keypad and group-switch flags are
//     ignored.
//   - `named`: Qt::Key_Return → returnMain, Qt::Key_Enter → returnKeypad, Qt::Key_Space → space,
//     Qt::Key_Escape → escape, Qt::Key_Left/Right/Up/Down → the arrows; the physical comma and
//     period keys → comma and period (by their X keycodes 59 and 60, QKeyEvent::nativeScanCode,
//     since Shift turns them into "<" and ">"; without a scan code by Qt::Key_Comma and
//     Qt::Key_Period); Qt::Key_K/J/L → k, j, l (the key monitor tests these three on their
//     own); everything else → none.
//   - `text`: QKeyEvent::text() as UTF-8 (what the key types with the modifiers held).
//   - `textIgnoringModifiers`: the key's own character without modifiers, for a letter the
//     lower-cased character of the Qt::Key code (QChar(key).toLower()); empty when the key
//     types nothing.
// A press that decodes to nothing cannot be bound (digits other than 0, Tab, Delete, function
// keys, Home, End, ...).
namespace korvel {

class Shortcut {
  public:
    // The modifier keys, as bits of one integer (the "modifiers" member of binding files).
    class ModifierSet {
      public:
        static constexpr int64_t command = 1;
        static constexpr int64_t shift = 2;
        static constexpr int64_t option = 4;
        static constexpr int64_t control = 8;

        constexpr ModifierSet() = default;
        constexpr explicit ModifierSet(int64_t rawValue) : rawValue_(rawValue) {}

        constexpr int64_t rawValue() const { return rawValue_; }
        constexpr bool contains(int64_t bits) const { return (rawValue_ & bits) == bits; }
        constexpr bool empty() const { return rawValue_ == 0; }
        constexpr ModifierSet with(int64_t bits) const { return ModifierSet(rawValue_ | bits); }
        constexpr ModifierSet without(int64_t bits) const { return ModifierSet(rawValue_ & ~bits); }

        friend constexpr bool operator==(ModifierSet, ModifierSet) = default;

      private:
        int64_t rawValue_ = 0;
    };

    // Key texts of the keys that are not plain characters.
    struct SpecialKey {
        static constexpr std::string_view space = "space";
        static constexpr std::string_view escape = "escape";
        static constexpr std::string_view returnKey = "return";
        static constexpr std::string_view arrowUp = "arrowUp";
        static constexpr std::string_view arrowDown = "arrowDown";
        static constexpr std::string_view arrowLeft = "arrowLeft";
        static constexpr std::string_view arrowRight = "arrowRight";
        static constexpr std::string_view plus = "plus";
        static constexpr std::string_view minus = "minus";
        static constexpr std::string_view zero = "0";
        // J or L pressed while K is held; only the key monitor looks these up, decoding never
        // produces them.
        static constexpr std::string_view kHeldJ = "kHeldJ";
        static constexpr std::string_view kHeldL = "kHeldL";
    };

    // The keys decoding recognises by their position rather than by what they type.
    enum class NamedKey {
        none,
        returnMain,
        returnKeypad,
        space,
        escape,
        arrowLeft,
        arrowRight,
        arrowDown,
        arrowUp,
        comma,
        period,
        k,
        j,
        l,
    };

    struct KeyPress {
        NamedKey named = NamedKey::none;
        std::string text;
        std::string textIgnoringModifiers;
        ModifierSet modifiers;
    };

    Shortcut() = default;
    // No normalisation: the binding store turns an empty key into `unbound`.
    Shortcut(std::string key, ModifierSet modifiers)
        : key_(std::move(key)), modifiers_(modifiers) {}

    static Shortcut unbound() { return {}; }

    const std::string& key() const { return key_; }
    ModifierSet modifiers() const { return modifiers_; }
    // True exactly when the key is empty; the modifiers are not consulted.
    bool isUnbound() const { return key_.empty(); }

    // The label of key caps, menus and tooltips: "—" when unbound, else the modifier glyphs in
    // the order ⌃ ⌥ ⇧ ⌘ followed by the key ("Space", "←", "K + L", "−" for minus, a letter
    // upper-cased), with nothing in between: ⇧⌘L.
    std::string displayString() const;

    // The shortcut a key press stands for, or none when the key cannot be bound. The press's
    // modifiers are copied unchanged, so Shift+C is "c" with shift and Shift+"=" is "plus"
    // with shift (a different shortcut from the bare "=" key). First rule that applies:
    //   1. return (main or keypad), space, escape and the arrows by their named key;
    //   2. the whole text: "+" or "=" → plus, "-" → minus, "0", ",", ".", "[" or "{" → "[",
    //      "]" or "}" → "]";
    //   3. the comma and period keys by position (Shift+comma types "<");
    //   4. the first character of the text ignoring modifiers, lower-cased, when it is a letter.
    static std::optional<Shortcut> decode(const KeyPress& press);

    friend bool operator==(const Shortcut&, const Shortcut&) = default;

  private:
    std::string key_;
    ModifierSet modifiers_;
};

}  // namespace korvel

template <>
struct std::hash<korvel::Shortcut> {
    size_t operator()(const korvel::Shortcut& shortcut) const noexcept {
        return std::hash<std::string>()(shortcut.key()) ^
               (std::hash<int64_t>()(shortcut.modifiers().rawValue()) << 1);
    }
};
