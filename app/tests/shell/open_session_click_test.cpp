// A click on the row of the session that is open, as a person makes it after an edit: the page
// of the session comes to the front, the edit can still be taken back from the Edit menu, and
// the session on disk and its row in the sidebar stay as they were.
#include <QListView>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "navigator/session_list_model.h"
#include "navigator/sidebar_view.h"
#include "shell/content_view.h"
#include "shell/detail_routing.h"
#include "support/app_fixture.h"
#include "support/user_input.h"

namespace fs = std::filesystem;

namespace korvel::app::open_session_click_testing {

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class OpenSessionClickTest : public testing::MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(testing::waitUntil([this] { return services_->isSessionStoreConnected(); }, 5));
    }
    korvel::ImportController& controller() { return services_->controller(); }
    korvel::SessionManager& store() { return services_->sessionManager(); }
    SidebarView& sidebar() { return *window_->findChild<SidebarView*>(); }
    // Waits until the store has written what the window holds now.
    void settle() {
        testing::waitUntil([] { return false; }, 0.5);
        store().waitForPendingWrites();
    }
    QModelIndex rowOfSession(const korvel::Uuid& id) {
        SessionListModel& model = *sidebar().sessionModel();
        for (int i = 0; i < model.rowCount(); ++i)
            if (!model.row(i).isHeader && model.row(i).session.id == id) return model.index(i);
        return {};
    }
    // The Edit menu's undo item as it reads, without its key.
    QString undoItem() {
        for (const QString& item : testing::menuBarItems(window_.get(), QStringLiteral("Edit")))
            if (item.startsWith(QStringLiteral("Undo"))) return item.section(QLatin1Char('\t'), 0, 0);
        return {};
    }
    // The texts the sidebar draws in a session's row: its name, when it was imported, its clips
    // and when it last changed.
    QStringList drawnInRow(const korvel::Uuid& id) {
        QListView& list = *sidebar().sessionList();
        const QModelIndex row = rowOfSession(id);
        list.scrollTo(row);
        const QRect place = list.visualRect(row);
        QStringList drawn;
        for (const testing::DrawnText& text : testing::drawnTexts(list.viewport()))
            if (place.contains(text.where.center().toPoint())) drawn << text.text;
        return drawn;
    }
};

TEST_F(OpenSessionClickTest, AClickOnTheOpenSessionKeepsItsUndoAndLeavesItUnchanged) {
    ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(controller()));
    ContentView& content = *window_->contentView();
    ASSERT_TRUE(testing::waitUntil([&] { return content.state().selectedTab == SidebarTab::results; }, 30));
    std::optional<korvel::SyncGroup> group;
    for (const korvel::SyncGroup& candidate : *controller().syncGroups)
        if (!group && candidate.matchStatus.kind == korvel::MatchStatus::Case::matched) group = candidate;
    ASSERT_TRUE(group && !controller().wildTracks->empty());
    const std::size_t recordings = group->audioMatches.size();
    controller().attachAudioToGroup(group->id, controller().wildTracks->front().audio());
    ASSERT_TRUE(testing::waitUntil([&] {
        for (const korvel::SyncGroup& g : *controller().syncGroups)
            if (g.id == group->id) return g.audioMatches.size() == recordings + 1;
        return false;
    }, 5));
    settle();
    EXPECT_EQ(undoItem(), QStringLiteral("Undo Attach Audio"));

    const korvel::Uuid open = *store().currentSessionId.get();
    const fs::path folder = store().sessionDirectory(open);
    const std::string groups = readFile(folder / "groups.json");
    const std::string session = readFile(folder / "session.json");
    ASSERT_FALSE(groups.empty());
    ASSERT_FALSE(session.empty());
    const QStringList row = drawnInRow(open);
    ASSERT_FALSE(row.isEmpty());

    // From another page, as a person goes back to the session's clips.
    content.selectTab(SidebarTab::settings);
    ASSERT_EQ(content.router()->currentPage(), Page::settings);
    QListView& list = *sidebar().sessionList();
    ASSERT_TRUE(testing::click(list.viewport(), list.visualRect(rowOfSession(open)).center()));
    ASSERT_TRUE(testing::waitUntil([&] { return content.router()->currentPage() == Page::resultsList; }, 10));
    settle();

    EXPECT_EQ(*store().currentSessionId.get(), open);
    EXPECT_EQ(undoItem(), QStringLiteral("Undo Attach Audio"));
    EXPECT_EQ(readFile(folder / "groups.json"), groups);
    EXPECT_EQ(readFile(folder / "session.json"), session) << "the session's last change moved";
    EXPECT_EQ(drawnInRow(open), row);

    // The attach is still taken back from the Edit menu.
    ASSERT_TRUE(testing::chooseFromMenuBar(window_.get(), QStringLiteral("Edit"), QStringLiteral("Undo Attach Audio")));
    EXPECT_TRUE(testing::waitUntil([&] {
        for (const korvel::SyncGroup& g : *controller().syncGroups)
            if (g.id == group->id) return g.audioMatches.size() == recordings;
        return false;
    }, 5));
}

}  // namespace korvel::app::open_session_click_testing
