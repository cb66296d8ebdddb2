#include "core/shortcuts/shortcut.h"

#include <locale.h>
#include <wctype.h>

#include <array>
#include <utility>

#include "utilities/utf8_text.h"

namespace korvel {
namespace {

using Key = Shortcut::SpecialKey;

// Letter tests and case mapping for any Unicode letter, independent of the user's locale.
class UnicodeCase {
  public:
    static const UnicodeCase& instance() {
        static const UnicodeCase shared;
        return shared;
    }
    bool isLetter(char32_t c) const {
        if (locale_ == locale_t{}) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
        return iswalpha_l(static_cast<wint_t>(c), locale_) != 0;
    }
    char32_t lower(char32_t c) const {
        if (locale_ == locale_t{}) return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
        return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale_));
    }
    char32_t upper(char32_t c) const {
        if (locale_ == locale_t{}) return c >= 'a' && c <= 'z' ? c - 0x20 : c;
        return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), locale_));
    }

  private:
    UnicodeCase() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{})) {}
    locale_t locale_;
};

using utf8::firstCodePoint;

std::string utf8Text(char32_t c) {
    std::string out;
    utf8::append(out, c);
    return out;
}

std::optional<std::string_view> keyOfNamedKey(Shortcut::NamedKey named) {
    switch (named) {
        case Shortcut::NamedKey::returnMain:
        case Shortcut::NamedKey::returnKeypad:
            return Key::returnKey;
        case Shortcut::NamedKey::space:
            return Key::space;
        case Shortcut::NamedKey::escape:
            return Key::escape;
        case Shortcut::NamedKey::arrowLeft:
            return Key::arrowLeft;
        case Shortcut::NamedKey::arrowRight:
            return Key::arrowRight;
        case Shortcut::NamedKey::arrowDown:
            return Key::arrowDown;
        case Shortcut::NamedKey::arrowUp:
            return Key::arrowUp;
        default:
            return std::nullopt;
    }
}

std::optional<std::string_view> keyOfText(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> table{{
        {"+", Key::plus},
        {"=", Key::plus},
        {"-", Key::minus},
        {"0", Key::zero},
        {",", ","},
        {".", "."},
        {"[", "["},
        {"{", "["},
        {"]", "]"},
        {"}", "]"},
    }};
    for (const auto& [typed, key] : table) {
        if (text == typed) return key;
    }
    return std::nullopt;
}

std::string_view displayOfSpecialKey(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> table{{
        {Key::space, "Space"},
        {Key::escape, "\u238B"},
        {Key::returnKey, "\u23CE"},
        {Key::arrowUp, "\u2191"},
        {Key::arrowDown, "\u2193"},
        {Key::arrowLeft, "\u2190"},
        {Key::arrowRight, "\u2192"},
        {Key::plus, "+"},
        {Key::minus, "\u2212"},
        {Key::zero, "0"},
        {Key::kHeldJ, "K + J"},
        {Key::kHeldL, "K + L"},
    }};
    for (const auto& [name, display] : table) {
        if (key == name) return display;
    }
    return {};
}

}  // namespace

std::string Shortcut::displayString() const {
    if (isUnbound()) return "\u2014";
    std::string text;
    if (modifiers_.contains(ModifierSet::control)) text += "\u2303";
    if (modifiers_.contains(ModifierSet::option)) text += "\u2325";
    if (modifiers_.contains(ModifierSet::shift)) text += "\u21E7";
    if (modifiers_.contains(ModifierSet::command)) text += "\u2318";
    if (const std::string_view special = displayOfSpecialKey(key_); !special.empty()) {
        return text + std::string(special);
    }
    std::string_view rest = key_;
    while (!rest.empty()) {
        const auto point = firstCodePoint(rest);
        if (!point) {
            text += rest.front();
            rest.remove_prefix(1);
            continue;
        }
        text += utf8Text(UnicodeCase::instance().upper(point->first));
        rest.remove_prefix(point->second);
    }
    return text;
}

std::optional<Shortcut> Shortcut::decode(const KeyPress& press) {
    const auto make = [&press](std::string_view key) {
        return Shortcut(std::string(key), press.modifiers);
    };
    if (const auto key = keyOfNamedKey(press.named)) return make(*key);
    if (const auto key = keyOfText(press.text)) return make(*key);
    if (press.named == NamedKey::comma) return make(",");
    if (press.named == NamedKey::period) return make(".");
    if (const auto point = firstCodePoint(press.textIgnoringModifiers)) {
        const UnicodeCase& unicode = UnicodeCase::instance();
        const char32_t lower = unicode.lower(point->first);
        if (unicode.isLetter(lower)) return make(utf8Text(lower));
    }
    return std::nullopt;
}

}  // namespace korvel
