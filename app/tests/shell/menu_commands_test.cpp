// The menu bar as a person uses it: every command chosen with clicks on the menu title and the
// item, and pressed as its key on the window, with the keyboard nowhere in particular and with a
// text field holding it; each time, what comes to the front is what the item names.
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "core/shortcuts/binding_store.h"
#include "core/shortcuts/shortcut_action.h"
#include "group_list/group_list_pane.h"
#include "navigator/session_list_model.h"
#include "navigator/sidebar_view.h"
#include "settings/key_recorder.h"
#include "settings/keyboard_settings_tab.h"
#include "settings/settings_view.h"
#include "shell/content_view.h"
#include "shell/detail_routing.h"
#include "shell/main_window.h"
#include "support/app_fixture.h"
#include "support/user_input.h"

namespace korvel::app {
namespace {

class MenuCommandsTest : public testing::MainWindowFixture {
  protected:
    ContentView& content() { return *window_->contentView(); }

    // Does `act` and says what came to the front: the title of a modal window or of another
    // window that opened (each closed again here, as a person would close it), else "the
    // settings page" when that page came in front; empty when nothing came.
    QString cameToFront(const std::function<void()>& act) {
        const Page pageBefore = content().router()->currentPage();
        std::vector<QWidget*> shownBefore;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible()) shownBefore.push_back(top);
        QString came;
        testing::answerModal(act, [&](QWidget& modal) {
            came = modal.windowTitle();
            modal.close();
        });
        QApplication::processEvents();
        if (!came.isEmpty()) return came;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || top->windowTitle().isEmpty() ||
                std::find(shownBefore.begin(), shownBefore.end(), top) != shownBefore.end())
                continue;
            came = top->windowTitle();
            top->close();
            QApplication::processEvents();
            return came;
        }
        if (content().router()->currentPage() == Page::settings && pageBefore != Page::settings)
            return QStringLiteral("the settings page");
        return {};
    }

    // Back to the list of clips, with the keyboard on the window.
    void startOver() {
        content().selectTab(SidebarTab::results);
        content().select(std::nullopt);
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        window_->activateWindow();
        ASSERT_TRUE(testing::waitUntil([&] { return QApplication::activeWindow() == window_.get(); }, 5));
    }

    // Opens the keyboard shortcuts from the menu, clicks the action's key cap and presses the
    // key there; a question about a key in use is answered with its button `answer`. The window
    // is closed again.
    void recordKey(korvel::ShortcutAction action, Qt::Key key, Qt::KeyboardModifiers modifiers,
                   const QString& answer = {}) {
        ASSERT_NO_FATAL_FAILURE(startOver());
        ASSERT_TRUE(testing::chooseFromMenuBar(window_.get(), QStringLiteral("KorvelSync"),
                                               QStringLiteral("Keyboard Shortcuts…")));
        QWidget* shortcuts = window_->findChild<QWidget*>(QStringLiteral("keyboardSettingsWindow"));
        ASSERT_NE(shortcuts, nullptr);
        auto* tab = shortcuts->findChild<KeyboardSettingsTab*>();
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(shortcuts));
        QPushButton* cap = tab->keyCap(action);
        for (QWidget* parent = cap->parentWidget(); parent != nullptr; parent = parent->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(parent)) scroll->ensureWidgetVisible(cap);
        ASSERT_TRUE(testing::click(cap));
        testing::pressKey(shortcuts, key, modifiers);
        if (modifiers != Qt::NoModifier) QTest::keyRelease(shortcuts->windowHandle(), key);
        if (!answer.isEmpty()) {
            QMessageBox* question = tab->recorder().pendingConflict();
            ASSERT_NE(question, nullptr) << "no question about the key in use";
            ASSERT_TRUE(testing::waitUntil([&] { return question->isVisible(); }, 5));
            QWidget* button = testing::findShown(question, answer);
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(testing::click(button));
        }
        shortcuts->close();
        QApplication::processEvents();
    }

    // A clip's page with its name field given the keyboard by a click.
    QLineEdit* clickTheClipNameField() {
        startOver();
        const auto& groups = *services_->controller().syncGroups;
        if (groups.empty()) return nullptr;
        content().select(selection::Group{groups.front().id});
        QLineEdit* field = nullptr;
        for (QLineEdit* edit : window_->findChildren<QLineEdit*>())
            if (edit->isVisible() && edit->accessibleName() == QStringLiteral("Clip name")) field = edit;
        if (!field || !testing::click(field) || !field->hasFocus()) return nullptr;
        return field;
    }
};

struct MenuCommand {
    const char* menu;
    const char* item;
    Qt::Key key;  // Qt::Key_unknown: the item has no key
    Qt::KeyboardModifiers modifiers;
    const char* shows;
};

const MenuCommand kCommands[] = {
    {"KorvelSync", "About KorvelSync", Qt::Key_unknown, Qt::NoModifier, "About KorvelSync"},
    {"KorvelSync", "Check for Updates…", Qt::Key_unknown, Qt::NoModifier, "Check for Updates"},
    {"KorvelSync", "Settings…", Qt::Key_Comma, Qt::ControlModifier, "the settings page"},
    {"KorvelSync", "Keyboard Shortcuts…", Qt::Key_unknown, Qt::NoModifier, "Keyboard Shortcuts"},
    {"File", "Open Project…", Qt::Key_O, Qt::ControlModifier, "Open KorvelSync Project"},
    {"File", "Save Project…", Qt::Key_S, Qt::ControlModifier, "Save KorvelSync Project"},
    {"File", "Export FCPXML…", Qt::Key_E, Qt::ControlModifier, "Export FCPXML"},
    {"File", "Room Tone Builder…", Qt::Key_unknown, Qt::NoModifier, "Atmo Builder"},
    {"Help", "Send Feedback…", Qt::Key_Question, Qt::ControlModifier, "Send Feedback"},
};

TEST_F(MenuCommandsTest, EachCommandComesFromItsMenuItemAndFromItsKeyWhereverTheKeyboardIs) {
    ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(services_->controller()));
    for (const MenuCommand& command : kCommands) {
        SCOPED_TRACE(command.item);
        const QString shows = QString::fromUtf8(command.shows);
        ASSERT_NO_FATAL_FAILURE(startOver());
        bool chosen = false;
        EXPECT_EQ(cameToFront([&] {
                      chosen = testing::chooseFromMenuBar(window_.get(), QString::fromUtf8(command.menu),
                                                          QString::fromUtf8(command.item));
                  }),
                  shows);
        EXPECT_TRUE(chosen) << "no such item in the " << command.menu << " menu";
        if (command.key == Qt::Key_unknown) continue;

        ASSERT_NO_FATAL_FAILURE(startOver());
        EXPECT_EQ(cameToFront([&] { testing::pressKey(window_.get(), command.key, command.modifiers); }), shows)
            << "pressed on the window";

        // The key of a command is the command's in a text field too; the field keeps its text.
        QLineEdit* field = clickTheClipNameField();
        ASSERT_NE(field, nullptr) << "no clip name field took the keyboard";
        const QString text = field->text();
        EXPECT_EQ(cameToFront([&] { testing::pressKey(window_.get(), command.key, command.modifiers); }), shows)
            << "pressed in the field " << testing::accessibleName(field).toStdString();
        EXPECT_EQ(field->text(), text);
    }
}

// Escape, pressed in a sheet or dialog the menus open, closes it and the window is back as it
// was.
TEST_F(MenuCommandsTest, EscapeClosesWhatTheMenusOpen) {
    ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(services_->controller()));
    for (const MenuCommand& command : kCommands) {
        const QString shows = QString::fromUtf8(command.shows);
        if (shows == QStringLiteral("the settings page") || shows == QStringLiteral("Keyboard Shortcuts")) continue;
        SCOPED_TRACE(command.item);
        ASSERT_NO_FATAL_FAILURE(startOver());
        const Page page = content().router()->currentPage();
        QPointer<QWidget> opened;  // gone once closed, for a window that is deleted on closing
        bool sawWindow = false;
        const QWidgetList before = QApplication::topLevelWidgets();
        const bool came = testing::answerModal(
            [&] {
                EXPECT_TRUE(testing::chooseFromMenuBar(window_.get(), QString::fromUtf8(command.menu),
                                                       QString::fromUtf8(command.item)));
                if (opened) return;
                // A window that is not modal is a new one on the screen.
                testing::waitUntil([&] {
                    for (QWidget* top : QApplication::topLevelWidgets())
                        if (top->isVisible() && !top->windowTitle().isEmpty() && !before.contains(top)) opened = top;
                    return opened != nullptr;
                }, 1);
                if (opened) {
                    sawWindow = true;
                    testing::pressKey(opened, Qt::Key_Escape);
                }
            },
            [&](QWidget& modal) {
                opened = &modal;
                testing::pressKey(&modal, Qt::Key_Escape);
            });
        ASSERT_TRUE(came || sawWindow) << "nothing opened";
        EXPECT_TRUE(testing::waitUntil([&] { return !opened || !opened->isVisible(); }, 5))
            << opened->windowTitle().toStdString() << " is still open";
        EXPECT_EQ(content().router()->currentPage(), page);
        if (opened && opened->isVisible()) opened->close();
    }
}

// The menus list their items with the keys that work, as the window starts.
TEST_F(MenuCommandsTest, TheMenusShowTheirItemsWithTheirKeys) {
    const QString tab = QStringLiteral("\t");
    auto withKey = [&](const char* item, QKeySequence key) {
        // The platform's Quit key may be none (the offscreen platform's).
        return QString::fromUtf8(item) + (key.isEmpty() ? QString() : tab + key.toString(QKeySequence::NativeText));
    };
    EXPECT_EQ(testing::menuBarItems(window_.get(), QStringLiteral("KorvelSync")),
              (QStringList{QStringLiteral("About KorvelSync"), QStringLiteral("Check for Updates…"), QString(),
                           withKey("Settings…", QKeySequence(Qt::CTRL | Qt::Key_Comma)),
                           QStringLiteral("Keyboard Shortcuts…"), QString(),
                           withKey("Quit KorvelSync", QKeySequence::Quit)}));
    EXPECT_EQ(testing::menuBarItems(window_.get(), QStringLiteral("File")),
              (QStringList{withKey("Open Project…", QKeySequence(Qt::CTRL | Qt::Key_O)),
                           withKey("Save Project…", QKeySequence(Qt::CTRL | Qt::Key_S)), QString(),
                           withKey("Export FCPXML…", QKeySequence(Qt::CTRL | Qt::Key_E)),
                           QStringLiteral("Room Tone Builder…")}));
    EXPECT_EQ(testing::menuBarItems(window_.get(), QStringLiteral("Help")),
              (QStringList{withKey("Send Feedback…", QKeySequence(Qt::CTRL | Qt::Key_Question))}));
    EXPECT_EQ(testing::menuBarItems(window_.get(), QStringLiteral("Playback")),
              (QStringList{QStringLiteral("Space — Play / Pause"), QStringLiteral("J / K / L — Shuttle"),
                           QStringLiteral("Nudge Audio +1 Frame"), QStringLiteral("Nudge Audio −1 Frame"), QString(),
                           QStringLiteral("C — Clap Check Loop"), QStringLiteral("⇧C — Update Clap Point"),
                           QStringLiteral("A — Toggle Audio Tracks"), QStringLiteral("⏎ — Mark Synced"),
                           QStringLiteral("F — Fullscreen Player"), QStringLiteral("⎋ — Clear Loop")}));
}

// The Edit menu, opened from the menu bar, names the step its items take back and bring again,
// and choosing them does it.
TEST_F(MenuCommandsTest, TheEditMenuNamesAndTakesTheStepBackAndBringsItAgain) {
    ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(services_->controller()));
    korvel::ImportController& controller = services_->controller();
    const korvel::Uuid clip = controller.syncGroups->front().id;
    auto approved = [&] {
        for (const korvel::SyncGroup& group : *controller.syncGroups)
            if (group.id == clip) return group.isApproved;
        return false;
    };
    controller.toggleApproved(clip);
    ASSERT_TRUE(approved());
    const QString undo = QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText);
    const QString redo = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z).toString(QKeySequence::NativeText);
    EXPECT_EQ(testing::menuBarItems(window_.get(), QStringLiteral("Edit")),
              (QStringList{QStringLiteral("Undo Toggle Approved\t") + undo, QStringLiteral("Redo\t") + redo}));
    EXPECT_FALSE(testing::chooseFromMenuBar(window_.get(), QStringLiteral("Edit"), QStringLiteral("Redo")))
        << "nothing to bring again, yet Redo could be chosen";
    ASSERT_TRUE(testing::chooseFromMenuBar(window_.get(), QStringLiteral("Edit"), QStringLiteral("Undo Toggle Approved")));
    EXPECT_FALSE(approved());
    EXPECT_EQ(testing::menuBarItems(window_.get(), QStringLiteral("Edit")).value(1),
              QStringLiteral("Redo Toggle Approved\t") + redo);
    ASSERT_TRUE(testing::chooseFromMenuBar(window_.get(), QStringLiteral("Edit"), QStringLiteral("Redo Toggle Approved")));
    EXPECT_TRUE(approved());
}

// A step taken in the list of clips is taken back and brought again by the keys from whatever
// room is in front (the settings, the diagnostics, the list itself), and the Edit menu names it
// there; another session opened from the sidebar has nothing to take back, and neither has the
// day once it is opened again.
TEST_F(MenuCommandsTest, TheStepIsTakenBackFromEveryRoomAndNotIntoAnotherSession) {
    ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(services_->controller()));
    korvel::ImportController& controller = services_->controller();
    ASSERT_NO_FATAL_FAILURE(startOver());
    GroupListPane& pane = *content().groupList();
    int row = 0;
    while (row < pane.model()->rowCount() && !pane.model()->entry(row).group) ++row;
    ASSERT_LT(row, pane.model()->rowCount());
    const korvel::Uuid clip = pane.model()->entry(row).group->id;
    auto isPickup = [&] {
        for (const korvel::SyncGroup& group : *controller.syncGroups)
            if (group.id == clip) return group.isPickup;
        return false;
    };
    QListView& list = *pane.list();
    QMenu* menu = testing::openContextMenu(list.viewport(), list.visualRect(pane.model()->index(row, 0)).center());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(testing::chooseMenuItem(menu, QStringLiteral("Mark as Pickup (PU)")));
    ASSERT_TRUE(isPickup());

    const QString undoKey = QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText);
    const QString redoKey = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z).toString(QKeySequence::NativeText);
    SidebarView& sidebar = *window_->findChild<SidebarView*>();
    QListView& workflow = *sidebar.workflowList();
    auto clickEntry = [&](const QString& title) {
        for (int i = 0; i < workflow.model()->rowCount(); ++i)
            if (workflow.model()->index(i, 0).data().toString() == title)
                return testing::click(workflow.viewport(), workflow.visualRect(workflow.model()->index(i, 0)).center());
        return false;
    };
    const struct {
        const char* room;
        Page page;
    } rooms[] = {{"Global Settings", Page::settings}, {"Diagnostics", Page::diagnostics}, {nullptr, Page::resultsList}};
    for (const auto& room : rooms) {
        SCOPED_TRACE(room.room ? room.room : "the list of clips");
        if (room.room) {
            ASSERT_TRUE(clickEntry(QString::fromUtf8(room.room)));
        } else {
            ASSERT_NO_FATAL_FAILURE(startOver());
        }
        ASSERT_EQ(content().router()->currentPage(), room.page);
        testing::pressKey(window_.get(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_FALSE(isPickup());
        EXPECT_EQ(testing::menuBarItems(window_.get(), QStringLiteral("Edit")),
                  (QStringList{QStringLiteral("Undo\t") + undoKey, QStringLiteral("Redo Toggle Pickup\t") + redoKey}));
        testing::pressKey(window_.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(isPickup());
        EXPECT_EQ(testing::menuBarItems(window_.get(), QStringLiteral("Edit")).value(0),
                  QStringLiteral("Undo Toggle Pickup\t") + undoKey);
    }

    // A second step on top: both go back one after the other, from another room.
    auto isExcluded = [&] {
        for (const korvel::SyncGroup& group : *controller.syncGroups)
            if (group.id == clip) return group.isExcludedFromExport;
        return false;
    };
    menu = testing::openContextMenu(list.viewport(), list.visualRect(pane.model()->index(row, 0)).center());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(testing::chooseMenuItem(menu, QStringLiteral("Exclude from export (Trash)")));
    ASSERT_TRUE(isExcluded());
    ASSERT_TRUE(clickEntry(QStringLiteral("Diagnostics")));
    testing::pressKey(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(isExcluded());
    EXPECT_TRUE(isPickup());
    testing::pressKey(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(isPickup());
    testing::pressKey(window_.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    testing::pressKey(window_.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(isPickup());
    EXPECT_TRUE(isExcluded());

    korvel::SessionManager& sessions = services_->sessionManager();
    const korvel::Uuid day = *sessions.currentSessionId.get();
    ASSERT_TRUE(testing::click(sidebar.newSessionButton()));
    ASSERT_NE(*sessions.currentSessionId.get(), day);
    EXPECT_FALSE(testing::chooseFromMenuBar(window_.get(), QStringLiteral("Edit"), QStringLiteral("Undo Toggle Pickup")))
        << "the other session's step could be taken back in this one";
    testing::pressKey(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(controller.syncGroups->empty());

    const korvel::Uuid empty = *sessions.currentSessionId.get();
    QListView& sessionList = *sidebar.sessionList();
    auto openSession = [&](const korvel::Uuid& id) {
        for (int i = 0; i < sidebar.sessionModel()->rowCount(); ++i)
            if (!sidebar.sessionModel()->row(i).isHeader && sidebar.sessionModel()->row(i).session.id == id)
                testing::click(sessionList.viewport(), sessionList.visualRect(sidebar.sessionModel()->index(i)).center());
        return *sessions.currentSessionId.get() == id;
    };
    ASSERT_TRUE(openSession(day));
    EXPECT_TRUE(isPickup()) << "the day was not kept with its step";
    testing::pressKey(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(isPickup()) << "a step from before the day was left was taken back";

    // A step in the day, then the other session opened from its row: nothing to take back there.
    ASSERT_NO_FATAL_FAILURE(startOver());
    // The day read again lists its clips anew: the clip's row is found again by its clip.
    row = 0;
    while (row < pane.model()->rowCount() &&
           !(pane.model()->entry(row).group && pane.model()->entry(row).group->id == clip))
        ++row;
    ASSERT_LT(row, pane.model()->rowCount());
    menu = testing::openContextMenu(list.viewport(), list.visualRect(pane.model()->index(row, 0)).center());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(testing::chooseMenuItem(menu, QStringLiteral("Unmark Pickup (PU)")));
    ASSERT_FALSE(isPickup());
    ASSERT_TRUE(openSession(empty));
    EXPECT_FALSE(testing::chooseFromMenuBar(window_.get(), QStringLiteral("Edit"), QStringLiteral("Undo Toggle Pickup")))
        << "the day's step could be taken back in the other session";
    ASSERT_TRUE(openSession(day));
    EXPECT_FALSE(isPickup());
}

// A key two menu commands share is not lost to both: bound anyway to Save Project, Open
// Project's key still opens a project, as the keyboard settings' question says; and the
// settings keep their key whatever a command is bound to.
TEST_F(MenuCommandsTest, AKeyTwoCommandsShareRunsTheOneTheQuestionNames) {
    ASSERT_NO_FATAL_FAILURE(
        recordKey(korvel::ShortcutAction::saveProject, Qt::Key_O, Qt::ControlModifier, QStringLiteral("Bind Anyway")));
    ASSERT_EQ(services_->bindingStore().binding(korvel::ShortcutAction::saveProject),
              services_->bindingStore().binding(korvel::ShortcutAction::openProject));
    ASSERT_NO_FATAL_FAILURE(startOver());
    EXPECT_EQ(cameToFront([&] { testing::pressKey(window_.get(), Qt::Key_O, Qt::ControlModifier); }),
              QStringLiteral("Open KorvelSync Project"));

    ASSERT_NO_FATAL_FAILURE(recordKey(korvel::ShortcutAction::openProject, Qt::Key_Comma, Qt::ControlModifier));
    ASSERT_NO_FATAL_FAILURE(startOver());
    EXPECT_EQ(cameToFront([&] { testing::pressKey(window_.get(), Qt::Key_Comma, Qt::ControlModifier); }),
              QStringLiteral("the settings page"));
    // The commands whose key went elsewhere are still chosen from the menu.
    for (const MenuCommand& command : kCommands) {
        if (QString::fromUtf8(command.menu) != QStringLiteral("File") || command.key == Qt::Key_unknown) continue;
        SCOPED_TRACE(command.item);
        ASSERT_NO_FATAL_FAILURE(startOver());
        EXPECT_EQ(cameToFront([&] {
                      EXPECT_TRUE(testing::chooseFromMenuBar(window_.get(), QStringLiteral("File"),
                                                             QString::fromUtf8(command.item)));
                  }),
                  QString::fromUtf8(command.shows));
    }
}

// On the settings page's Keyboard tab, inside the window, a key pressed for a command is
// recorded there: the menu command the key belongs to does not run.
TEST_F(MenuCommandsTest, AKeyPressedForACommandOnTheSettingsPageIsRecordedNotRun) {
    ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(services_->controller()));
    ASSERT_NO_FATAL_FAILURE(startOver());
    ASSERT_EQ(cameToFront([&] { testing::pressKey(window_.get(), Qt::Key_Comma, Qt::ControlModifier); }),
              QStringLiteral("the settings page"));
    auto* view = content().router()->pageWidget(Page::settings)->findChild<SettingsView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(testing::click(view->tabButton(SettingsView::Tab::keyboard)));
    auto* tab = view->findChild<KeyboardSettingsTab*>();
    ASSERT_NE(tab, nullptr);
    QPushButton* cap = tab->keyCap(korvel::ShortcutAction::saveProject);
    for (QWidget* parent = cap->parentWidget(); parent != nullptr; parent = parent->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(parent)) scroll->ensureWidgetVisible(cap);
    ASSERT_TRUE(testing::click(cap));
    ASSERT_EQ(testing::shownText(cap), QStringLiteral("Press a key…"));
    EXPECT_EQ(cameToFront([&] {
                  testing::pressKey(window_.get(), Qt::Key_E, Qt::ControlModifier);
                  QTest::keyRelease(window_->windowHandle(), Qt::Key_E);
              }),
              QString())
        << "the key ran its menu command";
    EXPECT_EQ(testing::shownText(cap), QStringLiteral("⌘E"));
}

// A key given to Open Project in the keyboard settings (its key cap clicked, the new key pressed
// there) opens the project dialog from the window at once, the File menu shows it, and the old
// key no longer opens anything.
TEST_F(MenuCommandsTest, AKeyRecordedInTheKeyboardSettingsIsTheCommandsKeyFromThenOn) {
    ASSERT_NO_FATAL_FAILURE(startOver());
    ASSERT_EQ(cameToFront([&] {
                  EXPECT_TRUE(testing::chooseFromMenuBar(window_.get(), QStringLiteral("KorvelSync"),
                                                         QStringLiteral("Keyboard Shortcuts…")));
                  // Left open for the recording below.
                  QWidget* shortcuts = window_->findChild<QWidget*>(QStringLiteral("keyboardSettingsWindow"));
                  ASSERT_NE(shortcuts, nullptr);
                  auto* tab = shortcuts->findChild<KeyboardSettingsTab*>();
                  ASSERT_NE(tab, nullptr);
                  ASSERT_TRUE(QTest::qWaitForWindowActive(shortcuts));
                  QPushButton* cap = tab->keyCap(korvel::ShortcutAction::openProject);
                  for (QWidget* parent = cap->parentWidget(); parent != nullptr; parent = parent->parentWidget())
                      if (auto* scroll = qobject_cast<QScrollArea*>(parent)) scroll->ensureWidgetVisible(cap);
                  ASSERT_TRUE(testing::click(cap));
                  EXPECT_EQ(testing::shownText(cap), QStringLiteral("Press a key…"));
                  testing::pressKey(shortcuts, Qt::Key_P, Qt::ControlModifier);
                  QTest::keyRelease(shortcuts->windowHandle(), Qt::Key_P);
                  EXPECT_EQ(testing::shownText(cap), QStringLiteral("⌘P"));
              }),
              QStringLiteral("Keyboard Shortcuts"));

    ASSERT_NO_FATAL_FAILURE(startOver());
    EXPECT_EQ(cameToFront([&] { testing::pressKey(window_.get(), Qt::Key_P, Qt::ControlModifier); }),
              QStringLiteral("Open KorvelSync Project"));
    ASSERT_NO_FATAL_FAILURE(startOver());
    EXPECT_EQ(cameToFront([&] { testing::pressKey(window_.get(), Qt::Key_O, Qt::ControlModifier); }), QString());
    EXPECT_TRUE(testing::menuBarItems(window_.get(), QStringLiteral("File"))
                    .contains(QStringLiteral("Open Project…\t") + QKeySequence(Qt::CTRL | Qt::Key_P).toString(QKeySequence::NativeText)));
}

}  // namespace
}  // namespace korvel::app
