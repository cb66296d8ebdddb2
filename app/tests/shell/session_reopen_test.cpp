// A session opened again, as a new user meets it: the sample day scanned, the application quit
// and started again (or the session picked again in the sidebar after a look at the settings).
// The clip list keeps its wild tracks and "Raw Files" count, and the export sheet writes the
// very document the command line exports from the same folders and settings.
#include <QAbstractButton>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "export/export_sheet.h"
#include "group_list/group_list_pane.h"
#include "navigator/session_list_model.h"
#include "navigator/sidebar_view.h"
#include "shell/content_view.h"
#include "shell/detail_routing.h"
#include "support/app_fixture.h"
#include "support/user_input.h"

namespace fs = std::filesystem;

namespace korvel::app::session_reopen_testing {

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SessionReopenTest : public testing::MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(testing::waitUntil([this] { return services_->isSessionStoreConnected(); }, 5));
    }
    korvel::ImportController& controller() { return services_->controller(); }
    ContentView& content() { return *window_->contentView(); }
    GroupListPane& pane() { return *content().groupList(); }
    // The wild-track rows of the clip list, by name.
    QStringList wildTrackRows() {
        QStringList names;
        GroupListModel& model = *pane().model();
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.entry(row).wildTrack) names << model.entry(row).label;
        return names;
    }
    // Waits until the store has written what the window holds now.
    void settle() {
        testing::waitUntil([] { return false; }, 0.2);
        services_->sessionManager().waitForPendingWrites();
    }
    void waitForResults() {
        ASSERT_TRUE(testing::waitUntil([&] { return content().state().selectedTab == SidebarTab::results; }, 30));
        ASSERT_TRUE(testing::waitUntil([&] { return pane().isVisible() && pane().rawFilesTab()->count() > 0; }, 30));
    }
    // The export sheet's document of the window's session, written through its Export button.
    std::string exportFromTheSheet(const fs::path& file) {
        ExportSheet sheet(*services_, window_.get());
        ExportSheet::Platform platform = ExportSheet::desktopPlatform();
        platform.saveLocation = [file](QWidget*, const QString&, const QString&) { return std::optional(file); };
        platform.open = [](const fs::path&) { return true; };
        platform.alert = [](QWidget*, const QString& message, const QString& informative) {
            ADD_FAILURE() << message.toStdString() << ": " << informative.toStdString();
        };
        platform.temporaryFolder = folders_.root();
        sheet.setPlatform(platform);
        sheet.show();
        EXPECT_TRUE(testing::waitUntil([&] { return sheet.isVisible(); }, 5));
        EXPECT_TRUE(testing::click(sheet.exportButton()));
        EXPECT_EQ(sheet.writtenFile(), file) << sheet.exportError().value_or(QString()).toStdString();
        return readFile(file);
    }
    std::string exportFromTheCommandLine(const fs::path& file) {
        const fs::path shoot = testing::sampleShoot();
        QString errors;
        EXPECT_EQ(testing::runCli({QStringLiteral("export"), QStringLiteral("--video"),
                                   QString::fromStdString((shoot / "camera").string()), QStringLiteral("--audio"),
                                   QString::fromStdString((shoot / "sound").string()), QStringLiteral("--out"),
                                   QString::fromStdString(file.string())},
                                  &errors),
                  0)
            << errors.toStdString();
        return readFile(file);
    }
};

TEST_F(SessionReopenTest, AReopenedSessionKeepsItsWildTracksAndExportsTheCommandLinesDocument) {
    // Settings as a new user has them: none changed, the same for both.
    ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(controller()));
    ASSERT_NO_FATAL_FAILURE(waitForResults());
    const int rawFiles = pane().rawFilesTab()->count();
    const QStringList wildTracks = wildTrackRows();
    ASSERT_FALSE(wildTracks.isEmpty());
    settle();

    // Quit, and start again: the most recent session opens.
    window_.reset();
    services_.reset();
    openWindow();
    ASSERT_TRUE(testing::waitUntil([this] { return services_->isSessionStoreConnected(); }, 5));
    ASSERT_NO_FATAL_FAILURE(waitForResults());
    EXPECT_EQ(pane().rawFilesTab()->count(), rawFiles);
    EXPECT_EQ(wildTrackRows(), wildTracks);

    const std::string sheet = exportFromTheSheet(folders_.root() / "sheet.fcpxml");
    const std::string cli = exportFromTheCommandLine(folders_.root() / "cli.fcpxml");
    ASSERT_FALSE(sheet.empty());
    EXPECT_EQ(sheet, cli);
}

TEST_F(SessionReopenTest, PickingTheSessionAgainAfterTheSettingsKeepsItsWildTracks) {
    ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(controller()));
    ASSERT_NO_FATAL_FAILURE(waitForResults());
    // A wild track renamed and approved keeps both.
    const korvel::Uuid id = controller().wildTracks->front().id();
    controller().renameWildTrack(id, "Room tone stairs");
    controller().toggleWildTrackApproved(id);
    const int rawFiles = pane().rawFilesTab()->count();
    const QStringList wildTracks = wildTrackRows();
    ASSERT_TRUE(wildTracks.contains(QStringLiteral("Room tone stairs")));
    settle();

    SidebarView& sidebar = *window_->findChild<SidebarView*>();
    QListView* workflow = sidebar.workflowList();
    const QModelIndexList settings =
        workflow->model()->match(workflow->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("Global Settings"));
    ASSERT_EQ(settings.size(), 1);
    ASSERT_TRUE(testing::click(workflow->viewport(), workflow->visualRect(settings.front()).center()));
    ASSERT_EQ(content().router()->currentPage(), Page::settings);

    SessionListModel& sessions = *sidebar.sessionModel();
    int row = 0;
    while (row < sessions.rowCount() && sessions.row(row).isHeader) ++row;
    ASSERT_LT(row, sessions.rowCount());
    QListView* list = sidebar.sessionList();
    ASSERT_TRUE(testing::click(list->viewport(), list->visualRect(sessions.index(row)).center()));
    ASSERT_NO_FATAL_FAILURE(waitForResults());
    EXPECT_EQ(pane().rawFilesTab()->count(), rawFiles);
    EXPECT_EQ(wildTrackRows(), wildTracks);
    ASSERT_FALSE(controller().wildTracks->empty());
    bool approved = false;
    for (const korvel::WildTrack& track : *controller().wildTracks)
        if (track.id() == id) approved = track.isApproved && track.customName == "Room tone stairs";
    EXPECT_TRUE(approved);
}

}  // namespace korvel::app::session_reopen_testing
