// What cannot be written is told, once, in words the user can act on: a session whose saves
// fail on a full disk, a setting that cannot be written, a project file that does not open or
// save. Nothing already on disk is given up for it, and the window keeps what the user did.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QToolButton>
#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>

#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "core/platform/json_file.h"
#include "navigator/sidebar_view.h"
#include "settings/settings_view.h"
#include "shell/commands.h"
#include "shell/content_view.h"
#include "shell/detail_routing.h"
#include "support/app_fixture.h"
#include "support/failing_writes.h"
#include "support/file_size_limit.h"
#include "support/scoped_temp_folder.h"
#include "support/unanswering_folder.h"
#include "support/user_input.h"

namespace fs = std::filesystem;

namespace korvel::app::storage_failures_testing {

using korvel::testing::readText;

// Counts the alerts put on screen.
class AlertCounter : public QObject {
  public:
    AlertCounter() { qApp->installEventFilter(this); }
    ~AlertCounter() override { qApp->removeEventFilter(this); }
    int shown = 0;
    QPointer<QMessageBox> last;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                ++shown;
                last = box;
            }
        return false;
    }
};

int occurrences(const QString& text, const QString& part) { return static_cast<int>(text.count(part)); }

class StorageFailuresTest : public testing::MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(testing::waitUntil([this] { return services_->isSessionStoreConnected(); }, 5));
    }
    korvel::ImportController& controller() { return services_->controller(); }
    korvel::SessionManager& store() { return services_->sessionManager(); }
    ContentView& content() { return *window_->contentView(); }
    // The saves of this turn on disk and their results told.
    void settle() {
        testing::waitUntil([] { return false; }, 0.2);
        store().waitForPendingWrites();
        testing::waitUntil([] { return false; }, 0.2);
    }
    void scanTheDay() {
        ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(controller()));
        ASSERT_TRUE(testing::waitUntil([&] { return content().state().selectedTab == SidebarTab::results; }, 30));
        settle();
    }
    void dismiss(QMessageBox* box) {
        ASSERT_NE(box, nullptr);
        const QPointer<QMessageBox> open(box);  // it goes once closed
        ASSERT_TRUE(testing::click(box->button(QMessageBox::Ok)));
        ASSERT_TRUE(testing::waitUntil([&] { return !open || !open->isVisible(); }, 5));
    }
    AlertCounter alerts;
};

TEST_F(StorageFailuresTest, ASessionThatCannotBeSavedIsToldOnceAndItsLastGoodSaveIsKept) {
    ASSERT_NO_FATAL_FAILURE(scanTheDay());
    const korvel::Uuid id = store().currentSessionId->value();
    const korvel::Uuid clip = controller().syncGroups->front().id;
    const fs::path folder = store().sessionDirectory(id);
    const std::string goodGroups = readText(folder / "groups.json");
    const std::string goodRecord = readText(folder / "session.json");
    ASSERT_FALSE(goodGroups.empty());
    ASSERT_EQ(alerts.shown, 0);
    {
        const korvel::testing::FileSizeLimit full(1);
        // Edits and the five-second autosave, each save failing.
        for (const char* name : {"Hero", "Hero 2", "Hero 3"}) {
            controller().setManualClipName(clip, std::string(name));
            settle();
            store().autosaveTimerFired();
            settle();
        }
        ASSERT_EQ(alerts.shown, 1);
        QMessageBox* box = alerts.last;
        ASSERT_NE(box, nullptr);
        const QString text = box->text();
        EXPECT_EQ(occurrences(text, QString::fromStdString(folder.string())), 1) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("groups.json, folders.json, wildtracks.json: File too large)")))
            << "each reason once, after the files it kept out: " << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("last good save"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Free some space"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("permissions"))) << text.toStdString();
        EXPECT_TRUE(box->informativeText().isEmpty()) << "the later failures are the same one: "
                                                      << box->informativeText().toStdString();
        ASSERT_NO_FATAL_FAILURE(dismiss(box));

        controller().setManualClipName(clip, std::string("Hero 4"));
        settle();
        store().autosaveTimerFired();
        settle();
        EXPECT_EQ(alerts.shown, 1) << "told once, not once per save";
        EXPECT_EQ(readText(folder / "groups.json"), goodGroups);
        EXPECT_EQ(readText(folder / "session.json"), goodRecord);
    }
    // Room again: the next save stores the work kept open meanwhile.
    store().autosaveTimerFired();
    settle();
    EXPECT_FALSE(store().lastSaveError->has_value());
    EXPECT_NE(readText(folder / "groups.json").find("Hero 4"), std::string::npos);
    EXPECT_EQ(alerts.shown, 1);
}

// The sessions' folder cannot take the session's own (a file stands at its name, as a data
// folder the user may not write to would refuse it): the alert says which folder is in the way,
// once for the files it kept out, and promises no earlier save where there is none.
TEST_F(StorageFailuresTest, AFirstSaveThatCannotMakeItsFolderSaysWhichFolderIsInTheWay) {
    const fs::path sessions = folders_.sessionsFolder();
    fs::remove_all(sessions);
    std::ofstream(sessions) << "not a folder";
    ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(controller()));
    ASSERT_TRUE(testing::waitUntil([&] { return alerts.shown > 0; }, 30));
    settle();
    ASSERT_EQ(alerts.shown, 1);
    const QString text = alerts.last->text();
    const QString inTheWay = QStringLiteral("'%1' is a file, not a folder").arg(QString::fromStdString(sessions.string()));
    EXPECT_EQ(occurrences(text, inTheWay), 1) << text.toStdString();
    const QString own = QString::fromStdString(store().sessionDirectory(store().currentSessionId->value()).string());
    EXPECT_EQ(occurrences(text, own), 1) << "the session's folder named once: " << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("groups.json, folders.json, wildtracks.json: the folder cannot be made")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("No such file"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("last good save"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Nothing of this session is on disk yet"))) << text.toStdString();
    EXPECT_FALSE(controller().syncGroups->empty()) << "the scan stays open";
    ASSERT_NO_FATAL_FAILURE(dismiss(alerts.last));
}

// The sessions folder was on a disk that went away: a link to a place that is gone stands at its
// name. The save fails, and the alert and the question at quitting name the cause the system
// gave, with advice that fits it: no full disk is blamed.
TEST_F(StorageFailuresTest, ASaveIntoAFolderThatVanishedNamesTheSystemsCause) {
    ASSERT_NO_FATAL_FAILURE(scanTheDay());
    const korvel::Uuid clip = controller().syncGroups->front().id;
    const fs::path sessions = folders_.sessionsFolder();
    fs::remove_all(sessions);
    fs::create_directory_symlink(folders_.root() / "unplugged-card" / "Sessions", sessions);
    controller().setManualClipName(clip, std::string("Hero"));
    settle();
    ASSERT_EQ(alerts.shown, 1);
    const QString text = alerts.last->text();
    EXPECT_TRUE(text.contains(QStringLiteral("groups.json, folders.json, wildtracks.json: No such file or directory)")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Check that the folder is still there"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Free some space"))) << text.toStdString();
    ASSERT_NO_FATAL_FAILURE(dismiss(alerts.last));
    const std::optional<QString> asked = services_->saveBeforeQuitting();
    ASSERT_TRUE(asked.has_value());
    EXPECT_TRUE(asked->contains(QStringLiteral("No such file or directory"))) << asked->toStdString();
    EXPECT_FALSE(asked->contains(QStringLiteral("Free some space"))) << asked->toStdString();
    fs::remove(sessions);
}

// Quitting while the disk is full: the session's last save is tried and fails, so the window
// asks before the work since the last good save goes. Keep Open keeps the window and the work;
// Quit Without Saving closes it, with the last good save still whole on disk. With room, Quit
// saves and closes without asking.
TEST_F(StorageFailuresTest, QuittingWithASessionThatCannotBeSavedAsksFirst) {
    ASSERT_NO_FATAL_FAILURE(scanTheDay());
    const korvel::Uuid id = store().currentSessionId->value();
    const korvel::Uuid clip = controller().syncGroups->front().id;
    const fs::path folder = store().sessionDirectory(id);
    const std::string goodGroups = readText(folder / "groups.json");
    const auto quit = [&](const QString& answer) {
        QString asked;
        const bool came = testing::answerModal(
            [&] { EXPECT_TRUE(testing::chooseFromMenuBar(window_.get(), QStringLiteral("KorvelSync"), QStringLiteral("Quit KorvelSync"))); },
            [&](QWidget& modal) {
                auto* box = qobject_cast<QMessageBox*>(&modal);
                ASSERT_NE(box, nullptr);
                asked = box->text() + QLatin1Char('|') + box->informativeText();
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == answer) {
                        EXPECT_TRUE(testing::click(button));
                    }
            });
        return came ? asked : QString();
    };
    {
        const korvel::testing::FailingWrites full(1, ENOSPC, true);
        controller().setManualClipName(clip, std::string("Hero"));
        settle();
        ASSERT_EQ(alerts.shown, 1) << "the failed save after the edit is told";
        ASSERT_NO_FATAL_FAILURE(dismiss(alerts.last));
        const QString asked = quit(QStringLiteral("Keep Open"));
        EXPECT_TRUE(asked.startsWith(QStringLiteral("This session could not be saved|"))) << asked.toStdString();
        EXPECT_TRUE(asked.contains(QString::fromStdString(folder.string()) + QStringLiteral(" (groups.json, folders.json, wildtracks.json: No space left on device)")))
            << asked.toStdString();
        EXPECT_TRUE(asked.contains(QStringLiteral("lost if KorvelSync quits now"))) << asked.toStdString();
        EXPECT_TRUE(window_->isVisible());
        EXPECT_EQ(controller().syncGroups->front().manualClipName, std::optional<std::string>("Hero"));

        EXPECT_FALSE(quit(QStringLiteral("Quit Without Saving")).isEmpty());
        EXPECT_FALSE(window_->isVisible());
        EXPECT_EQ(readText(folder / "groups.json"), goodGroups);
    }
    // With room again the window closes at once, its work saved.
    window_->show();
    EXPECT_TRUE(quit(QString()).isEmpty()) << "asked with room on the disk";
    EXPECT_FALSE(window_->isVisible());
    EXPECT_NE(readText(folder / "groups.json").find("Hero"), std::string::npos);
    EXPECT_EQ(alerts.shown, 3) << "the failure told after the edit, then the question twice";
}

// The camera folder sits on a network share that stopped answering after the scan: the edits
// and the autosave still reach the disk, with the folder kept, and the window never waits for
// the share.
TEST_F(StorageFailuresTest, ASessionWhoseCameraFolderStoppedAnsweringIsSavedWithoutWaitingForIt) {
    ASSERT_NO_FATAL_FAILURE(scanTheDay());
    testing::UnansweringFolder share(folders_.root() / "share");
    if (!share.isAvailable()) GTEST_SKIP() << "no share can be made here: " << share.problem();
    const fs::path folder = store().sessionDirectory(store().currentSessionId->value());
    const korvel::Uuid clip = controller().syncGroups->front().id;
    controller().videoFolderURL.set(share.path());
    {
        const testing::UnansweringFolder::Deadline deadline(share, 20);
        controller().setManualClipName(clip, std::string("Hero"));
        settle();
        store().autosaveTimerFired();
        settle();
        EXPECT_FALSE(deadline.fired()) << "the save waited for the share";
        EXPECT_NE(readText(folder / "groups.json").find("Hero"), std::string::npos);
        EXPECT_EQ(readJsonFile(folder / "folders.json").value("videoFolder", std::string()), share.path().string());
    }
    EXPECT_EQ(alerts.shown, 0);
}

TEST_F(StorageFailuresTest, ASaveThatFailsAfterItsSessionWasLeftNamesThatSession) {
    ASSERT_NO_FATAL_FAILURE(scanTheDay());
    const korvel::Uuid day = store().currentSessionId->value();
    const korvel::Uuid clip = controller().syncGroups->front().id;
    auto* sidebar = window_->findChild<SidebarView*>();
    ASSERT_NE(sidebar, nullptr);
    korvel::Uuid next;
    {
        const korvel::testing::FileSizeLimit full(1);
        // An edit, and New session clicked before its save ran: the day's save fails while the
        // new session is already open, and so does the new session's first.
        controller().setManualClipName(clip, std::string("Hero"));
        ASSERT_TRUE(testing::clickInSameTurn(sidebar->newSessionButton()));
        next = store().currentSessionId->value();
        ASSERT_NE(next, day);
        settle();
    }
    ASSERT_EQ(alerts.shown, 1);
    ASSERT_NE(alerts.last, nullptr);
    const QString text = alerts.last->text();
    EXPECT_EQ(occurrences(text, QString::fromStdString(store().sessionDirectory(day).string())), 1)
        << text.toStdString();
    EXPECT_EQ(occurrences(text, QString::fromStdString(store().sessionDirectory(next).string())), 0)
        << text.toStdString();
}

TEST_F(StorageFailuresTest, ASettingThatCannotBeWrittenIsToldOnceAndTheControlHoldsIt) {
    CommandCenter::shared().post(QString::fromLatin1(command::openSettings));
    auto* view = content().router()->pageWidget(Page::settings)->findChild<SettingsView*>();
    ASSERT_NE(view, nullptr);
    QWidget* tab = view->currentTabWidget();
    QCheckBox* sync = nullptr;
    QCheckBox* multicam = nullptr;
    for (auto* box : tab->findChildren<QCheckBox*>()) {
        if (box->accessibleName() == QStringLiteral("Synchronized Clips")) sync = box;
        if (box->accessibleName() == QStringLiteral("Multicam Clips (auto-grouped)")) multicam = box;
    }
    ASSERT_TRUE(sync && multicam);
    ASSERT_TRUE(sync->isChecked() && multicam->isChecked());
    const fs::path file = defaults_->file();
    {
        const korvel::testing::FileSizeLimit full(1);
        ASSERT_TRUE(testing::click(sync));
        ASSERT_TRUE(testing::waitUntil([&] { return alerts.shown == 1; }, 5));
        EXPECT_FALSE(sync->isChecked());
        EXPECT_FALSE(defaults_->boolValue("generateSyncClips", true)) << "in effect while the run lasts";
        QMessageBox* box = alerts.last;
        ASSERT_NE(box, nullptr);
        const QString text = box->text();
        EXPECT_EQ(occurrences(text, QString::fromStdString(file.parent_path().string())), 1) << text.toStdString();
        EXPECT_EQ(occurrences(text, QString::fromStdString(file.filename().string())), 1) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("File too large"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Free some space"))) << text.toStdString();
        ASSERT_NO_FATAL_FAILURE(dismiss(box));

        ASSERT_TRUE(testing::click(multicam));
        testing::waitUntil([] { return false; }, 0.3);
        EXPECT_EQ(alerts.shown, 1) << "told once";
        EXPECT_FALSE(multicam->isChecked());
    }
    ASSERT_TRUE(testing::click(multicam));  // room again: this change writes every value held
    testing::waitUntil([] { return false; }, 0.3);
    EXPECT_EQ(readJsonFile(file).value("generateSyncClips", true), false);
    EXPECT_EQ(alerts.shown, 1);
}

TEST_F(StorageFailuresTest, AProjectThatCannotBeOpenedOrSavedIsNamedAndTheSessionKept) {
    ASSERT_NO_FATAL_FAILURE(scanTheDay());
    const korvel::Uuid id = store().currentSessionId->value();
    const size_t clips = controller().syncGroups->size();
    const fs::path projects = folders_.root() / "projects";
    fs::create_directories(projects);

    const fs::path broken = projects / "broken.korvelsync";
    std::ofstream(broken) << "not a project";
    content().openProject(QString::fromStdString(broken.string()));
    ASSERT_TRUE(testing::waitUntil([&] { return alerts.shown == 1; }, 5));
    QString text = alerts.last->text();
    EXPECT_EQ(occurrences(text, QStringLiteral("broken.korvelsync")), 1) << text.toStdString();
    EXPECT_EQ(occurrences(text, QString::fromStdString(projects.string())), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("not JSON"))) << text.toStdString();
    EXPECT_EQ(store().currentSessionId->value(), id);
    EXPECT_EQ(controller().syncGroups->size(), clips);
    ASSERT_NO_FATAL_FAILURE(dismiss(alerts.last));

    const fs::path project = projects / "day.korvelsync";
    {
        const korvel::testing::FileSizeLimit full(1);
        content().saveProject(QString::fromStdString(project.string()));
    }
    ASSERT_TRUE(testing::waitUntil([&] { return alerts.shown == 2; }, 5));
    text = alerts.last->text();
    EXPECT_EQ(occurrences(text, QStringLiteral("day.korvelsync")), 1) << text.toStdString();
    EXPECT_EQ(occurrences(text, QString::fromStdString(projects.string())), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("File too large"))) << text.toStdString();
    EXPECT_FALSE(fs::exists(project));
    EXPECT_EQ(store().currentSessionId->value(), id);
    EXPECT_EQ(controller().syncGroups->size(), clips);
}

// A project file that is not a project says how, in words: empty, cut short, or not JSON text
// from some point on; never the parser's own identifiers.
TEST_F(StorageFailuresTest, ADamagedProjectSaysWhatIsWrongWithIt) {
    const fs::path projects = folders_.root() / "projects";
    fs::create_directories(projects);
    const struct {
        const char* name;
        const char* text;
        const char* told;
    } cases[] = {
        {"empty.korvelsync", "", "Invalid value: not JSON: it is empty"},
        {"blank.korvelsync", "\n  \n", "Invalid value: not JSON: it is empty"},
        {"short.korvelsync", "{\n  \"groups\": [\n    {\n      \"clipName\": \"A001",
         "Invalid value: not JSON: it ends too early (line 4, column 24): the file may have been cut short"},
        {"other.korvelsync", "{\n  \"version\": 1,\n  oops\n}", "Invalid value: not JSON: it stops being JSON text at line 3, column 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = alerts.shown;
        std::ofstream(projects / c.name) << c.text;
        content().openProject(QString::fromStdString((projects / c.name).string()));
        ASSERT_TRUE(testing::waitUntil([&] { return alerts.shown == before + 1; }, 5));
        const QString text = alerts.last->text();
        EXPECT_TRUE(text.contains(QLatin1String(c.told))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("json.exception"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("parse error"))) << text.toStdString();
        ASSERT_NO_FATAL_FAILURE(dismiss(alerts.last));
    }
}

}  // namespace korvel::app::storage_failures_testing
