#include "key_names.h"

#include <QStringList>

#include <array>
#include <string_view>

namespace korvel::app {
namespace {

using Modifiers = korvel::Shortcut::ModifierSet;
using Special = korvel::Shortcut::SpecialKey;

constexpr std::array<ModifierKeyName, 4> kModifierKeys{{
    {Modifiers::control, "⌃", "Control", "Super", Qt::MetaModifier},
    {Modifiers::option, "⌥", "Option", "Alt", Qt::AltModifier},
    {Modifiers::shift, "⇧", "Shift", "Shift", Qt::ShiftModifier},
    {Modifiers::command, "⌘", "Command", "Ctrl", Qt::ControlModifier},
}};

// The Qt key of a binding's key text; 0 when it has none.
int qtKeyOf(std::string_view key) {
    struct Named {
        std::string_view key;
        Qt::Key qt;
    };
    static constexpr Named kNamed[] = {
        {Special::space, Qt::Key_Space},
        {Special::escape, Qt::Key_Escape},
        {Special::returnKey, Qt::Key_Return},
        {Special::arrowUp, Qt::Key_Up},
        {Special::arrowDown, Qt::Key_Down},
        {Special::arrowLeft, Qt::Key_Left},
        {Special::arrowRight, Qt::Key_Right},
        {Special::plus, Qt::Key_Plus},
        {Special::minus, Qt::Key_Minus},
        {Special::zero, Qt::Key_0},
        {",", Qt::Key_Comma},
        {".", Qt::Key_Period},
        {"[", Qt::Key_BracketLeft},
        {"]", Qt::Key_BracketRight},
    };
    for (const Named& named : kNamed)
        if (named.key == key) return named.qt;
    // A letter: Qt names a character key by its upper-case code point.
    const QString text = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    const QList<uint> codes = text.toUpper().toUcs4();
    if (codes.size() != 1 || !QChar::isLetter(static_cast<char32_t>(codes.front()))) return 0;
    return static_cast<int>(codes.front());
}

}  // namespace

std::span<const ModifierKeyName> modifierKeyNames() { return kModifierKeys; }

QString keysHere(std::initializer_list<int64_t> bits) {
    QStringList keys;
    for (const int64_t bit : bits)
        for (const ModifierKeyName& name : kModifierKeys)
            if (name.bit == bit) keys << QString::fromUtf8(name.keyHere);
    return keys.join(QLatin1Char('+'));
}

korvel::Shortcut::ModifierSet modifiersOf(Qt::KeyboardModifiers flags) {
    Modifiers modifiers;
    for (const ModifierKeyName& name : kModifierKeys)
        if (flags & name.qtModifier) modifiers = modifiers.with(name.bit);
    return modifiers;
}

QKeySequence keySequenceOf(const korvel::Shortcut& shortcut) {
    const int key = qtKeyOf(shortcut.key());
    if (shortcut.isUnbound() || key == 0) return {};
    Qt::KeyboardModifiers flags;
    for (const ModifierKeyName& name : kModifierKeys)
        if (shortcut.modifiers().contains(name.bit)) flags |= name.qtModifier;
    return QKeySequence(QKeyCombination(flags, static_cast<Qt::Key>(key)));
}

QString menuKeyText(const korvel::Shortcut& shortcut) {
    return keySequenceOf(shortcut).toString(QKeySequence::NativeText);
}

}  // namespace korvel::app
