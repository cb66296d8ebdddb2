#include "core/shortcuts/timeline_key_interpreter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/platform/user_defaults.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

using testing::ScopedTempFolder;
using A = ShortcutAction;
using Key = Shortcut::NamedKey;
using M = Shortcut::ModifierSet;

KeyEvent down(Key named, std::string text, M modifiers = M(), bool repeat = false) {
    return {KeyEvent::Type::down, {named, text, text, modifiers}, repeat};
}
KeyEvent repeatOf(KeyEvent event) {
    event.isAutoRepeat = true;
    return event;
}
KeyEvent up(Key named, std::string text) { return {KeyEvent::Type::up, {named, text, text, M()}}; }

const KeyEvent kDown = down(Key::k, "k");
const KeyEvent kUp = up(Key::k, "k");
const KeyEvent lDown = down(Key::l, "l");
const KeyEvent lUp = up(Key::l, "l");

struct Step {
    KeyEvent event;
    bool swallow;
    std::optional<ShortcutAction> deliver;
};

class TimelineKeyInterpreterTest : public ::testing::Test {
  protected:
    void play(const char* what, const std::vector<Step>& steps) {
        TimelineKeyInterpreter interpreter(store_);
        for (size_t i = 0; i < steps.size(); ++i) {
            const auto outcome = interpreter.handle(steps[i].event);
            EXPECT_EQ(outcome.swallow, steps[i].swallow) << what << ", event " << i;
            EXPECT_EQ(outcome.deliver, steps[i].deliver) << what << ", event " << i;
        }
    }

    ScopedTempFolder folder_;
    UserDefaults defaults_{folder_ / "defaults.json"};
    BindingStore store_{folder_ / "support", defaults_};
};

TEST_F(TimelineKeyInterpreterTest, FollowsTheKHeldConventionAndTheBindings) {
    play("K tapped acts on release", {{kDown, true, std::nullopt},
                                      {repeatOf(kDown), true, std::nullopt},
                                      {kUp, true, A::shuttleStop}});
    play("K+L steps once, K's release does nothing", {{kDown, true, std::nullopt},
                                                      {lDown, true, A::stepForward},
                                                      {lUp, false, std::nullopt},
                                                      {kUp, true, std::nullopt}});
    play("held L scrubs in slow motion", {{kDown, true, std::nullopt},
                                          {lDown, true, A::stepForward},
                                          {repeatOf(lDown), true, A::slowMoForward},
                                          {repeatOf(lDown), true, A::slowMoForward},
                                          {kUp, true, std::nullopt}});
    play("K+J steps back and scrubs back", {{kDown, true, std::nullopt},
                                            {down(Key::j, "j"), true, A::stepBackward},
                                            {repeatOf(down(Key::j, "j")), true, A::slowMoReverse}});
    play("Ctrl+K is a K hold too",
         {{down(Key::k, "\x0b", M(M::command)), true, std::nullopt}, {kUp, true, A::shuttleStop}});
    play("plain L and J shuttle",
         {{lDown, true, A::shuttleForward}, {down(Key::j, "j"), true, A::shuttleReverse}});
    play("a held arrow repeats, a held Space does not",
         {{down(Key::arrowRight, ""), true, A::stepForward},
          {repeatOf(down(Key::arrowRight, "")), true, A::stepForward},
          {down(Key::space, " "), true, A::playPause},
          {repeatOf(down(Key::space, " ")), true, std::nullopt}});
    play("+ zooms in, typed with Shift or on the keypad, as does =",
         {{down(Key::none, "+", M(M::shift)), true, A::zoomIn},
          {down(Key::none, "+"), true, A::zoomIn},
          {down(Key::none, "="), true, A::zoomIn},
          {down(Key::none, "-"), true, A::zoomOut}});
    play("undo and unbound keys pass on",
         {{down(Key::none, "z", M(M::command)), false, std::nullopt},
          {down(Key::none, "q"), false, std::nullopt},
          {down(Key::none, "1"), false, std::nullopt},
          {up(Key::none, "q"), false, std::nullopt}});
}

TEST_F(TimelineKeyInterpreterTest, RebindingTakesEffectAtOnceAndResetForgetsAHeldK) {
    store_.setBinding(A::slowMoForward, Shortcut("q", M()));
    store_.setBinding(A::shuttleStop, Shortcut::unbound());
    play("K+L still steps; its repeats do nothing",
         {{kDown, true, std::nullopt},
          {lDown, true, A::stepForward},
          {repeatOf(lDown), true, std::nullopt},
          {kUp, true, std::nullopt},
          {down(Key::none, "q"), true, A::slowMoForward}});
    play("K bound to nothing", {{kDown, true, std::nullopt}, {kUp, true, std::nullopt}});

    store_.resetToDefaults();
    TimelineKeyInterpreter interpreter(store_);
    interpreter.handle(kDown);
    EXPECT_TRUE(interpreter.kHeld());
    interpreter.reset();
    EXPECT_EQ(interpreter.handle(lDown).deliver, A::shuttleForward);
    EXPECT_EQ(interpreter.handle(kUp).deliver, std::nullopt);
}

TEST_F(TimelineKeyInterpreterTest, TheRecorderWarnsBeforeTakingABoundKey) {
    using Result = KeyRecording::Result;
    const Shortcut::KeyPress shiftC{Key::none, "C", "c", M(M::shift)};

    EXPECT_EQ(KeyRecording::record(store_, A::zoomFit, {Key::escape, "\x1b", "\x1b", M()}).result,
              Result::cancelled);
    EXPECT_EQ(KeyRecording::record(store_, A::zoomFit, {Key::none, "1", "1", M()}).result,
              Result::notBindable);
    const KeyRecording asked = KeyRecording::record(store_, A::zoomFit, shiftC);
    EXPECT_EQ(asked.result, Result::conflict);
    EXPECT_EQ(asked.boundTo, std::vector<ShortcutAction>{A::updateClapPoint});
    EXPECT_EQ(store_.binding(A::zoomFit), Shortcut("0", M()));

    const KeyRecording taken = KeyRecording::record(store_, A::zoomFit, shiftC, true);
    EXPECT_EQ(taken.result, Result::recorded);
    EXPECT_EQ(store_.binding(A::zoomFit), Shortcut("c", M(M::shift)));
    EXPECT_TRUE(store_.binding(A::updateClapPoint).isUnbound());
    EXPECT_EQ(store_.action("c", M(M::shift)), A::zoomFit);

    const KeyRecording free =
        KeyRecording::record(store_, A::audioOffsetPlus, {Key::none, "x", "x", M()});
    EXPECT_EQ(free.result, Result::recorded);
    EXPECT_TRUE(free.boundTo.empty());
    EXPECT_EQ(store_.binding(A::audioOffsetPlus), Shortcut("x", M()));
}

}  // namespace
}  // namespace korvel
