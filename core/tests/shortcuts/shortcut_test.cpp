#include "core/shortcuts/shortcut.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/shortcuts/shortcut_action.h"

namespace korvel {
namespace {

using Key = Shortcut::NamedKey;
using M = Shortcut::ModifierSet;

struct DecodeCase {
    const char* what;
    Shortcut::KeyPress press;
    std::optional<Shortcut> expected;
};

TEST(ShortcutTest, DecodesKeyPressesByTheFirstRuleThatApplies) {
    const M none;
    const M shift(M::shift);
    const M option(M::option);
    const DecodeCase cases[] = {
        {"main Return", {Key::returnMain, "\r", "\r", none}, Shortcut("return", none)},
        {"keypad Enter", {Key::returnKeypad, "\r", "\r", none}, Shortcut("return", none)},
        {"Space ignores its text", {Key::space, "x", "x", none}, Shortcut("space", none)},
        {"Escape", {Key::escape, "\x1b", "\x1b", none}, Shortcut("escape", none)},
        {"Shift+Left", {Key::arrowLeft, "", "", shift}, Shortcut("arrowLeft", shift)},
        {"Up", {Key::arrowUp, "", "", none}, Shortcut("arrowUp", none)},
        {"= is plus", {Key::none, "=", "=", none}, Shortcut("plus", none)},
        {"Shift+= is plus with shift", {Key::none, "+", "=", shift}, Shortcut("plus", shift)},
        {"keypad +", {Key::none, "+", "+", none}, Shortcut("plus", none)},
        {"minus", {Key::none, "-", "-", none}, Shortcut("minus", none)},
        {"zero", {Key::none, "0", "0", none}, Shortcut("0", none)},
        {"Shift+[ types {", {Key::none, "{", "[", shift}, Shortcut("[", shift)},
        {"Shift+] types }", {Key::none, "}", "]", shift}, Shortcut("]", shift)},
        {"Shift+comma by position", {Key::comma, "<", ",", shift}, Shortcut(",", shift)},
        {"Shift+period by position", {Key::period, ">", ".", shift}, Shortcut(".", shift)},
        {"comma without text", {Key::comma, "", "", none}, Shortcut(",", none)},
        {"Shift+C is c with shift", {Key::none, "C", "c", shift}, Shortcut("c", shift)},
        {"upper-case letter lower-cased", {Key::none, "", "L", none}, Shortcut("l", none)},
        {"Option+A types å", {Key::none, "\u00E5", "a", option}, Shortcut("a", option)},
        {"Ctrl+K types a control character",
         {Key::k, "\x0b", "k", M(M::command)},
         Shortcut("k", M(M::command))},
        {"non-Latin letter", {Key::none, "\u00F6", "\u00D6", none}, Shortcut("\u00F6", none)},
        {"only the whole text counts", {Key::none, "==", "", none}, std::nullopt},
        {"digit 1", {Key::none, "1", "1", none}, std::nullopt},
        {"Shift+0 types )", {Key::none, ")", "0", shift}, std::nullopt},
        {"Tab", {Key::none, "\t", "\t", none}, std::nullopt},
        {"function key", {Key::none, "", "", none}, std::nullopt},
        {"invalid UTF-8", {Key::none, "", "\xC3", none}, std::nullopt},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(Shortcut::decode(c.press), c.expected) << c.what;
    }
}

TEST(ShortcutTest, DisplayStringsWriteGlyphsInFixedOrderThenTheKey) {
    const struct {
        Shortcut shortcut;
        const char* expected;
    } cases[] = {
        {Shortcut::unbound(), "\u2014"},
        {Shortcut("", M(M::shift)), "\u2014"},
        {Shortcut("minus", M()), "\u2212"},
        {Shortcut("kHeldL", M()), "K + L"},
        {Shortcut("space", M()), "Space"},
        {Shortcut("l", M(M::command | M::shift)), "\u21E7\u2318L"},
        {Shortcut(",", M(M::shift)), "\u21E7,"},
        {Shortcut("z", M(M::command | M::shift | M::option | M::control)),
         "\u2303\u2325\u21E7\u2318Z"},
        {Shortcut("\u00F6", M()), "\u00D6"},
        {Shortcut("return", M()), "\u23CE"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shortcut.displayString(), c.expected);
    EXPECT_TRUE(Shortcut("", M(M::shift)).isUnbound());
    EXPECT_NE(Shortcut("plus", M()), Shortcut("plus", M(M::shift)));
}

TEST(ShortcutCatalogueTest, HoldsThirtySevenActionsWithDistinctDefaults) {
    const auto actions = ShortcutCatalogue::actions();
    ASSERT_EQ(actions.size(), 37u);
    int unbound = 0, repeating = 0, timeline = 0;
    for (size_t i = 0; i < actions.size(); ++i) {
        const Shortcut mine = ShortcutCatalogue::defaultBinding(actions[i].action);
        EXPECT_EQ(ShortcutCatalogue::actionNamed(actions[i].rawValue), actions[i].action);
        if (mine.isUnbound()) {
            ++unbound;
            EXPECT_EQ(actions[i].category, ShortcutCategory::audioOffset) << actions[i].rawValue;
            continue;
        }
        for (size_t j = i + 1; j < actions.size(); ++j) {
            EXPECT_NE(mine, ShortcutCatalogue::defaultBinding(actions[j].action))
                << actions[i].rawValue << " and " << actions[j].rawValue;
        }
        repeating += actions[i].repeatsWhenHeld;
        timeline += actions[i].reachesTimeline;
    }
    EXPECT_EQ(unbound, 4);
    EXPECT_EQ(repeating + 4, 12);  // the four unbound nudges repeat too
    EXPECT_EQ(timeline + 4, 33);
    EXPECT_EQ(ShortcutCatalogue::defaultBindings().size(), 37u);
    EXPECT_FALSE(ShortcutCatalogue::info(ShortcutAction::undo).reachesTimeline);
    EXPECT_TRUE(ShortcutCatalogue::info(ShortcutAction::slowMoReverse).reachesTimeline);
    EXPECT_FALSE(ShortcutCatalogue::info(ShortcutAction::zoomIn).repeatsWhenHeld);
    EXPECT_EQ(ShortcutCatalogue::info(ShortcutAction::audioOffsetMinus).label,
              "Nudge Audio \u22121 Frame");
    EXPECT_EQ(ShortcutCatalogue::info(ShortcutAction::openProject).label, "Open Project\u2026");
    EXPECT_EQ(ShortcutCatalogue::categoryNamed("editFile"), ShortcutCategory::editFile);
    EXPECT_EQ(ShortcutCatalogue::categoryNamed("Edit & File"), std::nullopt);
    EXPECT_EQ(ShortcutCatalogue::actionNamed("Play / Pause"), std::nullopt);
    EXPECT_EQ(ShortcutCatalogue::info(ShortcutCategory::sync).label, "Sync & Lock");
}

}  // namespace
}  // namespace korvel
