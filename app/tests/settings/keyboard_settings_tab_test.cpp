// The keyboard settings as a person uses them: key caps record the next key, the file and the
// menus follow at once, a key already in use is questioned, profiles are named safely, and the
// filter, Reset, import and export behave as the tab says.
#include "settings/keyboard_settings_tab.h"

#include <QScrollArea>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cerrno>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "shell/app_services.h"
#include "core/shortcuts/binding_store.h"
#include "settings/key_recorder.h"
#include "shell/main_window.h"
#include "support/app_fixture.h"
#include "support/failing_writes.h"
#include "support/user_input.h"

namespace korvel::app {
namespace keyboard_tab_test {

using korvel::ShortcutAction;
using korvel::ShortcutCategory;
namespace fs = std::filesystem;

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Clicks the button of `box` called `text` where it is drawn, once the box shows.
void clickButton(QMessageBox* box, const QString& text) {
    ASSERT_TRUE(testing::waitUntil([&] { return box->isVisible(); }, 10)) << "the question does not show";
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text) {
            EXPECT_TRUE(testing::click(button)) << text.toStdString() << " does not take its own click";
            return;
        }
    ADD_FAILURE() << "no button " << text.toStdString();
}

class KeyboardSettingsTabTest : public testing::MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        // Opened as a person opens it, from the application menu.
        ASSERT_TRUE(testing::chooseFromMenuBar(window_.get(), QStringLiteral("KorvelSync"),
                                               QStringLiteral("Keyboard Shortcuts…")));
        host_ = window_->findChild<QWidget*>(QStringLiteral("keyboardSettingsWindow"));
        ASSERT_NE(host_, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(host_));
        tab_ = host_->findChild<KeyboardSettingsTab*>();
        ASSERT_NE(tab_, nullptr);
    }
    void TearDown() override {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        delete host_;
        MainWindowFixture::TearDown();
    }
    korvel::BindingStore& store() const { return services_->bindingStore(); }
    std::string bindingsText() const { return fileText(store().bindingsFile()); }
    // Clicks the action's key cap and presses a key in the tab's window.
    // A click where `control` is drawn, scrolled into view first as a person scrolls to it.
    void clickOn(QWidget* control) {
        for (QWidget* parent = control->parentWidget(); parent != nullptr; parent = parent->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(parent)) scroll->ensureWidgetVisible(control);
        EXPECT_TRUE(testing::click(control)) << testing::accessibleName(control).toStdString()
                                             << " does not take its own click";
    }
    void record(ShortcutAction action, Qt::Key key,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        clickOn(tab_->keyCap(action));
        ASSERT_EQ(tab_->keyCap(action)->text(), QStringLiteral("Press a key…"));
        QTest::keyClick(host_->windowHandle(), key, modifiers);
        // The hand lets go of the modifiers too: a release without them, so that the keys the
        // application believes held are none again for whatever comes next.
        if (modifiers != Qt::NoModifier) QTest::keyRelease(host_->windowHandle(), key);
    }
    QAction* menuItem(const QString& menu, const QString& item) const {
        for (QAction* top : window_->menuBar()->actions()) {
            if (top->text().remove(QLatin1Char('&')) != menu) continue;
            for (QAction* action : top->menu()->actions())
                if (action->text() == item) return action;
        }
        return nullptr;
    }
    template <typename Box>
    Box* openDialog(const char* name) const {
        QApplication::processEvents();
        return host_->findChild<Box*>(QString::fromLatin1(name));
    }

    QWidget* host_ = nullptr;
    KeyboardSettingsTab* tab_ = nullptr;
};

TEST_F(KeyboardSettingsTabTest,
       AFirstStartWritesTheFactoryBindingsWhereTheApplicationKeepsItsFiles) {
    const fs::path file = store().bindingsFile();
    EXPECT_EQ(file, folders_.root() / "data" / "KorvelSync" / "Korvel Plintar" /
                        "keyboard-bindings.json");
    const std::string text = bindingsText();
    const auto document = nlohmann::json::parse(text);
    ASSERT_TRUE(document.is_array());
    EXPECT_EQ(document.size(), 74u);
    EXPECT_NE(text.find(R"("playPause",{"key":"space","modifiers":0})"), std::string::npos);
    int unbound = 0;
    for (size_t i = 1; i < document.size(); i += 2) unbound += document[i]["key"] == "" ? 1 : 0;
    EXPECT_EQ(unbound, 4);
    for (const ShortcutAction action :
         {ShortcutAction::audioOffsetPlus, ShortcutAction::audioOffsetMinus})
        EXPECT_EQ(tab_->keyCap(action)->text(), QStringLiteral("—"));
    EXPECT_EQ(tab_->keyCap(ShortcutAction::playPause)->text(), QStringLiteral("Space"));
}

TEST_F(KeyboardSettingsTabTest, AnUnknownActionIsLeftOutAtTheNextStartAndEveryCustomBindingKept) {
    record(ShortcutAction::openProject, Qt::Key_P, Qt::ControlModifier);
    record(ShortcutAction::zoomIn, Qt::Key_Z, Qt::AltModifier);
    const fs::path file = store().bindingsFile();
    std::string text = bindingsText();
    text.insert(1, R"("fooAction",{"key":"q","modifiers":0},)");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

    delete host_;
    host_ = nullptr;
    window_.reset();
    services_.reset();
    openWindow();
    EXPECT_EQ(store().binding(ShortcutAction::openProject),
              korvel::Shortcut("p", korvel::Shortcut::ModifierSet(1)));
    EXPECT_EQ(store().binding(ShortcutAction::zoomIn),
              korvel::Shortcut("z", korvel::Shortcut::ModifierSet(4)));
    EXPECT_EQ(menuItem(QStringLiteral("File"), QStringLiteral("Open Project…"))->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_P));
    ASSERT_TRUE(store().startProblem().has_value());
    EXPECT_TRUE(fs::exists(file.string() + ".unreadable"));
    EXPECT_EQ(bindingsText().find("fooAction"), std::string::npos);
}

TEST_F(KeyboardSettingsTabTest, ARecordedKeyRewritesTheFileAtOnceAndTheMenusShowIt) {
    record(ShortcutAction::openProject, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(tab_->keyCap(ShortcutAction::openProject)->text(), QStringLiteral("⌘P"));
    EXPECT_NE(bindingsText().find(R"("openProject",{"key":"p","modifiers":1})"), std::string::npos);
    QAction* open = menuItem(QStringLiteral("File"), QStringLiteral("Open Project…"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));

    // A text-only row of the Playback menu shows the new key; clearing removes it.
    record(ShortcutAction::clapCheck, Qt::Key_X, Qt::ShiftModifier);
    EXPECT_NE(menuItem(QStringLiteral("Playback"), QStringLiteral("⇧X — Clap Check Loop")),
              nullptr);
    clickOn(tab_->clearButton(ShortcutAction::clapCheck));
    EXPECT_NE(menuItem(QStringLiteral("Playback"), QStringLiteral("Clap Check Loop")), nullptr);
    EXPECT_EQ(tab_->keyCap(ShortcutAction::clapCheck)->text(), QStringLiteral("—"));
    EXPECT_FALSE(tab_->clearButton(ShortcutAction::clapCheck)->isEnabled());
    clickOn(tab_->clearButton(ShortcutAction::saveProject));
    EXPECT_TRUE(
        menuItem(QStringLiteral("File"), QStringLiteral("Save Project…"))->shortcut().isEmpty());
}

TEST_F(KeyboardSettingsTabTest,
       EscapeAndUnbindableKeysEndTheRecordingUnchangedAndCtrlQIsRecordedNotQuit) {
    const std::string before = bindingsText();
    record(ShortcutAction::zoomIn, Qt::Key_Escape);
    record(ShortcutAction::zoomIn, Qt::Key_1);
    record(ShortcutAction::zoomIn, Qt::Key_Tab);
    EXPECT_EQ(bindingsText(), before);
    EXPECT_EQ(tab_->keyCap(ShortcutAction::zoomIn)->text(), QStringLiteral("+"));

    // Shift alone keeps recording; Shift+C follows as one combination.
    clickOn(tab_->keyCap(ShortcutAction::zoomOut));
    QTest::keyClick(host_->windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(tab_->recorder().recordingAction().has_value());
    QTest::keyClick(host_->windowHandle(), Qt::Key_V, Qt::ShiftModifier);
    EXPECT_EQ(tab_->keyCap(ShortcutAction::zoomOut)->text(), QStringLiteral("⇧V"));

    // A second click on the key cap cancels; another key cap takes the recording over.
    clickOn(tab_->keyCap(ShortcutAction::zoomFit));
    clickOn(tab_->keyCap(ShortcutAction::zoomFit));
    EXPECT_FALSE(tab_->recorder().recordingAction().has_value());
    clickOn(tab_->keyCap(ShortcutAction::zoomFit));
    clickOn(tab_->keyCap(ShortcutAction::jumpNextEdit));
    EXPECT_EQ(tab_->recorder().recordingAction(), ShortcutAction::jumpNextEdit);
    EXPECT_NE(tab_->keyCap(ShortcutAction::zoomFit)->text(), QStringLiteral("Press a key…"));
    clickOn(tab_->keyCap(ShortcutAction::jumpNextEdit));

    record(ShortcutAction::toggleFullscreen, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(store().binding(ShortcutAction::toggleFullscreen),
              korvel::Shortcut("q", korvel::Shortcut::ModifierSet(1)));

    // Closing the tab stops listening: the next key is the application's again.
    clickOn(tab_->keyCap(ShortcutAction::zoomFit));
    host_->hide();
    EXPECT_FALSE(tab_->recorder().recordingAction().has_value());
}

TEST_F(KeyboardSettingsTabTest, AKeyAlreadyInUseIsQuestionedBeforeASecondActionTakesIt) {
    const std::string before = bindingsText();
    record(ShortcutAction::zoomFit, Qt::Key_Space);
    auto* question = tab_->recorder().pendingConflict();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->text().contains(QStringLiteral("“Play / Pause”")));
    EXPECT_EQ(bindingsText(), before);
    // Cancel keeps everything as it was.
    clickButton(question, QStringLiteral("Cancel"));
    EXPECT_EQ(bindingsText(), before);

    record(ShortcutAction::zoomFit, Qt::Key_Space);
    question = tab_->recorder().pendingConflict();
    ASSERT_NE(question, nullptr);
    clickButton(question, QStringLiteral("Bind Anyway"));
    EXPECT_EQ(store().binding(ShortcutAction::zoomFit).key(), "space");
    EXPECT_EQ(store().binding(ShortcutAction::playPause).key(), "space");
    // The shared key runs the first in catalogue order.
    EXPECT_EQ(store().action("space", {}), ShortcutAction::playPause);
}

// Where two actions share a key, the one listed first in the catalogue runs ("Play / Pause"
// before "Zoom Fit"): the question names it, whichever of the two takes the key.
TEST_F(KeyboardSettingsTabTest, TheQuestionNamesTheActionTheSharedKeyWillRun) {
    struct Case {
        ShortcutAction recorded;
        Qt::Key key;
        QString said;
    };
    const Case cases[] = {
        // Zoom Fit recorded on Play / Pause's Space: Play / Pause, listed first, keeps it.
        {ShortcutAction::zoomFit, Qt::Key_Space,
         QStringLiteral("Space is already bound to “Play / Pause”. The key would still run “Play / Pause”; "
                        "“Zoom Fit” would not be reached by it.")},
        // Play / Pause recorded on Zoom Fit's 0: Play / Pause takes it over.
        {ShortcutAction::playPause, Qt::Key_0,
         QStringLiteral("0 is already bound to “Zoom Fit”. The key would then run “Play / Pause”, no longer "
                        "“Zoom Fit”.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said.toStdString());
        record(c.recorded, c.key);
        const QPointer<QMessageBox> question = tab_->recorder().pendingConflict();
        ASSERT_NE(question, nullptr);
        ASSERT_TRUE(testing::waitUntil([&] { return question && question->isVisible(); }, 10));
        QLabel* text = nullptr;
        for (QLabel* label : question->findChildren<QLabel*>())
            if (label->isVisible() && testing::shownText(label).contains(QStringLiteral("already bound"))) text = label;
        ASSERT_NE(text, nullptr) << "the question shows no text about the key";
        EXPECT_EQ(testing::shownText(text), c.said);
        QWidget* cancel = testing::findShown(question, QStringLiteral("Cancel"));
        ASSERT_NE(cancel, nullptr);
        ASSERT_TRUE(testing::click(cancel));
        ASSERT_TRUE(testing::waitUntil([&] { return !question || !question->isVisible(); }, 10));
    }
}

TEST_F(KeyboardSettingsTabTest, ProfilesAreNamedAsOneSafeFileAndFailuresAreSaid) {
    EXPECT_EQ(tab_->profileMenuButton()->text(), QStringLiteral("Default"));
    EXPECT_TRUE(tab_->deleteProfileButton()->isHidden());
    QStringList items;
    for (QAction* item : tab_->profileMenu()->actions())
        items << (item->isSeparator() ? QStringLiteral("|") : item->text());
    EXPECT_EQ(items, (QStringList{QStringLiteral("Defaults (active without a profile)"),
                                  QStringLiteral("|"), QStringLiteral("No profiles yet")}));

    const fs::path support = store().bindingsFile().parent_path();
    tab_->saveProfileNamed(QStringLiteral("../x"));
    auto* refused = QApplication::activeModalWidget();
    ASSERT_NE(qobject_cast<QMessageBox*>(refused), nullptr);
    EXPECT_EQ(static_cast<QMessageBox*>(refused)->windowTitle(),
              QStringLiteral("Profile not saved"));
    EXPECT_TRUE(static_cast<QMessageBox*>(refused)->text().contains(QStringLiteral("\"/\"")));
    refused->close();
    EXPECT_FALSE(fs::exists(support / "x.json"));
    EXPECT_FALSE(fs::exists(support.parent_path() / "x.json"));
    EXPECT_EQ(tab_->profileMenuButton()->text(), QStringLiteral("Default"));

    // Through the dialog, with blanks trimmed.
    tab_->showSaveProfileDialog();
    auto* dialog = openDialog<QDialog>("saveProfile");
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>()->setText(QStringLiteral("  Drama "));
    QWidget* save = testing::findShown(dialog, QStringLiteral("Save"));
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(testing::click(save));
    EXPECT_TRUE(fs::exists(support / "keyboard-profiles" / "Drama.json"));
    EXPECT_EQ(tab_->profileMenuButton()->text(), QStringLiteral("Drama"));
    EXPECT_EQ(tab_->deleteProfileButton()->text(), QStringLiteral("Delete Drama"));
    EXPECT_FALSE(tab_->deleteProfileButton()->isHidden());

    // The menu's first item brings the defaults back, its last the saved profile.
    const QString defaults = tab_->profileMenu()->actions().front()->text().remove(QLatin1Char('&'));
    const QString drama = tab_->profileMenu()->actions().back()->text().remove(QLatin1Char('&'));
    EXPECT_TRUE(testing::chooseFromMenuButton(tab_->profileMenuButton(), defaults)) << defaults.toStdString();
    EXPECT_EQ(tab_->profileMenuButton()->text(), QStringLiteral("Default"));
    EXPECT_TRUE(tab_->deleteProfileButton()->isHidden());
    EXPECT_TRUE(testing::chooseFromMenuButton(tab_->profileMenuButton(), drama)) << drama.toStdString();
    EXPECT_EQ(tab_->profileMenuButton()->text(), QStringLiteral("Drama"));
    clickOn(tab_->deleteProfileButton());
    EXPECT_FALSE(fs::exists(support / "keyboard-profiles" / "Drama.json"));
    EXPECT_TRUE(tab_->deleteProfileButton()->isHidden());
}

TEST_F(KeyboardSettingsTabTest, TheFilterKeepsMatchingRowsAndSectionsWithoutATrailingLine) {
    tab_->filterField()->setText(QStringLiteral("nudge"));
    for (const auto& category : korvel::ShortcutCatalogue::categories())
        EXPECT_EQ(tab_->isSectionShown(category.category),
                  category.category == ShortcutCategory::audioOffset);
    int rows = 0;
    for (const auto& info : korvel::ShortcutCatalogue::actions())
        rows += tab_->isRowShown(info.action) ? 1 : 0;
    EXPECT_EQ(rows, 8);
    EXPECT_FALSE(tab_->hasDividerBelow(ShortcutAction::nudgePeriodPlus10));
    EXPECT_TRUE(tab_->hasDividerBelow(ShortcutAction::nudgeCommaMinus10));

    tab_->filterField()->setText(QStringLiteral("no such action"));
    for (const auto& category : korvel::ShortcutCatalogue::categories())
        EXPECT_FALSE(tab_->isSectionShown(category.category));
    tab_->filterField()->clear();
    EXPECT_FALSE(tab_->hasDividerBelow(ShortcutAction::jumpNextEdit));
    EXPECT_TRUE(tab_->hasDividerBelow(ShortcutAction::playPause));
}

TEST_F(KeyboardSettingsTabTest, ResetRestoresTheDefaultsAndExportAndImportCarryASet) {
    record(ShortcutAction::zoomIn, Qt::Key_Z, Qt::AltModifier);
    const fs::path exported = folders_.root() / "exported.json";
    EXPECT_EQ(tab_->proposedExportName(), QStringLiteral("KorvelSync-Keyboard-default.json"));
    tab_->exportBindings(QString::fromStdString(exported.string()));
    EXPECT_EQ(fileText(exported), store().exportText());

    tab_->showResetConfirmation();
    auto* confirm = openDialog<QMessageBox>("resetConfirmation");
    ASSERT_NE(confirm, nullptr);
    clickButton(confirm, QStringLiteral("Reset"));
    EXPECT_EQ(bindingsText(),
              korvel::BindingFile::compactText(korvel::ShortcutCatalogue::defaultBindings()));
    EXPECT_EQ(tab_->keyCap(ShortcutAction::zoomIn)->text(), QStringLiteral("+"));

    tab_->importBindings(QString::fromStdString(exported.string()));
    EXPECT_EQ(tab_->keyCap(ShortcutAction::zoomIn)->text(), QStringLiteral("⌥Z"));

    // A file that is no binding set changes nothing and says so.
    const fs::path object = folders_.root() / "object.json";
    std::ofstream(object) << R"({"zoomIn":{"key":"q","modifiers":0}})";
    tab_->importBindings(QString::fromStdString(object.string()));
    auto* refused = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->text(),
              QStringLiteral("Could not parse the file as a keyboard binding set."));
    refused->close();
    EXPECT_EQ(tab_->keyCap(ShortcutAction::zoomIn)->text(), QStringLiteral("⌥Z"));

    // A folder that cannot be written is reported, not ignored.
    tab_->exportBindings(QString::fromStdString((folders_.root() / "missing" / "x.json").string()));
    refused = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->windowTitle(), QStringLiteral("Keyboard bindings not exported"));
}

// A disk that fills while a binding or an exported set is written: the warning says why, and
// the files written before are whole. The binding stays in effect for the run.
TEST_F(KeyboardSettingsTabTest, ABindingOrExportTheDiskRefusesSaysWhyAndKeepsTheFiles) {
    const fs::path exported = folders_.root() / "exported.json";
    tab_->exportBindings(QString::fromStdString(exported.string()));
    const std::string bindings = bindingsText(), set = fileText(exported);
    const auto warning = [&](const std::function<void()>& step) {
        const korvel::testing::FailingWrites full(1, ENOSPC, true);
        step();
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return QString();
        const QString said = box->windowTitle() + QLatin1Char('|') + box->text();
        box->close();
        return said;
    };
    const QString cleared = warning([&] { clickOn(tab_->clearButton(ShortcutAction::saveProject)); });
    EXPECT_TRUE(cleared.startsWith(QStringLiteral("Keyboard bindings not saved|"))) << cleared.toStdString();
    EXPECT_TRUE(cleared.endsWith(QStringLiteral(": No space left on device"))) << cleared.toStdString();
    EXPECT_EQ(tab_->keyCap(ShortcutAction::saveProject)->text(), QStringLiteral("—"));
    EXPECT_EQ(bindingsText(), bindings);

    const QString refused = warning([&] { tab_->exportBindings(QString::fromStdString(exported.string())); });
    EXPECT_EQ(refused, QStringLiteral("Keyboard bindings not exported|Could not write %1: No space left on device")
                           .arg(QString::fromStdString(exported.string())));
    EXPECT_EQ(fileText(exported), set);
    for (const fs::path& folder : {folders_.root(), store().bindingsFile().parent_path()})
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

}  // namespace keyboard_tab_test
}  // namespace korvel::app
