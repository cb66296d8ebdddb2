// The window builds only its import page at start; every other page is built when the user first
// reaches it. A page built late must show what a page built at start and kept up to date since
// shows: each page is reached through the window by a click, as a person reaches it, and what it
// shows is compared with a page of the same kind made before the scan, which has followed every
// change since.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "core/naming/multicam_clips.h"
#include "core/shortcuts/binding_store.h"
#include "detail/group_detail_view.h"
#include "detail/wild_track_detail_view.h"
#include "diagnostics/diagnostics_view.h"
#include "group_list/group_list_pane.h"
#include "navigator/folder_lockit_badge.h"
#include "navigator/sidebar_view.h"
#include "playback/cluster_split_view.h"
#include "raw_files/raw_files_panel.h"
#include "results/results_view.h"
#include "settings/settings_view.h"
#include "shell/content_view.h"
#include "shell/detail_routing.h"
#include "support/app_fixture.h"
#include "support/user_input.h"
#include "view_parts.h"

namespace korvel::app {
namespace {

// What `root` shows, one line per control shown: its kind and name, its text and state, and for
// a list or table every row's text.
QStringList shownContent(QWidget& root) {
    QStringList lines;
    const auto describe = [&](QWidget& widget) {
        if (&widget != &root && !widget.isVisibleTo(&root)) return;
        QString line = QString::fromLatin1(widget.metaObject()->className()) + QLatin1Char('|') +
                       widget.accessibleName() + QLatin1Char('|') + (widget.isEnabled() ? "on" : "off");
        if (auto* label = qobject_cast<QLabel*>(&widget)) line += QLatin1Char('|') + label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(&widget))
            line += QLatin1Char('|') + button->text() + (button->isChecked() ? "|checked" : "");
        if (auto* field = qobject_cast<QLineEdit*>(&widget)) line += QLatin1Char('|') + field->text();
        if (auto* box = qobject_cast<QComboBox*>(&widget)) line += QLatin1Char('|') + box->currentText();
        lines << line;
        if (auto* view = qobject_cast<QAbstractItemView*>(&widget); view && view->model()) {
            const QAbstractItemModel& model = *view->model();
            for (int row = 0; row < model.rowCount(); ++row)
                for (int column = 0; column < model.columnCount(); ++column) {
                    const QModelIndex index = model.index(row, column);
                    lines << QStringLiteral("  %1,%2|%3|%4")
                                 .arg(row)
                                 .arg(column)
                                 .arg(model.data(index, Qt::DisplayRole).toString(),
                                      model.data(index, Qt::AccessibleTextRole).toString());
                }
        }
    };
    describe(root);
    for (QWidget* child : root.findChildren<QWidget*>()) describe(*child);
    return lines;
}

class LatePagesTest : public testing::MainWindowFixture {
  protected:
    // The reference pages go first: they hold on to the services.
    void TearDown() override {
        references_.clear();
        MainWindowFixture::TearDown();
    }
    korvel::ImportController& controller() { return services_->controller(); }
    ContentView& content() { return *window_->contentView(); }
    DetailRouter& router() { return *content().router(); }
    GroupListPane& pane() { return *content().groupList(); }

    // A page of the window's size beside it, as the window would have built it at start.
    template <class View>
    View& early(std::unique_ptr<View> page) {
        page->resize(router().size());
        page->show();
        View& shown = *page;
        references_.push_back(std::move(page));
        return shown;
    }

    void clickRow(QAbstractItemView& list, int row) {
        ASSERT_GE(row, 0);
        list.scrollTo(list.model()->index(row, 0));
        ASSERT_TRUE(testing::click(list.viewport(), list.visualRect(list.model()->index(row, 0)).center())) << row;
    }
    int rowOfKind(GroupListEntry::Kind kind) {
        for (int row = 0; row < pane().model()->rowCount(); ++row)
            if (pane().model()->entry(row).kind == kind) return row;
        return -1;
    }
    int workflowRow(const QString& name) {
        QAbstractItemModel& model = *sidebar().workflowList()->model();
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.data(model.index(row, 0)).toString() == name) return row;
        return -1;
    }
    SidebarView& sidebar() { return *window_->findChild<SidebarView*>(); }

    // Compares the page the window shows now, built by reaching it, with `reference`.
    void expectSameAs(Page page, QWidget& reference) {
        ASSERT_EQ(router().currentPage(), page);
        QWidget* shown = router().currentWidget();
        ASSERT_EQ(shown, router().builtPage(page));
        reference.resize(shown->size());
        QCoreApplication::processEvents();
        const QStringList lines = shownContent(*shown);
        EXPECT_GT(lines.size(), 3);
        EXPECT_EQ(lines, shownContent(reference)) << "page " << static_cast<int>(page);
    }

    std::vector<std::unique_ptr<QWidget>> references_;
};

TEST_F(LatePagesTest, PagesBuiltWhenFirstReachedShowWhatPagesBuiltAtStartShow) {
    // At start only the import page is there.
    for (std::size_t page = 1; page < kPageCount; ++page)
        EXPECT_EQ(router().builtPage(static_cast<Page>(page)), nullptr) << page;

    // The pages as the window built them at start, before the scan; they follow it from here.
    ControllerBridge& bridge = services_->controllerBridge();
    auto& results = early(std::make_unique<ResultsListHost>(controller(), bridge));
    results.view()->setSignedIn([account = &services_->lockitAccount()] { return account->isSignedIn(); });
    results.view()->setSessionManager(&services_->sessionManager());
    auto& rawFiles = early(std::make_unique<RawFilesPanel>(controller(), bridge, nullptr));
    auto& detail = early(std::make_unique<GroupDetailView>(controller(), bridge, *defaults_));
    // As the window connects it: the clap-point button shows its key.
    detail.setClapPointKey(QString::fromStdString(
        services_->bindingStore().binding(korvel::ShortcutAction::updateClapPoint).displayString()));
    auto& multicam = early(std::make_unique<ClusterSplitView>(defaults_.get()));
    auto& wildTrack = early(std::make_unique<WildTrackDetailView>(controller(), bridge));
    auto& diagnostics = early(std::make_unique<DiagnosticsView>(controller(), bridge, *defaults_));
    QWidget& settings = early(std::unique_ptr<QWidget>(makePageHost(QStringLiteral("Settings"), nullptr)));
    installSettingsPage(&settings, *services_);

    testing::scanSampleDayInto(controller());
    ASSERT_TRUE(testing::waitUntil([&] { return router().currentPage() == Page::resultsList; }));
    expectSameAs(Page::resultsList, results);

    ASSERT_TRUE(testing::click(pane().rawFilesTab()));
    expectSameAs(Page::rawFiles, rawFiles);

    clickRow(*pane().list(), rowOfKind(GroupListEntry::Kind::memberClip));
    const auto& clip = std::get<selection::Group>(*content().state().selectedSidebarItem);
    detail.showGroup(clip.id);
    expectSameAs(Page::groupDetail, detail);

    const int header = rowOfKind(GroupListEntry::Kind::clusterHeader);
    clickRow(*pane().list(), header);
    const std::string key = std::get<selection::Multicam>(*content().state().selectedSidebarItem).key;
    const auto shownMulticam =
        korvel::MulticamClips::find(key, *controller().syncGroups, korvel::NamingSettings::fromDefaults(*defaults_));
    ASSERT_TRUE(shownMulticam.has_value());
    multicam.setCluster(QString::fromStdString(shownMulticam->title),
                        clusterMembers(key, *controller().syncGroups, *defaults_), true);
    expectSameAs(Page::multicam, multicam);

    clickRow(*pane().list(), rowOfKind(GroupListEntry::Kind::wildTrack));
    wildTrack.showTrack(std::get<selection::WildTrack>(*content().state().selectedSidebarItem).id);
    expectSameAs(Page::wildTrack, wildTrack);

    clickRow(*sidebar().workflowList(), workflowRow(QStringLiteral("Global Settings")));
    expectSameAs(Page::settings, settings);

    clickRow(*sidebar().workflowList(), workflowRow(QStringLiteral("Diagnostics")));
    expectSameAs(Page::diagnostics, diagnostics);

    // The page not reached is still not built.
    EXPECT_EQ(router().builtPage(Page::cluster), nullptr);
}

}  // namespace
}  // namespace korvel::app
