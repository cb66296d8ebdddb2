// The fullscreen output of the clip page: the picture on a whole display, following whatever
// clip the page plays, with keys of its own, and the display it goes to.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <cmath>

#include "shell/content_view.h"
#include "core/controllers/import_controller.h"
#include "core/timeline/offset_editing.h"
#include "shell/detail_routing.h"
#include "detail/fullscreen_control.h"
#include "detail/fullscreen_player_window.h"
#include "detail/group_detail_view.h"
#include "playback/playback_services.h"
#include "playback/player_page.h"
#include "support/app_fixture.h"
#include "support/user_input.h"

namespace korvel::app::fullscreen_testing {

using A = korvel::ShortcutAction;

TEST(FullscreenKeys, EachKeyByPositionOrNameDoesItsOneThing) {
    struct Case {
        const char* what;
        quint32 scanCode;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool exit;
        std::optional<A> action;
    };
    const Case cases[] = {
        {"Escape", 9, Qt::Key_Escape, {}, true, std::nullopt},
        {"Shift-Escape", 9, Qt::Key_Escape, Qt::ShiftModifier, true, std::nullopt},
        {"F", 41, Qt::Key_F, {}, true, std::nullopt},
        {"Ctrl-F acts like F", 41, Qt::Key_F, Qt::ControlModifier, true, std::nullopt},
        {"the F position on another layout", 41, Qt::Key_U, {}, true, std::nullopt},
        {"another position that prints F", 30, Qt::Key_F, {}, false, std::nullopt},
        {"Space", 65, Qt::Key_Space, {}, false, A::playPause},
        {"Alt-Space acts like Space", 65, Qt::Key_Space, Qt::AltModifier, false, A::playPause},
        {"J", 44, Qt::Key_J, {}, false, A::shuttleReverse},
        {"K", 45, Qt::Key_K, {}, false, A::shuttleStop},
        {"L", 46, Qt::Key_L, {}, false, A::shuttleForward},
        {"left arrow", 113, Qt::Key_Left, {}, false, A::stepBackward},
        {"Shift and the left arrow", 113, Qt::Key_Left, Qt::ShiftModifier, false, A::stepBackward5},
        {"right arrow", 114, Qt::Key_Right, {}, false, A::stepForward},
        {"Shift and the right arrow", 114, Qt::Key_Right, Qt::ShiftModifier, false, A::stepForward5},
        {"up arrow passes on", 111, Qt::Key_Up, {}, false, std::nullopt},
        {"a synthesised Escape", 0, Qt::Key_Escape, {}, true, std::nullopt},
        {"a synthesised Shift-Right", 0, Qt::Key_Right, Qt::ShiftModifier, false, A::stepForward5},
        {"a synthesised A passes on", 0, Qt::Key_A, {}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const FullscreenKey key = fullscreenKeyOf(c.scanCode, c.key, c.modifiers);
        EXPECT_EQ(key.exit, c.exit) << c.what;
        EXPECT_EQ(key.action, c.action) << c.what;
        EXPECT_EQ(key.handled(), c.exit || c.action.has_value()) << c.what;
    }
}

TEST(FullscreenDisplayChoice, TheStoredChoiceIsClampedOnlyWhenUsed) {
    const std::vector<DisplayInfo> three{{"Studio", {1920, 1080}, true}, {"Monitor B", {2560, 1440}, false},
                                         {"Client TV", {3840, 2160}, false}};
    struct Case {
        int64_t preferred;
        std::size_t count;
        std::optional<std::size_t> index;
        QString shortLabel;  // over `three` cut to `count` displays
    };
    const Case cases[] = {
        {1, 3, 1, "Monitor B"},   // the default: the second display
        {1, 1, 0, "Main"},        // ... or the only one
        {5, 3, 2, "Client TV"},   // beyond the list: the last
        {-2, 3, 0, "Main"},       // below it: the first
        {0, 0, std::nullopt, "—"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chosenDisplayIndex(c.preferred, c.count), c.index) << c.preferred << " of " << c.count;
        const std::vector<DisplayInfo> displays(three.begin(), three.begin() + static_cast<std::ptrdiff_t>(c.count));
        EXPECT_EQ(displayShortLabel(displays, c.preferred), c.shortLabel) << c.preferred << " of " << c.count;
    }
    EXPECT_EQ(displayMenuText({"Monitor B", {2560, 1440}, true}), "Monitor B — 2560×1440 (Main)");
    EXPECT_EQ(displayMenuText({"Client TV", {3840, 2160}, false}), "Client TV — 3840×2160");
}

class FullscreenTest : public testing::MainWindowFixture {
  protected:
    void TearDown() override {
        MainWindowFixture::TearDown();
        // The page that owned the picture is gone, and with it the window.
        EXPECT_FALSE(manager().isShowing());
    }
    korvel::ImportController& controller() { return services_->controller(); }
    ContentView& content() { return *window_->contentView(); }
    GroupDetailView& view() { return *static_cast<GroupDetailView*>(content().router()->pageWidget(Page::groupDetail)); }
    PlayerPage& page() { return view().player(); }
    FullscreenControl& control() { return *view().findChild<FullscreenControl*>(); }
    static FullscreenManager& manager() { return FullscreenManager::shared(); }

    void scanSampleDay() {
        ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(controller()));
        ASSERT_TRUE(testing::waitUntil([&] { return content().state().selectedTab == SidebarTab::results; }));
    }
    // Selects the group and waits until its first picture is decoded.
    void open(const korvel::SyncGroup& group) {
        content().select(selection::Group{group.id});
        ASSERT_EQ(content().router()->currentPage(), Page::groupDetail);
        ASSERT_TRUE(testing::waitUntil(
            [&] { return page().engine().transport.isLoaded.get() && page().currentFrame() != nullptr; }, 30));
    }
    std::optional<korvel::SyncGroup> matchedGroup(std::size_t skip = 0) {
        for (const korvel::SyncGroup& group : *controller().syncGroups)
            if (group.matchStatus.kind == korvel::MatchStatus::Case::matched && skip-- == 0) return group;
        return std::nullopt;
    }
    // The display menu, open: dropped down by its button where the button is offered. The test
    // platform has one display, where the page offers no button, so the menu is put up where
    // the button would drop it.
    QMenu* openDisplayMenu() {
        QToolButton* button = control().displayMenu();
        QMenu* menu = button->menu();
        if (button->isVisible()) {
            testing::click(button);
        } else {
            menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        }
        (void)testing::waitUntil([&] { return menu->isVisible(); }, 5);
        return menu->isVisible() ? menu : nullptr;
    }
    // The display menu's item `index`, clicked where it is drawn.
    bool chooseDisplay(qsizetype index) {
        QMenu* menu = openDisplayMenu();
        if (menu == nullptr || index >= menu->actions().size()) return false;
        return testing::chooseMenuItem(menu, menu->actions()[index]->text());
    }
    // True once the fullscreen window paints the picture the page shows now.
    bool windowShowsThePagesPicture() {
        FullscreenPlayerWindow* window = manager().window();
        const auto frame = page().currentFrame();
        return window != nullptr && frame != nullptr && window->surface()->frame() == frame.get();
    }
};

TEST_F(FullscreenTest, TheButtonOpensThePictureOnTheDisplayAndEscapeClosesIt) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto group = matchedGroup();
    ASSERT_TRUE(group);
    ASSERT_NO_FATAL_FAILURE(open(*group));
    EXPECT_EQ(control().button()->accessibleName(), "Enter fullscreen");

    ASSERT_TRUE(testing::click(control().button()));
    ASSERT_TRUE(manager().isShowing());
    FullscreenPlayerWindow* window = manager().window();
    // The default choice is the second display; with only one, the output goes there.
    QScreen* only = QGuiApplication::screens().front();
    EXPECT_EQ(manager().currentScreenIndex(), std::min<qsizetype>(1, QGuiApplication::screens().size() - 1));
    if (QGuiApplication::screens().size() == 1) {
        EXPECT_EQ(window->geometry(), only->geometry());
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->hintText().startsWith("ESC or F to exit"));
    EXPECT_EQ(control().button()->accessibleName(), "Exit fullscreen");
    EXPECT_TRUE(testing::waitUntil([&] { return windowShowsThePagesPicture(); }, 30));

    // A key the window does not know passes on; its own keys are taken.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(window, &up);
    EXPECT_FALSE(up.isAccepted());
    EXPECT_TRUE(manager().isShowing());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier);
    QApplication::sendEvent(window, &escape);
    EXPECT_TRUE(escape.isAccepted());
    ASSERT_TRUE(testing::waitUntil([&] { return !manager().isShowing(); }));
    EXPECT_EQ(manager().window(), nullptr);
    EXPECT_EQ(control().button()->accessibleName(), "Enter fullscreen");

    // Closed from outside (the window manager), the window is let go as by its own keys.
    ASSERT_TRUE(testing::click(control().button()));
    ASSERT_TRUE(manager().isShowing());
    manager().window()->close();
    ASSERT_TRUE(testing::waitUntil([&] { return !manager().isShowing(); }));
    EXPECT_EQ(control().button()->accessibleName(), "Enter fullscreen");

    // The F key of the page opens it again; the page going away closes it (checked on tear-down).
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    QTest::keyClick(window_->windowHandle(), Qt::Key_F);
    EXPECT_TRUE(manager().isShowing());
}

TEST_F(FullscreenTest, TheWindowFollowsThePageToTheNextClip) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto first = matchedGroup(0);
    const auto second = matchedGroup(1);
    ASSERT_TRUE(first && second);
    ASSERT_NO_FATAL_FAILURE(open(*first));
    ASSERT_TRUE(testing::click(control().button()));
    ASSERT_TRUE(manager().isShowing());
    FullscreenPlayerWindow* window = manager().window();
    ASSERT_TRUE(testing::waitUntil([&] { return windowShowsThePagesPicture(); }, 30));
    const auto firstPlayer = page().engine().transport.player.get();
    const auto firstFrame = page().currentFrame();

    ASSERT_NO_FATAL_FAILURE(open(*second));
    ASSERT_NE(page().engine().transport.player.get(), firstPlayer);
    // The same window, now painting the second clip's picture, not the first's last one.
    EXPECT_EQ(manager().window(), window);
    EXPECT_TRUE(testing::waitUntil([&] { return windowShowsThePagesPicture(); }, 30));
    EXPECT_NE(window->surface()->frame(), firstFrame.get());
}

TEST_F(FullscreenTest, ItsKeysPlayShuttleAndStepTheClipWithoutMovingTheSync) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto group = matchedGroup();
    ASSERT_TRUE(group);
    ASSERT_NO_FATAL_FAILURE(open(*group));
    auto& engine = page().engine();
    ASSERT_TRUE(testing::click(control().button()));
    ASSERT_TRUE(manager().isShowing());
    FullscreenPlayerWindow* window = manager().window();
    const double offset = engine.syncOffsetSeconds.get();
    EXPECT_GT(window->hintOpacity(), 0.0);

    QTest::keyClick(window, Qt::Key_Space);
    ASSERT_TRUE(testing::waitUntil([&] { return engine.transport.isPlaying.get(); }));
    QTest::keyClick(window, Qt::Key_K);  // K pauses what plays ...
    ASSERT_TRUE(testing::waitUntil([&] { return !engine.transport.isPlaying.get(); }));
    QTest::keyClick(window, Qt::Key_K);  // ... and plays what is paused
    ASSERT_TRUE(testing::waitUntil([&] { return engine.transport.isPlaying.get(); }));
    QTest::keyClick(window, Qt::Key_Space);
    ASSERT_TRUE(testing::waitUntil([&] { return !engine.transport.isPlaying.get(); }));

    const double rate = engine.playhead.frameRate;
    const double start = engine.playhead.seconds.get();
    QTest::keyClick(window, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(testing::waitUntil([&] { return std::abs(engine.playhead.seconds.get() - (start + 5 / rate)) < 1e-3; }));
    QTest::keyClick(window, Qt::Key_Left);
    EXPECT_TRUE(testing::waitUntil([&] { return std::abs(engine.playhead.seconds.get() - (start + 4 / rate)) < 1e-3; }));
    EXPECT_DOUBLE_EQ(engine.syncOffsetSeconds.get(), offset);

    QTest::keyClick(window, Qt::Key_L);
    EXPECT_TRUE(testing::waitUntil([&] { return engine.transport.isPlaying.get(); }));
    EXPECT_EQ(manager().window(), window);

    // The key hint fades away after a while and stays gone.
    EXPECT_TRUE(testing::waitUntil([&] { return window->hintOpacity() == 0.0; }));
}

TEST_F(FullscreenTest, TheDisplayChoiceIsStoredAndMovesAnOpenWindow) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto group = matchedGroup();
    ASSERT_TRUE(group);
    // Before a clip is loaded there is no picture to send: the button pressed as the clip's page
    // comes up, before its clip has loaded, opens nothing.
    content().select(selection::Group{group->id});
    ASSERT_EQ(content().router()->currentPage(), Page::groupDetail);
    ASSERT_EQ(page().engine().transport.player.get(), nullptr);
    ASSERT_TRUE(testing::clickInSameTurn(control().button()));
    EXPECT_FALSE(manager().isShowing());

    ASSERT_NO_FATAL_FAILURE(open(*group));
    const auto screens = QGuiApplication::screens();
    // The menu is offered only when there is a choice.
    EXPECT_EQ(control().displayMenu()->isVisibleTo(&control()), screens.size() >= 2);
    // The items the open menu marks; Escape closes it again.
    auto checkedItems = [&] {
        QList<int> checked;
        QMenu* menu = openDisplayMenu();
        if (menu == nullptr) {
            ADD_FAILURE() << "the display menu did not open";
            return checked;
        }
        for (int i = 0; i < menu->actions().size(); ++i)
            if (menu->actions()[i]->isChecked()) checked << i;
        QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
        (void)testing::waitUntil([&] { return !menu->isVisible(); }, 5);
        return checked;
    };
    EXPECT_EQ(control().displayMenu()->menu()->actions().size(), screens.size());

    // A choice beyond the displays there are is kept, marks no item and sends to the last display.
    defaults_->set(kPreferredScreenKey, int64_t{5});
    EXPECT_TRUE(checkedItems().isEmpty());
    ASSERT_TRUE(testing::click(control().button()));
    ASSERT_TRUE(manager().isShowing());
    EXPECT_EQ(manager().currentScreenIndex(), screens.size() - 1);
    EXPECT_EQ(defaults_->intValue(kPreferredScreenKey), 5);

    // Choosing from the menu while the window is open stores the choice and reopens it there.
    ASSERT_TRUE(chooseDisplay(0));
    EXPECT_EQ(defaults_->intValue(kPreferredScreenKey), 0);
    EXPECT_EQ(checkedItems(), QList<int>{0});
    ASSERT_TRUE(manager().isShowing());
    EXPECT_EQ(manager().currentScreenIndex(), 0);
    EXPECT_EQ(manager().window()->geometry(), screens.front()->geometry());

    // While the window is closed, a choice only changes the setting.
    ASSERT_TRUE(testing::click(control().button()));
    ASSERT_FALSE(manager().isShowing());
    ASSERT_TRUE(chooseDisplay(screens.size() - 1));
    EXPECT_EQ(defaults_->intValue(kPreferredScreenKey), screens.size() - 1);
    EXPECT_FALSE(manager().isShowing());
}

}  // namespace korvel::app::fullscreen_testing
