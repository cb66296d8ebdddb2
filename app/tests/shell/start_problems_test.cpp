// Stored state that does not read at start: the window says, once, what was set aside, where it
// was kept and what the user goes without, and nothing else is lost with it.
#include <QApplication>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "core/shortcuts/binding_store.h"
#include "navigator/session_list_model.h"
#include "navigator/sidebar_view.h"
#include "sessions/session_test_support.h"
#include "support/app_fixture.h"
#include "support/user_input.h"

namespace korvel::app {
namespace {

namespace fs = std::filesystem;
using korvel::Shortcut;
using korvel::ShortcutAction;

class StartProblemsTest : public testing::MainWindowFixture {
  protected:
    QList<QMessageBox*> openAlerts() const {
        QList<QMessageBox*> alerts;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) alerts << box;
        return alerts;
    }
    // The application ended, `damage` done to its files, and started again as the user starts
    // it; the alert, if one shows, is read and dismissed by a click. With `alerted`, an alert is
    // waited for as long as a loaded machine may take; else the start is let finish (the stored
    // session read and the turn after it, where an alert would come) and whatever shows is read.
    QString restart(const std::function<void()>& damage = {}, bool alerted = false) {
        window_.reset();
        services_.reset();
        if (damage) damage();
        openWindow();
        if (alerted) {
            EXPECT_TRUE(testing::waitUntil([&] { return !openAlerts().isEmpty(); }, 30)) << "no alert came";
        } else {
            EXPECT_TRUE(testing::waitUntil([&] { return !services_->isSessionLoading(); }, 30));
            testing::waitUntil([&] { return !openAlerts().isEmpty(); }, 0.5);
        }
        const QList<QMessageBox*> alerts = openAlerts();
        EXPECT_LE(alerts.size(), 1);
        if (alerts.isEmpty()) return {};
        const QString shown = alerts.front()->text();
        EXPECT_TRUE(testing::click(alerts.front()->button(QMessageBox::Ok)));
        EXPECT_TRUE(testing::waitUntil([&] { return openAlerts().isEmpty(); }));
        return shown;
    }
    bool listed(const korvel::Uuid& id) const {
        for (const korvel::SessionInfo& info : services_->sessionManager().sessions.get())
            if (info.id == id) return true;
        return false;
    }
    // Three clips in the open session, a binding and a setting of the user's own.
    void storeTheUsersWork() {
        if (!services_->sessionManager().currentSessionId->has_value())
            services_->sessionManager().newSession(services_->controller());
        services_->controller().syncGroups.set({korvel::testing::editedGroup("/card/A1.mov"),
                                                korvel::testing::editedGroup("/card/A2.mov"),
                                                korvel::testing::editedGroup("/card/A3.mov")});
        services_->bindingStore().setBinding(ShortcutAction::zoomFit, kOwnBinding);
        services_->defaults().set("export.wrapMOSInSyncClip", false);
        services_->finishWrites();
    }
    const Shortcut kOwnBinding{"z", Shortcut::ModifierSet(Shortcut::ModifierSet::option)};
    fs::path settingsFile() const { return folders_.configFolder() / "KorvelSync" / "defaults.json"; }
    fs::path bindingsFile() const { return folders_.sessionsFolder().parent_path() / "keyboard-bindings.json"; }
};

TEST_F(StartProblemsTest, EachDamagedFileIsReportedOnceAndCostsNothingElse) {
    storeTheUsersWork();
    ASSERT_EQ(restart(), QString());
    const korvel::Uuid id = services_->sessionManager().currentSessionId->value();
    const fs::path session = services_->sessionManager().sessionDirectory(id);
    ASSERT_EQ(services_->controller().syncGroups->size(), 3u);

    enum class Lost { setting, binding, clips, oneClip, listing };
    struct Case {
        const char* name;
        std::function<void()> damage;
        QStringList said;  // what the alert must name
        Lost lost;
    };
    auto setRecordAside = [&] { fs::rename(session / "session.json", session / "session.json.saved"); };
    const Case cases[] = {
        {"settings", [&] { std::ofstream(settingsFile(), std::ios::trunc) << "{\"export.wrapMOSInSyncClip\": fal"; },
         {QStringLiteral("defaults.json"), QStringLiteral("defaults.json.corrupt")}, Lost::setting},
        {"bindings", [&] { std::ofstream(bindingsFile(), std::ios::trunc) << "[\"zoomFit\","; },
         {QStringLiteral("keyboard-bindings.json"), QStringLiteral("keyboard-bindings.json.unreadable")}, Lost::binding},
        {"groups", [&] { std::ofstream(session / "groups.json", std::ios::trunc) << "[{\"id\":"; },
         {QStringLiteral("groups.json"), QStringLiteral("groups.json.corrupt"), QStringLiteral("opens without its 3 clips")},
         Lost::clips},
        {"one clip's offset out of range",
         [&] {
             nlohmann::json groups = nlohmann::json::parse(std::ifstream(session / "groups.json"));
             groups[1]["manualAudioOffsetSeconds"] = 1e300;
             std::ofstream(session / "groups.json", std::ios::trunc) << groups.dump();
         },
         {QStringLiteral("groups.json"), QStringLiteral("groups.json.corrupt"), QStringLiteral("1 clip set aside"),
          QStringLiteral("[1].manualAudioOffsetSeconds"), QStringLiteral("opens with the 2 clips that read")},
         Lost::oneClip},
        {"record a pipe",
         [&] {
             setRecordAside();
             ::mkfifo((session / "session.json").c_str(), 0600);
         },
         {QStringLiteral("session.json"), QStringLiteral("session.json.corrupt"), QStringLiteral("is not listed")},
         Lost::listing},
        {"record a link to nothing",
         [&] {
             setRecordAside();
             fs::create_symlink(session / "gone.json", session / "session.json");
         },
         {QStringLiteral("session.json"), QStringLiteral("session.json.corrupt"), QStringLiteral("is not listed")},
         Lost::listing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = restart(c.damage, true);
        for (const QString& part : c.said)
            EXPECT_TRUE(shown.contains(part)) << shown.toStdString() << "\nlacks " << part.toStdString();
        if (c.lost == Lost::clips || c.lost == Lost::oneClip || c.lost == Lost::listing) {
            EXPECT_EQ(shown.count(QString::fromStdString(session.string())), 1)
                << "the session's folder named once: " << shown.toStdString();
        }
        EXPECT_EQ(listed(id), c.lost != Lost::listing);
        if (c.lost != Lost::listing) {
            const int clips = c.lost == Lost::clips ? 0 : c.lost == Lost::oneClip ? 2 : 3;
            EXPECT_EQ(services_->controller().syncGroups->size(), size_t(clips));
            // The sidebar's count says what the session holds.
            EXPECT_EQ(services_->sessionManager().sessions->front().groupCount, clips);
        }
        EXPECT_EQ(services_->bindingStore().binding(ShortcutAction::zoomFit) == kOwnBinding, c.lost != Lost::binding);
        EXPECT_EQ(services_->defaults().boolValue("export.wrapMOSInSyncClip", true), c.lost == Lost::setting);

        // Said once: the next start is quiet.
        EXPECT_EQ(restart(), QString()) << "reported twice";

        // The stored state as it was, for the next case.
        restart([&] {
            if (!fs::exists(fs::symlink_status(session / "session.json.saved"))) return;
            fs::remove(session / "session.json.corrupt");
            fs::rename(session / "session.json.saved", session / "session.json");
        });
        services_->sessionManager().load(id, services_->controller());
        storeTheUsersWork();
        ASSERT_EQ(restart(), QString());
        ASSERT_EQ(services_->sessionManager().currentSessionId.get(), id);
        ASSERT_EQ(services_->controller().syncGroups->size(), 3u);
    }
}

// A session opened from the sidebar whose clips do not read: the alert says what was set aside
// and where, not an empty list alone; the damaged file is still there to be recovered, and the
// other session opened again has its clips.
TEST_F(StartProblemsTest, ASessionClickedInTheSidebarSaysWhatOfItDidNotRead) {
    storeTheUsersWork();
    const korvel::Uuid damaged = services_->sessionManager().currentSessionId->value();
    services_->sessionManager().rename(damaged, "Day 2");
    services_->sessionManager().newSession(services_->controller());
    const korvel::Uuid other = services_->sessionManager().currentSessionId->value();
    services_->sessionManager().rename(other, "Day 3");
    storeTheUsersWork();
    ASSERT_EQ(restart(), QString());

    auto* sidebar = window_->findChild<SidebarView*>();
    ASSERT_NE(sidebar, nullptr);
    auto clickSession = [&](const korvel::Uuid& id) {
        QListView& list = *sidebar->sessionList();
        for (int i = 0; i < sidebar->sessionModel()->rowCount(); ++i)
            if (!sidebar->sessionModel()->row(i).isHeader && sidebar->sessionModel()->row(i).session.id == id)
                return testing::click(list.viewport(), list.visualRect(sidebar->sessionModel()->index(i)).center());
        ADD_FAILURE() << "no row for the session";
        return false;
    };
    // The other session is the open one: a click on the session already open reads nothing.
    ASSERT_TRUE(clickSession(other));
    ASSERT_TRUE(testing::waitUntil([&] { return services_->sessionManager().currentSessionId.get() == other; }, 10));
    const fs::path session = services_->sessionManager().sessionDirectory(damaged);
    std::ofstream(session / "groups.json", std::ios::trunc) << "[{\"id\":";
    ASSERT_TRUE(clickSession(damaged));
    ASSERT_TRUE(testing::waitUntil([&] { return !openAlerts().isEmpty(); }, 30));
    QMessageBox* alert = openAlerts().front();
    const QString said = alert->text();
    for (const QString& part : {QStringLiteral("groups.json"), QStringLiteral("groups.json.corrupt"),
                                QStringLiteral("\"Day 2\" opens without its 3 clips"),
                                QString::fromStdString(session.string())})
        EXPECT_TRUE(said.contains(part)) << said.toStdString() << "\nlacks " << part.toStdString();
    EXPECT_TRUE(testing::click(alert->button(QMessageBox::Ok)));
    EXPECT_TRUE(testing::waitUntil([&] { return openAlerts().isEmpty(); }));
    EXPECT_EQ(services_->sessionManager().currentSessionId->value(), damaged);
    EXPECT_TRUE(services_->controller().syncGroups->empty());
    services_->finishWrites();
    std::ifstream kept(session / "groups.json.corrupt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "[{\"id\":");

    ASSERT_TRUE(clickSession(other));
    testing::waitUntil([&] { return !openAlerts().isEmpty(); }, 0.3);
    EXPECT_TRUE(openAlerts().isEmpty()) << "a session that reads says nothing";
    EXPECT_EQ(services_->controller().syncGroups->size(), 3u);
}

TEST_F(StartProblemsTest, TheWindowShowsWhileTheLastSessionIsReadAndSaysWhichItIs) {
    storeTheUsersWork();
    const std::string name = services_->sessionManager().sessions->front().name;
    window_.reset();
    services_.reset();
    services_ = testing::makeServices(folders_, defaults_);
    window_ = std::make_unique<MainWindow>(*services_);
    window_->show();

    // The window is there before the groups are read, and says what it is opening.
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(services_->isSessionLoading());
    EXPECT_TRUE(services_->controller().syncGroups->empty());
    QWidget* note =
        testing::findShown(window_.get(), QStringLiteral("Opening \u201c%1\u201d (3 clips)\u2026").arg(QString::fromStdString(name)));
    ASSERT_NE(note, nullptr);

    ASSERT_TRUE(testing::waitUntil([&] { return services_->controller().syncGroups->size() == 3; }));
    EXPECT_FALSE(services_->isSessionLoading());
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(services_->sessionManager().currentSessionId->value(), services_->sessionManager().sessions->front().id);
}

}  // namespace
}  // namespace korvel::app
