// The sidebar over a real session store: its empty state, folder order, opening, moving and
// deleting sessions, the workflow entries and the folders' Lockit badges.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shell/content_view.h"
#include "shell/controller_bridge.h"
#include "shell/detail_routing.h"
#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "design_kit/tokens.h"
#include "navigator/folder_lockit_badge.h"
#include "shell/main_window.h"
#include "navigator/session_list_model.h"
#include "navigator/sidebar_view.h"
#include "support/app_fixture.h"
#include "support/user_input.h"

namespace korvel::app {
namespace sidebar_test {

// An account that answers from a list, counting what it is asked.
class FakeAccount final : public LockitAccount {
  public:
    bool signedIn = true;
    LoadResult answer = std::vector<korvel::LockitProject>{};
    int requests = 0;
    int signOuts = 0;

    bool isSignedIn() const override { return signedIn; }
    void listProjects(std::function<void(LoadResult)> done) override {
        ++requests;
        done(answer);
    }
    void signOut() override {
        ++signOuts;
        signedIn = false;
        emit signInChanged();
    }
};

korvel::LockitProject project(const char* uuid, const char* name) {
    korvel::LockitProject p;
    p.uuid = uuid;
    p.name = name;
    return p;
}

class SidebarTest : public testing::MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        testing::waitUntil([this] { return services_->isSessionStoreConnected(); }, 5);
    }
    SidebarView& sidebar() { return *window_->findChild<SidebarView*>(); }
    korvel::SessionManager& store() { return services_->sessionManager(); }
    korvel::ImportController& controller() { return services_->controller(); }

    // A new session, optionally put into a folder; returns its identifier.
    korvel::Uuid addSession(const std::string& name, std::optional<std::string> folder = std::nullopt) {
        store().newSession(controller());
        const korvel::Uuid id = *store().currentSessionId.get();
        store().rename(id, name);
        if (folder) store().setFolder(id, folder);
        return id;
    }
    // The rows as text: "#folder" for a header, the session's name for a session.
    std::vector<std::string> rows() {
        std::vector<std::string> texts;
        SessionListModel& model = *sidebar().sessionModel();
        for (int i = 0; i < model.rowCount(); ++i) {
            const auto& row = model.row(i);
            texts.push_back(row.isHeader ? "#" + model.index(i).data().toString().toStdString() : row.session.name);
        }
        return texts;
    }
    QModelIndex rowOfSession(const korvel::Uuid& id) {
        SessionListModel& model = *sidebar().sessionModel();
        for (int i = 0; i < model.rowCount(); ++i)
            if (!model.row(i).isHeader && model.row(i).session.id == id) return model.index(i);
        return {};
    }
    int rowOf(const std::string& text) {
        const auto all = rows();
        return static_cast<int>(std::find(all.begin(), all.end(), text) - all.begin());
    }
};

TEST_F(SidebarTest, WithoutSessionsShowsOnlyTheEmptyState) {
    ASSERT_TRUE(store().sessions->empty());
    EXPECT_TRUE(sidebar().emptyState()->isVisible());
    EXPECT_FALSE(sidebar().sessionList()->isVisible());
    EXPECT_FALSE(sidebar().countLabel()->isVisible());
    QStringList texts;
    for (const QLabel* label : sidebar().emptyState()->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Press + for a new session")));
    EXPECT_EQ(sidebar().newSessionButton()->accessibleName(), QStringLiteral("New session"));
    EXPECT_EQ(sidebar().newFolderButton()->accessibleName(), QStringLiteral("New folder (group sessions)"));
}

TEST_F(SidebarTest, FoldersInCharacterCodeOrderUngroupedLastNewestFirst) {
    addSession("Loose one");
    addSession("Beta day", "beta");
    addSession("Alpha early", "Alpha");
    addSession("Alpha late", "Alpha");
    addSession("Loose two");
    ASSERT_TRUE(store().createFolder("alpha"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"#Alpha", "Alpha late", "Alpha early", "#alpha", "#beta", "Beta day",
                                                "#Ungrouped", "Loose two", "Loose one"}));
    EXPECT_TRUE(sidebar().sessionList()->isVisible());
    EXPECT_EQ(sidebar().countLabel()->text(), QStringLiteral("5"));

    // Moving the last loose sessions into a folder removes the Ungrouped section.
    for (const auto& session : *store().sessions) {
        if (!session.folder) {
            EXPECT_TRUE(sidebar().sessionModel()->dropSessions(QString::fromStdString(session.id.toString()),
                                                               QStringLiteral("alpha")));
        }
    }
    EXPECT_EQ(rows(), (std::vector<std::string>{"#Alpha", "Alpha late", "Alpha early", "#alpha", "Loose two",
                                                "Loose one", "#beta", "Beta day"}));
    EXPECT_FALSE(sidebar().sessionModel()->dropSessions(QStringLiteral("not an id"), QStringLiteral("alpha")));

    // A dragged row carries its identifier as text; dropped on the Ungrouped header it leaves
    // its folder, and only headers take drops.
    SessionListModel& model = *sidebar().sessionModel();
    std::unique_ptr<QMimeData> payload(model.mimeData({model.index(rowOf("Beta day"))}));
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->text().size(), 36);
    EXPECT_EQ(payload->text(), payload->text().toUpper());
    EXPECT_FALSE(model.dropMimeData(payload.get(), Qt::CopyAction, -1, -1, model.index(rowOf("Alpha late"))));
    store().createFolder("zeta");
    ASSERT_TRUE(model.dropMimeData(payload.get(), Qt::CopyAction, -1, -1, model.index(rowOf("#zeta"))));
    EXPECT_EQ(rows().back(), "Beta day");
}

TEST_F(SidebarTest, AFolderWithSessionsCannotBeDeletedAnEmptyOneCan) {
    addSession("Loose");
    addSession("Day", "Shoot");
    ASSERT_TRUE(store().createFolder("Spare"));
    auto menuTexts = [this](int row) {
        std::unique_ptr<QMenu> menu(sidebar().buildContextMenu(row, nullptr));
        QStringList texts;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) texts << action->text() + (action->isEnabled() ? "" : " (disabled)");
        return texts;
    };
    EXPECT_EQ(menuTexts(rowOf("#Shoot")),
              (QStringList{QStringLiteral("Rename Folder…"), QStringLiteral("Move or delete all sessions first (disabled)")}));
    EXPECT_EQ(menuTexts(rowOf("#Spare")), (QStringList{QStringLiteral("Rename Folder…"), QStringLiteral("Delete Folder")}));
    EXPECT_EQ(sidebar().buildContextMenu(rowOf("#Ungrouped"), nullptr), nullptr);
    const QStringList session = menuTexts(rowOf("Day"));
    EXPECT_EQ(session.front(), QStringLiteral("Rename…"));
    EXPECT_TRUE(session.contains(QStringLiteral("Auto-name: Shoot DT 001")));
    EXPECT_EQ(session.back(), QStringLiteral("Delete"));
}

TEST_F(SidebarTest, DeletingASessionAsksFirstNamingItAndItsClips) {
    const korvel::Uuid id = addSession("Day 2");
    QString asked;
    bool answer = false;
    sidebar().setConfirmer([&](const QString& title, const QString& text, const QString& action) {
        asked = title + " | " + text + " | " + action;
        return answer;
    });
    sidebar().askToDeleteSession(id);
    EXPECT_EQ(asked, QStringLiteral("Delete session “Day 2”? | “Day 2” and its 0 clips will be removed from the library. "
                                    "This cannot be undone. | Delete"));
    EXPECT_EQ(store().sessions->size(), 1u);
    answer = true;
    sidebar().askToDeleteSession(id);
    EXPECT_TRUE(store().sessions->empty());
    EXPECT_TRUE(sidebar().emptyState()->isVisible());
}

TEST_F(SidebarTest, AlertsPassTheirTextsToTheStore) {
    std::vector<TextPrompt> prompts;
    std::optional<QString> reply = QStringLiteral("  Pickups  ");
    sidebar().setPrompter([&](const TextPrompt& prompt) {
        prompts.push_back(prompt);
        return reply;
    });
    sidebar().askForNewFolder();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].title, QStringLiteral("New folder"));
    EXPECT_EQ(prompts[0].confirm, QStringLiteral("Create"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"#Pickups"}));

    const korvel::Uuid id = addSession("Day 1", "Pickups");
    reply = QStringLiteral(" ");  // only spaces: out of any folder
    sidebar().askToMoveSession(id);
    EXPECT_EQ(prompts.back().text, QStringLiteral("Pickups"));
    EXPECT_EQ(prompts.back().placeholder, QStringLiteral("Folder name (empty = ungroup)"));
    EXPECT_FALSE(store().sessions->front().folder.has_value());

    store().setFolder(id, "Pickups");
    reply = std::nullopt;  // Cancel renames nothing, the field offered the suggestion
    sidebar().askToRenameSession(id);
    EXPECT_EQ(prompts.back().text, QStringLiteral("Pickups DT 001"));
    EXPECT_EQ(store().sessions->front().name, "Day 1");
}

// The alerts about a folder as they are drawn: the title once (in the window's title bar, not
// again in the body) and the folder once (in the field that holds its name).
TEST_F(SidebarTest, AFolderAlertSaysItsTitleAndTheFolderOnce) {
    const korvel::Uuid id = addSession("Day 1", "Shoot");
    const struct {
        QString title;
        std::function<void()> ask;
    } alerts[] = {
        {QStringLiteral("New folder"), [&] { sidebar().askForNewFolder(); }},
        {QStringLiteral("Move to folder"), [&] { sidebar().askToMoveSession(id); }},
        {QStringLiteral("Rename folder"), [&] { sidebar().askToRenameFolder(QStringLiteral("Shoot")); }},
    };
    for (const auto& alert : alerts) {
        SCOPED_TRACE(alert.title.toStdString());
        QStringList shown;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr) return;
            shown << dialog->windowTitle();
            for (auto* label : dialog->findChildren<QLabel*>())
                if (label->isVisible() && !label->text().isEmpty()) shown << label->text();
            for (auto* field : dialog->findChildren<QLineEdit*>())
                if (field->isVisible()) shown << field->text();
            dialog->close();
        });
        alert.ask();
        const QString all = shown.join(QStringLiteral(" | "));
        ASSERT_FALSE(shown.isEmpty()) << "no alert was shown";
        EXPECT_EQ(all.count(alert.title), 1) << all.toStdString();
        if (alert.title != QStringLiteral("New folder")) {
            EXPECT_EQ(all.count(QStringLiteral("Shoot")), 1) << all.toStdString();
        }
    }
    EXPECT_EQ(store().folderNames(), std::vector<std::string>{"Shoot"}) << "each alert was cancelled";
}

TEST_F(SidebarTest, ClickingASessionOpensImportOrResultsAndTheWorkflowFollows) {
    QListView& workflow = *sidebar().workflowList();
    EXPECT_FALSE(workflow.currentIndex().isValid());
    workflow.clicked(workflow.model()->index(1, 0));
    EXPECT_EQ(window_->contentView()->state().selectedTab, SidebarTab::settings);
    EXPECT_EQ(workflow.currentIndex().data().toString(), QStringLiteral("Global Settings"));

    addSession("Empty day");
    sidebar().activateRow(rowOf("Empty day"));
    EXPECT_EQ(window_->contentView()->state().selectedTab, SidebarTab::import);
    EXPECT_FALSE(workflow.currentIndex().isValid());

    workflow.clicked(workflow.model()->index(2, 0));
    EXPECT_EQ(window_->contentView()->state().selectedTab, SidebarTab::diagnostics);
}

// The same entries clicked where they are drawn: each brings its page to the front and is
// marked, and a click on the open session takes the window back to its clips.
TEST_F(SidebarTest, ClickingTheWorkflowEntriesAndTheOpenSessionBringsTheirPages) {
    ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(controller()));
    ContentView& content = *window_->contentView();
    ASSERT_TRUE(testing::waitUntil([&] { return content.state().selectedTab == SidebarTab::results; }, 10));
    QListView& workflow = *sidebar().workflowList();
    auto clickEntry = [&](const QString& title) {
        for (int row = 0; row < workflow.model()->rowCount(); ++row) {
            const QModelIndex index = workflow.model()->index(row, 0);
            if (index.data().toString() != title) continue;
            return testing::click(workflow.viewport(), workflow.visualRect(index).center());
        }
        ADD_FAILURE() << "no entry " << title.toStdString();
        return false;
    };
    const struct {
        const char* entry;
        Page page;
    } entries[] = {{"Global Settings", Page::settings}, {"Diagnostics", Page::diagnostics}, {"Global Settings", Page::settings}};
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.entry);
        ASSERT_TRUE(clickEntry(QString::fromUtf8(entry.entry)));
        EXPECT_EQ(content.router()->currentPage(), entry.page);
        EXPECT_TRUE(content.router()->currentWidget()->isVisible());
        EXPECT_EQ(workflow.currentIndex().data().toString(), QString::fromUtf8(entry.entry));
    }

    QListView& sessions = *sidebar().sessionList();
    const korvel::Uuid open = *store().currentSessionId.get();
    QModelIndex row;
    for (int i = 0; i < sidebar().sessionModel()->rowCount(); ++i)
        if (!sidebar().sessionModel()->row(i).isHeader && sidebar().sessionModel()->row(i).session.id == open)
            row = sidebar().sessionModel()->index(i);
    ASSERT_TRUE(row.isValid());
    const std::size_t clips = controller().syncGroups->size();
    ASSERT_TRUE(testing::click(sessions.viewport(), sessions.visualRect(row).center()));
    ASSERT_TRUE(testing::waitUntil([&] { return content.router()->currentPage() == Page::resultsList; }, 10))
        << static_cast<int>(content.router()->currentPage());
    EXPECT_FALSE(workflow.currentIndex().isValid());
    EXPECT_EQ(controller().syncGroups->size(), clips);
}

// A scan lands in the session it was started in: while it runs, another session cannot be
// opened or a new one started, so a picked day is never overwritten by the other day's scan.
TEST_F(SidebarTest, WhileAScanRunsTheSessionsStayAsTheyAre) {
    ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(controller()));
    const korvel::Uuid day = *store().currentSessionId.get();
    const std::size_t dayMatched = controller().matchedCount();
    ASSERT_GT(dayMatched, 1u);
    testing::waitUntil([] { return false; }, 0.2);
    store().waitForPendingWrites();
    ASSERT_TRUE(testing::click(sidebar().newSessionButton()));
    const korvel::Uuid second = *store().currentSessionId.get();
    ASSERT_NE(second, day);

    // The second session scans the camera folder alone: clips without their sound. While it
    // reads the files, the day is clicked.
    QListView& list = *sidebar().sessionList();
    bool enabledWhileScanning = true;
    std::optional<korvel::Uuid> openWhileScanning;
    ASSERT_TRUE(testing::scanCameraFolderWith(*services_, &list, [&] {
        enabledWhileScanning = list.isEnabled() || sidebar().newSessionButton()->isEnabled();
        testing::click(list.viewport(), list.visualRect(rowOfSession(day)).center());
        openWhileScanning = store().currentSessionId.get();
    }));
    EXPECT_FALSE(enabledWhileScanning);
    EXPECT_EQ(openWhileScanning, second);
    EXPECT_EQ(*store().currentSessionId.get(), second);
    EXPECT_LT(controller().matchedCount(), dayMatched);

    // Once the scan is done the day opens with a click, as it was.
    ASSERT_TRUE(list.isEnabled());
    ASSERT_TRUE(testing::click(list.viewport(), list.visualRect(rowOfSession(day)).center()));
    EXPECT_EQ(*store().currentSessionId.get(), day);
    EXPECT_EQ(controller().matchedCount(), dayMatched);

    // Both rows count the day's camera files, as many as the folder holds, each a clip.
    long long cameraFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testing::sampleShoot() / "camera"))
        cameraFiles += entry.is_regular_file();
    ASSERT_GT(cameraFiles, 1);
    const QString clips = QStringLiteral("%1 clips").arg(cameraFiles);
    const auto drawnInRow = [&](const korvel::Uuid& session) {
        const QRect place = list.visualRect(rowOfSession(session));
        QStringList drawn;
        for (const testing::DrawnText& text : testing::drawnTexts(list.viewport()))
            if (place.contains(text.where.center().toPoint())) drawn << text.text;
        return drawn;
    };
    for (const korvel::Uuid& session : {day, second}) {
        EXPECT_TRUE(testing::waitUntil([&] { return drawnInRow(session).contains(clips); }, 10))
            << clips.toStdString() << " in " << drawnInRow(session).join(" | ").toStdString();
    }
}

// The list's own menu, opened with a right click where a row is drawn, acts on the row clicked;
// the header's New folder button asks for the folder's name; the count beside the title follows.
TEST_F(SidebarTest, ARightClickedRowsMenuActsOnThatRowAndTheHeaderMakesFolders) {
    const korvel::Uuid first = addSession("Day 1");
    const korvel::Uuid second = addSession("Day 2");
    QListView& list = *sidebar().sessionList();
    SessionListModel& model = *sidebar().sessionModel();
    QWidget* count = testing::findShown(window_.get(), QStringLiteral("Number of sessions"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(testing::shownText(count), QStringLiteral("2"));
    const auto sessionNamed = [&](const korvel::Uuid& id) {
        for (const auto& session : *store().sessions)
            if (session.id == id) return session;
        ADD_FAILURE() << "no such session";
        return store().sessions->front();
    };
    // Answers the prompt a menu item or button brings: `text` typed over its field, then the
    // button `confirm` clicked.
    const auto answerPrompt = [&](const std::function<void()>& open, const QString& text, const QString& confirm) {
        return testing::answerModal(open, [&](QWidget& dialog) {
            auto* field = dialog.findChild<QLineEdit*>();
            ASSERT_NE(field, nullptr);
            ASSERT_TRUE(testing::click(field));
            testing::pressKey(field, Qt::Key_A, Qt::ControlModifier);
            testing::type(field, text);
            QWidget* button = testing::findShown(&dialog, confirm);
            ASSERT_NE(button, nullptr) << confirm.toStdString();
            EXPECT_TRUE(testing::click(button));
        });
    };
    const auto menuOf = [&](const QModelIndex& row) {
        return testing::openContextMenu(list.viewport(), list.visualRect(row).center());
    };
    // Opens the submenu `item` of `menu` with a click and clicks its `sub`.
    const auto chooseSub = [&](QMenu* menu, const QString& item, const QString& sub) {
        QMenu* inner = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == item) inner = action->menu();
        if (!inner || !testing::chooseMenuItem(menu, item)) return false;
        testing::waitUntil([&] { return inner->isVisible(); }, 5);
        return testing::chooseMenuItem(inner, sub);
    };

    QWidget* newFolder = testing::findShown(window_.get(), QStringLiteral("New folder (group sessions)"));
    ASSERT_NE(newFolder, nullptr);
    ASSERT_TRUE(answerPrompt([&] { EXPECT_TRUE(testing::click(newFolder)); }, QStringLiteral("Shoot"), QStringLiteral("Create")));
    EXPECT_EQ(store().folderNames(), std::vector<std::string>{"Shoot"});

    QMenu* menu = menuOf(rowOfSession(first));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(chooseSub(menu, QStringLiteral("Move to folder"), QStringLiteral("Shoot")));
    EXPECT_EQ(sessionNamed(first).folder, std::optional<std::string>("Shoot"));
    EXPECT_FALSE(sessionNamed(second).folder.has_value());

    menu = menuOf(rowOfSession(first));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(testing::chooseMenuItem(menu, QStringLiteral("Auto-name: Shoot DT 001")));
    EXPECT_EQ(sessionNamed(first).name, "Shoot DT 001");
    EXPECT_EQ(sessionNamed(second).name, "Day 2");

    menu = menuOf(rowOfSession(second));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(answerPrompt([&] { EXPECT_TRUE(testing::chooseMenuItem(menu, QStringLiteral("Rename…"))); },
                             QStringLiteral("Pickups"), QStringLiteral("Rename")));
    EXPECT_EQ(sessionNamed(second).name, "Pickups");
    EXPECT_EQ(sessionNamed(first).name, "Shoot DT 001");

    menu = menuOf(rowOfSession(first));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(chooseSub(menu, QStringLiteral("Move to folder"), QStringLiteral("Remove from folder")));
    EXPECT_FALSE(sessionNamed(first).folder.has_value());

    // The folder, empty again, goes from its header's menu.
    menu = menuOf(model.index(rowOf("#Shoot")));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(testing::chooseMenuItem(menu, QStringLiteral("Delete Folder")));
    EXPECT_TRUE(store().folderNames().empty());

    menu = menuOf(rowOfSession(second));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(testing::answerModal([&] { EXPECT_TRUE(testing::chooseMenuItem(menu, QStringLiteral("Delete"))); },
                                     [&](QWidget& alert) {
                                         QWidget* button = testing::findShown(&alert, QStringLiteral("Delete"));
                                         ASSERT_NE(button, nullptr);
                                         EXPECT_TRUE(testing::click(button));
                                     }));
    ASSERT_EQ(store().sessions->size(), 1u);
    EXPECT_EQ(store().sessions->front().id, first);
    EXPECT_EQ(testing::shownText(count), QStringLiteral("1"));
}

// A session row picked up with the mouse and let go over a folder's header goes into that
// folder; let go over another session it stays where it was.
TEST_F(SidebarTest, ASessionDraggedOntoAFolderHeaderMovesIntoIt) {
    const korvel::Uuid first = addSession("Day 1");
    addSession("Day 2");
    ASSERT_TRUE(store().createFolder("Shoot"));
    QListView& list = *sidebar().sessionList();
    SessionListModel& model = *sidebar().sessionModel();
    const auto folderOf = [&](const korvel::Uuid& id) {
        for (const auto& session : *store().sessions)
            if (session.id == id) return session.folder;
        return std::optional<std::string>("(gone)");
    };
    const auto centreOf = [&](const std::string& row) { return list.visualRect(model.index(rowOf(row))).center(); };

    // The list has taken the store's last writes, as it has by the time a hand gets to it.
    testing::waitUntil([] { return false; }, 0.3);
    store().waitForPendingWrites();
    ASSERT_TRUE(testing::dragAndDrop(list.viewport(), centreOf("Day 1"), centreOf("Day 2"))) << "nothing was picked up";
    EXPECT_FALSE(folderOf(first).has_value());
    ASSERT_TRUE(testing::dragAndDrop(list.viewport(), centreOf("Day 1"), centreOf("#Shoot")));
    EXPECT_EQ(folderOf(first), std::optional<std::string>("Shoot"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"#Shoot", "Day 1", "#Ungrouped", "Day 2"}));
}

// A folder renamed from its header's menu carries its sessions under the new name, and the
// header's New session button, clicked from the clips of a scanned day, opens an empty session
// on the import page.
TEST_F(SidebarTest, AFolderRenamedFromItsHeaderKeepsItsSessionsAndANewSessionStartsOnTheImportPage) {
    ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(controller()));
    const korvel::Uuid day = *store().currentSessionId.get();
    store().setFolder(day, std::string("Shoot"));
    testing::waitUntil([] { return false; }, 0.3);
    store().waitForPendingWrites();
    QListView& list = *sidebar().sessionList();
    QMenu* menu = testing::openContextMenu(list.viewport(), list.visualRect(sidebar().sessionModel()->index(rowOf("#Shoot"))).center());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(testing::answerModal([&] { EXPECT_TRUE(testing::chooseMenuItem(menu, QStringLiteral("Rename Folder…"))); },
                                     [&](QWidget& dialog) {
                                         auto* field = dialog.findChild<QLineEdit*>();
                                         ASSERT_NE(field, nullptr);
                                         ASSERT_TRUE(testing::click(field));
                                         testing::pressKey(field, Qt::Key_A, Qt::ControlModifier);
                                         testing::type(field, QStringLiteral("Pickups"));
                                         QWidget* button = testing::findShown(&dialog, QStringLiteral("Rename"));
                                         ASSERT_NE(button, nullptr);
                                         EXPECT_TRUE(testing::click(button));
                                     }));
    EXPECT_EQ(store().folderNames(), std::vector<std::string>{"Pickups"});
    EXPECT_EQ(rows().front(), "#Pickups");
    EXPECT_EQ(rows().size(), 2u);

    ContentView& content = *window_->contentView();
    ASSERT_EQ(content.router()->currentPage(), Page::resultsList);
    QWidget* newSession = testing::findShown(window_.get(), QStringLiteral("New session"));
    ASSERT_NE(newSession, nullptr);
    ASSERT_TRUE(testing::click(newSession));
    EXPECT_NE(*store().currentSessionId.get(), day);
    EXPECT_EQ(content.router()->currentPage(), Page::import);
    EXPECT_TRUE(content.router()->currentWidget()->isVisible());
    EXPECT_TRUE(controller().syncGroups->empty());
    EXPECT_EQ(testing::shownText(testing::findShown(window_.get(), QStringLiteral("Number of sessions"))), QStringLiteral("2"));
}

TEST_F(SidebarTest, SessionRowTextsAndDates) {
    using M = SessionListModel;
    const QDateTime now(QDate(2026, 5, 4), QTime(14, 30));
    EXPECT_EQ(M::formatSessionDate(QDateTime(QDate(2026, 5, 4), QTime(8, 5)), now), QStringLiteral("08:05"));
    EXPECT_EQ(M::formatSessionDate(QDateTime(QDate(2026, 5, 3), QTime(23, 59)), now), QStringLiteral("yesterday"));
    EXPECT_EQ(M::formatSessionDate(QDateTime(QDate(2026, 4, 1), QTime(9, 0)), now), QStringLiteral("01.04."));
}

// A session's row says when it was imported and, at its right, when it last changed: the
// dates its record on disk holds, each as the row draws it.
TEST_F(SidebarTest, ASessionsRowDrawsTheDayItWasImportedAndTheDayItLastChanged) {
    const korvel::Uuid id = addSession("Day 4");
    const std::filesystem::path record = store().sessionDirectory(id) / "session.json";
    // Days long past, so that neither reads as today or yesterday: noon, so that the day is the
    // same in every time zone of the day's half either side.
    const QDateTime imported(QDate(2019, 3, 12), QTime(12, 0), Qt::UTC);
    const QDateTime changed(QDate(2019, 4, 1), QTime(12, 0), Qt::UTC);
    window_.reset();
    services_.reset();
    {
        nlohmann::json session = nlohmann::json::parse(std::ifstream(record));
        ASSERT_TRUE(session.at("created").is_string()) << session.dump();
        session["created"] = imported.toString(Qt::ISODate).toStdString();
        session["modified"] = changed.toString(Qt::ISODate).toStdString();
        std::ofstream(record, std::ios::trunc) << session.dump();
    }
    openWindow();
    ASSERT_TRUE(testing::waitUntil([this] { return services_->isSessionStoreConnected(); }, 10));
    const QModelIndex row = rowOfSession(id);
    ASSERT_TRUE(row.isValid());
    QListView& list = *sidebar().sessionList();
    list.scrollTo(row);
    const QRect place = list.visualRect(row);
    QStringList drawn;
    for (const testing::DrawnText& text : testing::drawnTexts(list.viewport()))
        if (place.contains(text.where.center().toPoint())) drawn << text.text;
    // The dates as the row writes them, worked out here: "HH:mm" today, "yesterday", else
    // "dd.MM.".
    auto shown = [](const QDateTime& date) {
        const QDateTime local = date.toLocalTime();
        const QDate today = QDate::currentDate();
        if (local.date() == today)
            return QStringLiteral("%1:%2").arg(local.time().hour(), 2, 10, QLatin1Char('0')).arg(local.time().minute(), 2, 10, QLatin1Char('0'));
        if (local.date() == today.addDays(-1)) return QStringLiteral("yesterday");
        return QStringLiteral("%1.%2.").arg(local.date().day(), 2, 10, QLatin1Char('0')).arg(local.date().month(), 2, 10, QLatin1Char('0'));
    };
    EXPECT_TRUE(drawn.contains(QStringLiteral("imported ") + shown(imported))) << drawn.join(" | ").toStdString();
    // The last change as the record holds it now: opening the session may have saved it again
    // (written once the writes in flight are done).
    services_->finishWrites();
    const nlohmann::json now = nlohmann::json::parse(std::ifstream(record));
    const QDateTime lastChange = QDateTime::fromString(QString::fromStdString(now.at("modified").get<std::string>()), Qt::ISODate);
    ASSERT_TRUE(lastChange.isValid()) << now.dump();
    EXPECT_TRUE(drawn.contains(shown(lastChange))) << drawn.join(" | ").toStdString();
    EXPECT_TRUE(drawn.contains(QStringLiteral("Day 4"))) << drawn.join(" | ").toStdString();
}

TEST_F(SidebarTest, WithoutLockitSettingsTheBadgeOnlyHintsAndAsksNothing) {
    ServiceLockitAccount account(services_->defaults(), services_->executor());
    EXPECT_FALSE(account.isConfigured());
    EXPECT_FALSE(account.isSignedIn());
    ASSERT_TRUE(store().createFolder("Shoot"));
    FolderLockitBadges& badges = sidebar().badges();
    store().setLockitProject("Shoot", "P1");
    EXPECT_EQ(badges.label(QStringLiteral("Shoot")), QStringLiteral("Lockit"));
    EXPECT_EQ(badges.toolTip(QStringLiteral("Shoot")),
              QStringLiteral("Sign in to LockitNetwork (Settings → Metadata) to assign a project"));
    // The badge as the folder's header row draws it, clicked with the pointer resting there.
    QListView& list = *sidebar().sessionList();
    const QModelIndex header = sidebar().sessionModel()->index(rowOf("#Shoot"));
    list.scrollTo(header);
    ASSERT_TRUE(testing::waitUntil([&] { return list.isVisible(); }, 5));
    const QRect place = list.visualRect(header);
    std::optional<QPoint> badge;
    for (const testing::DrawnText& text : testing::drawnTexts(list.viewport()))
        if (text.text == QStringLiteral("Lockit") && place.contains(text.where.center().toPoint()))
            badge = text.where.center().toPoint();
    ASSERT_TRUE(badge.has_value()) << "the header draws no badge";
    const QPoint pointerBefore = QCursor::pos();
    QCursor::setPos(list.viewport()->mapToGlobal(*badge));
    const bool reached = testing::click(list.viewport(), *badge);
    QCursor::setPos(pointerBefore);
    ASSERT_TRUE(reached);
    ASSERT_NE(badges.popup(), nullptr);
    EXPECT_EQ(badges.popup()->accessibleName(), QStringLiteral("LockitNetwork sign-in hint"));
    EXPECT_FALSE(badges.state(QStringLiteral("Shoot")).isLoading);
}

class BadgeTest : public SidebarTest {
  protected:
    void SetUp() override {
        SidebarTest::SetUp();
        ASSERT_TRUE(store().createFolder("Shoot"));
        badges = std::make_unique<FolderLockitBadges>(account, store());
    }
    QStringList popupButtons() {
        QStringList texts;
        if (badges->popup())
            for (const QPushButton* b : badges->popup()->findChildren<QPushButton*>()) texts << b->text();
        return texts;
    }
    // Clicks the open popover's button that reads `text`; false when it shows none that takes the
    // click.
    bool clickPopupButton(const QString& text) {
        if (!badges->popup() || !badges->popup()->isVisible()) return false;
        for (QPushButton* b : badges->popup()->findChildren<QPushButton*>())
            if (b->isVisible() && testing::shownText(b) == text) return testing::click(b);
        return false;
    }
    const QString shoot = QStringLiteral("Shoot");
    FakeAccount account;
    std::unique_ptr<FolderLockitBadges> badges;
};

TEST_F(BadgeTest, LabelFollowsTheLinkAndTheLoadedList) {
    EXPECT_EQ(badges->label(shoot), QStringLiteral("Lockit"));
    EXPECT_EQ(badges->color(shoot), design_kit::color::textTertiary());
    store().setLockitProject("Shoot", "P2");
    EXPECT_EQ(badges->label(shoot), QStringLiteral("Lockit ✓"));
    EXPECT_EQ(badges->color(shoot), design_kit::color::accent());
    EXPECT_EQ(badges->toolTip(shoot), QStringLiteral("Assign a LockitNetwork project to this folder"));

    account.answer = std::vector<korvel::LockitProject>{project("P3", "beta"), project("P1", "Alpha"), project("P2", "alpha")};
    badges->press(shoot, QRect(0, 0, 40, 16), window_.get());
    EXPECT_EQ(account.requests, 1);
    std::vector<std::string> names;
    for (const auto& p : badges->state(shoot).projects) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha", "beta"}));
    EXPECT_EQ(badges->label(shoot), QStringLiteral("alpha"));
    EXPECT_EQ(badges->toolTip(shoot), QStringLiteral("alpha"));
    EXPECT_EQ(popupButtons(), (QStringList{"Alpha", "alpha", "beta", "Remove assignment"}));

    // Choosing a project stores it and closes the popover; a later press asks nothing.
    ASSERT_TRUE(clickPopupButton(QStringLiteral("beta")));
    EXPECT_EQ(store().folderInfo("Shoot")->lockitProjectID, std::optional<std::string>("P3"));
    badges->press(shoot, QRect(0, 0, 40, 16), window_.get());
    EXPECT_EQ(account.requests, 1);
    ASSERT_TRUE(clickPopupButton(QStringLiteral("Remove assignment")));
    EXPECT_FALSE(store().folderInfo("Shoot")->lockitProjectID.has_value());
    EXPECT_EQ(badges->label(shoot), QStringLiteral("Lockit"));
}

TEST_F(BadgeTest, ARejectedTokenSignsOutAndTheNextPressHints) {
    account.answer = LockitAccount::LoadFailure{true, QStringLiteral("401")};
    badges->press(shoot, QRect(0, 0, 40, 16), window_.get());
    EXPECT_EQ(badges->state(shoot).loadError, QStringLiteral("Sign in to LockitNetwork is required."));
    EXPECT_EQ(account.signOuts, 1);
    EXPECT_TRUE(popupButtons().contains(QStringLiteral("Retry")));
    badges->press(shoot, QRect(0, 0, 40, 16), window_.get());
    EXPECT_EQ(badges->popup()->accessibleName(), QStringLiteral("LockitNetwork sign-in hint"));
    EXPECT_EQ(account.requests, 1);
    EXPECT_EQ(badges->color(shoot), design_kit::withOpacity(design_kit::color::textTertiary(), 0.5));

    account.signedIn = true;
    account.answer = LockitAccount::LoadFailure{false, QStringLiteral("timed out")};
    badges->loadProjects(shoot);
    EXPECT_EQ(badges->state(shoot).loadError, QStringLiteral("Could not load projects: timed out"));
}

}  // namespace sidebar_test
}  // namespace korvel::app
