// The group list pane on the sample shooting day as a person uses it: the outline and its tabs,
// the clip context menu, the rename sheet, a single clip's export, recordings dropped onto
// clips and opening a project while another one loads.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QImage>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <cerrno>
#include <fstream>
#include <limits>
#include <map>

#include "shell/content_view.h"
#include "shell/start_request.h"
#include "shell/controller_bridge.h"
#include "core/controllers/session_manager.h"
#include "navigator/sidebar_view.h"
#include "core/controllers/import_controller.h"
#include "design_kit/theme.h"
#include "shell/detail_routing.h"
#include "export/dtd_validation.h"
#include "group_list/group_list_pane.h"
#include "naming/rename_sheet.h"
#include "design_kit/theme.h"
#include "support/app_fixture.h"
#include "support/failing_writes.h"
#include "support/scoped_temp_folder.h"
#include "support/user_input.h"
#include "view_parts.h"

namespace fs = std::filesystem;

namespace korvel::app::group_list_testing {

class GroupListTest : public testing::MainWindowFixture {
  protected:
    korvel::ImportController& controller() { return services_->controller(); }
    ContentView& content() { return *window_->contentView(); }
    GroupListPane& pane() { return *content().groupList(); }
    GroupListModel& model() { return *pane().model(); }
    QAction* fileMenuItem(const QString& text) {
        for (QAction* top : window_->menuBar()->actions())
            if (top->text().remove(QLatin1Char('&')) == QStringLiteral("File"))
                for (QAction* action : top->menu()->actions())
                    if (action->text() == text) return action;
        return nullptr;
    }

    void scanSampleDay() {
        controller().videoFolderURL.set(testing::sampleShoot() / "camera");
        controller().audioFolderURL.set(testing::sampleShoot() / "sound");
        bool done = false;
        controller().startScan([&] { done = true; });
        ASSERT_TRUE(testing::waitUntil([&] { return done; }));
        // The page follows the groups' change signal, which may arrive a turn after the scan ends.
        ASSERT_TRUE(testing::waitUntil([&] { return content().state().selectedTab == SidebarTab::results; }));
    }

    int rowLabelled(const QString& label) {
        for (int row = 0; row < model().rowCount(); ++row)
            if (model().entry(row).label == label) return row;
        return -1;
    }
    // The row of the clip whose camera file is `file`.
    int rowOfFile(const QString& file) {
        for (int row = 0; row < model().rowCount(); ++row)
            if (model().entry(row).group && model().entry(row).detail == file) return row;
        return -1;
    }
    korvel::SyncGroup groupOfFile(const QString& file) {
        for (const korvel::SyncGroup& group : *controller().syncGroups)
            if (QString::fromStdString(group.video.filename()) == file) return group;
        ADD_FAILURE() << "no clip of " << file.toStdString();
        return *controller().syncGroups->begin();
    }
    QStringList menuTexts(QMenu& menu) {
        QStringList texts;
        for (QAction* action : menu.actions()) texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
        return texts;
    }
    // The menu a right click on `row` (scrolled into view) opens; null when none opens.
    QMenu* openRowMenu(int row) {
        QListView& list = *pane().list();
        const QModelIndex index = model().index(row);
        list.scrollTo(index);
        return testing::openContextMenu(list.viewport(), list.visualRect(index).center());
    }
    void closeMenu(QMenu* menu) {
        QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
        EXPECT_TRUE(testing::waitUntil([&] { return !menu->isVisible(); }, 5));
    }
    // The items the clip's menu shows, opened with a right click on its row and closed again with
    // Escape, each with whether it can be chosen.
    std::map<QString, bool> clipMenuItems(const QString& file) {
        std::map<QString, bool> items;
        QMenu* menu = openRowMenu(rowOfFile(file));
        if (menu == nullptr) return items;
        for (QAction* action : menu->actions())
            if (action->isVisible() && !action->isSeparator())
                items[action->text()] = action->isEnabled();
        closeMenu(menu);
        return items;
    }
    // Chooses `text` from the clip's menu, opened with a right click on its row.
    bool chooseFromClipMenu(const QString& file, const QString& text) {
        QMenu* menu = openRowMenu(rowOfFile(file));
        if (menu == nullptr) return false;
        if (testing::chooseMenuItem(menu, text)) return true;
        closeMenu(menu);
        return false;
    }
    QMessageBox* openAlert() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
        return nullptr;
    }
    std::string undoTitle() { return controller().undoManager.undoMenuItemTitle(); }
};

TEST_F(GroupListTest, ListsClustersClipsAndWildTracksUnderTheTwoTabs) {
    EXPECT_FALSE(pane().isVisible());  // the import page has no group list
    scanSampleDay();
    ASSERT_TRUE(pane().isVisible());
    EXPECT_FALSE(pane().showsNoResults());
    EXPECT_EQ(pane().width(), 280);

    // Cameras A and B of 12A take 1 form a cluster: its header, then A before B.
    const int header = rowLabelled(QStringLiteral("12A-1"));
    ASSERT_GE(header, 0);
    EXPECT_EQ(model().entry(header).kind, GroupListEntry::Kind::clusterHeader);
    EXPECT_EQ(model().entry(header + 1).detail, QStringLiteral("A001C001_240315.mov"));
    EXPECT_EQ(model().entry(header + 2).detail, QStringLiteral("B001C002_240315.mov"));
    EXPECT_EQ(model().entry(header + 1).kind, GroupListEntry::Kind::memberClip);
    EXPECT_EQ(model().entry(header).dropTargets.size(), 2u);
    const int wild = rowLabelled(QStringLiteral("Wild Tracks"));
    ASSERT_GE(wild, 0);
    EXPECT_EQ(model().rowCount() - wild - 1, static_cast<int>(controller().wildTracks->size()));
    EXPECT_FALSE(model().flags(model().index(header)) & Qt::ItemIsSelectable);

    EXPECT_EQ(pane().allClipsTab()->count(), 5);
    EXPECT_EQ(pane().rawFilesTab()->count(), 9);  // the scan's files, matched or not
    EXPECT_TRUE(pane().allClipsTab()->isMarked());

    ASSERT_TRUE(testing::click(pane().rawFilesTab()));
    EXPECT_EQ(content().router()->currentPage(), Page::rawFiles);
    EXPECT_TRUE(pane().rawFilesTab()->isMarked());

    // Choosing a clip unmarks both tabs; "All Clips" returns to the table with no row marked.
    const int clip = rowOfFile(QStringLiteral("A001C002_240315.mov"));
    ASSERT_TRUE(testing::click(pane().list()->viewport(),
                               pane().list()->visualRect(model().index(clip)).center()));
    EXPECT_EQ(content().router()->currentPage(), Page::groupDetail);
    EXPECT_FALSE(pane().allClipsTab()->isMarked() || pane().rawFilesTab()->isMarked());
    EXPECT_EQ(pane().list()->selectionModel()->selectedRows().value(0).row(), clip);
    ASSERT_TRUE(testing::click(pane().allClipsTab()));
    EXPECT_EQ(content().router()->currentPage(), Page::resultsList);
    EXPECT_TRUE(pane().list()->selectionModel()->selectedRows().isEmpty());

    // Naming by camera file instead: every clip stands alone, at once.
    defaults_->set("clipNamingSource", std::string("video"));
    ASSERT_TRUE(testing::waitUntil([&] { return rowLabelled(QStringLiteral("12A-1")) < 0; }, 5));
    EXPECT_GE(rowLabelled(QStringLiteral("A001C001_240315")), 0);
    defaults_->set("clipNamingSource", std::string("Video"));  // no naming source: scene and take
    ASSERT_TRUE(testing::waitUntil([&] { return rowLabelled(QStringLiteral("12A-1")) >= 0; }, 5));

    // The header's view-all shows the bundle without marking a row.
    ASSERT_TRUE(testing::click(
        pane().list()->viewport(),
        pane().list()->visualRect(model().index(rowLabelled(QStringLiteral("12A-1")))).center()));
    EXPECT_EQ(content().router()->currentPage(), Page::multicam);
    EXPECT_EQ(content().router()->shownClusterMemberCount(), 2u);
    EXPECT_TRUE(pane().list()->selectionModel()->selectedRows().isEmpty());
}

// The pane's controls are made when the results are first shown, after the pages: they still
// come right after the pane in the tab order, where controls made with it stand.
TEST_F(GroupListTest, ThePaneMadeWhenTheResultsAreFirstShownKeepsItsPlaceInTheTabOrder) {
    scanSampleDay();
    ASSERT_TRUE(pane().isVisible());
    QList<QWidget*> afterPane;
    for (QWidget* w = pane().nextInFocusChain(); afterPane.size() < 3 && w != window_.get(); w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) != 0) afterPane << w;
    EXPECT_EQ(afterPane, (QList<QWidget*>{pane().allClipsTab(), pane().rawFilesTab(), pane().list()}));
}

// A wild track's row reads its length in whole seconds, and a file shorter than a second its
// thousandths rounded up: a 10 ms file reads 0.01s, never 0s.
TEST_F(GroupListTest, AWildTracksRowNeverReadsShorterThanItsFile) {
    scanSampleDay();
    const std::pair<double, QString> lengths[] = {
        {0.01, QStringLiteral("1ch 48kHz 0.01s")},   {0.0004, QStringLiteral("1ch 48kHz 0.001s")},
        {12.97, QStringLiteral("1ch 48kHz 12s")},    {1.0, QStringLiteral("1ch 48kHz 1s")},
        {0.0, QStringLiteral("1ch 48kHz 0s")},
    };
    std::vector<korvel::WildTrack> tracks;
    for (size_t i = 0; i < std::size(lengths); ++i) {
        korvel::MediaAsset audio(korvel::Uuid::random(), "/sound/wild" + std::to_string(i) + ".wav",
                                 korvel::AssetKind::audio);
        audio.channelCount = 1;
        audio.sampleRate = 48000;
        audio.durationSeconds = lengths[i].first;
        tracks.emplace_back(std::move(audio), "wild " + std::to_string(i));
    }
    controller().wildTracks.set(std::move(tracks));
    for (size_t i = 0; i < std::size(lengths); ++i) {
        const QString label = QStringLiteral("wild %1").arg(i);
        ASSERT_TRUE(testing::waitUntil([&] { return rowLabelled(label) >= 0; }, 5)) << i;
        EXPECT_EQ(model().entry(rowLabelled(label)).detail, lengths[i].second);
    }
    // The detail page's one decimal place follows the same rule.
    EXPECT_EQ(secondsText(0.04, 1), QStringLiteral("0.04"));
    EXPECT_EQ(secondsText(0.05, 1), QStringLiteral("0.1"));
    EXPECT_EQ(secondsText(12.34, 1), QStringLiteral("12.3"));
    EXPECT_EQ(secondsText(std::numeric_limits<double>::infinity(), 0), QString());
}

// A clip-name pattern gives clips a camera suffix only when it names their shot: a take without
// its scene or a camera letter is shared by unrelated clips, which then go without one; the
// navigator's multicam entries are the export's under every pattern.
TEST_F(GroupListTest, APatternWithoutTheShotLeavesEveryClipAlone) {
    scanSampleDay();
    const auto headers = [&] {
        QStringList labels;
        for (int row = 0; row < model().rowCount(); ++row)
            if (model().entry(row).kind == GroupListEntry::Kind::clusterHeader) labels << model().entry(row).label;
        return labels;
    };
    const auto clipLabels = [&] {
        QStringList labels;
        for (int row = 0; row < model().rowCount(); ++row)
            if (model().entry(row).group) labels << model().entry(row).label;
        return labels;
    };
    defaults_->set("clipNamingSource", std::string("custom"));
    // Whatever the pattern, the multicam entries are the two multicam clips the export writes,
    // called by the name their clips share or by all their names.
    const struct {
        std::string pattern;
        QStringList headers;
        qsizetype cameraSuffixes;
    } cases[] = {
        {"{take}_{counter}", {QStringLiteral("1_1 + 1_5"), QStringLiteral("1_2 + 1_4")}, 0},
        {"{camera}-{counter}", {QStringLiteral("A-1 + B-5"), QStringLiteral("A-2 + B-4")}, 0},
        {"{reel}", {QStringLiteral("{reel}"), QStringLiteral("{reel}")}, 5},
        {"{scene}-{take}_{counter}",
         {QStringLiteral("12A-1_1 Cam A + 12A-1_5 Cam B"), QStringLiteral("12B-1_2 Cam A + 12B-1_4 Cam B")}, 4},
    };
    for (const auto& test : cases) {
        const std::string& pattern = test.pattern;
        const QStringList& expected = test.headers;
        SCOPED_TRACE(pattern);
        defaults_->set("customNamingPattern", pattern);
        ASSERT_TRUE(testing::waitUntil([&] {
            QStringList shown = headers();
            shown.sort();
            return shown == expected;
        }, 5)) << headers().join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(clipLabels().filter(QStringLiteral(" Cam ")).size(), test.cameraSuffixes)
            << clipLabels().join(QStringLiteral(", ")).toStdString();
    }
    // The cluster's header opens the multicam of its two cameras.
    QTest::mouseClick(pane().list()->viewport(), Qt::LeftButton, {},
                      pane().list()->visualRect(model().index(rowLabelled(QStringLiteral("12B-1_2 Cam A + 12B-1_4 Cam B")))).center());
    EXPECT_EQ(content().router()->currentPage(), Page::multicam);
    EXPECT_EQ(content().router()->shownClusterMemberCount(), 2u);
}

// The list as it shows its rows now.
QImage shownList(QListView& list) {
    QApplication::processEvents();
    return list.viewport()->grab().toImage();
}

// Whether a colour close to `colour` is drawn anywhere in `box` of `picture`.
bool drawsColourIn(const QImage& picture, const QRect& box, const QColor& colour) {
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor seen = picture.pixelColor(x, y);
            if (std::abs(seen.red() - colour.red()) + std::abs(seen.green() - colour.green()) +
                    std::abs(seen.blue() - colour.blue()) < 40)
                return true;
        }
    return false;
}

TEST_F(GroupListTest, ClipRowsShowTheirSoundTimecodeSpeedAndStateAsTheTableDoes) {
    scanSampleDay();
    const QString file = QStringLiteral("A001C002_240315.mov");
    const korvel::SyncGroup original = groupOfFile(file);
    // Replaces the clip with an edited copy, as a controller edit does.
    auto edit = [&](const std::function<void(korvel::SyncGroup&)>& change) {
        auto groups = *controller().syncGroups;
        for (korvel::SyncGroup& group : groups)
            if (group.id == original.id) {
                group = original;
                change(group);
            }
        controller().syncGroups.set(groups);
    };
    auto shown = [&] { return model().index(rowOfFile(file)).data(Qt::AccessibleTextRole).toString(); };
    // The sample day has no clip without a match, so the only red in the list is a trash mark,
    // and the only lock green a locked clip's badge.
    const QColor green = QColor::fromRgbF(0.114f, 0.62f, 0.459f);
    auto shows = [&](const QColor& colour) {
        const QImage list = shownList(*pane().list());
        return drawsColourIn(list, list.rect(), colour);
    };

    // What the row says, worked out from the clip itself.
    const QString audio = original.audioMatches.empty() ? QStringLiteral("MOS")
                                                        : QStringLiteral("%1 audio").arg(original.audioMatches.size());
    const QString timecode = original.video.startTimecode
                                 ? QStringLiteral(", ") + QString::fromStdString(original.video.startTimecode->text)
                                 : QString();
    const QString name = model().entry(rowOfFile(file)).label;
    EXPECT_EQ(shown(), name + QStringLiteral(", ") + audio + timecode);
    EXPECT_FALSE(shows(design_kit::DS::statusError()));
    EXPECT_FALSE(shows(green));

    struct Case {
        const char* what;
        std::function<void(korvel::SyncGroup&)> change;
        QString facts;           // after the name
        bool trash;   // the red trash in place of the dot
        bool locked;  // the lock badge at the trailing edge
    };
    const std::vector<Case> cases = {
        {"left out of the export", [](korvel::SyncGroup& g) { g.isExcludedFromExport = true; },
         QStringLiteral("Excluded from export, ") + audio + timecode, true, false},
        {"approved", [](korvel::SyncGroup& g) { g.isApproved = true; },
         QStringLiteral("Approved, ") + audio + timecode + QStringLiteral(", Synced"), false, false},
        {"locked and approved", [](korvel::SyncGroup& g) { g.isApproved = g.isLocked = true; },
         QStringLiteral("Approved, ") + audio + timecode + QStringLiteral(", Locked"), false, true},
        {"30 fps for 23.976", [](korvel::SyncGroup& g) { g.video.sensorFrameRate = 30; g.video.projectFrameRate = 23.976; },
         audio + timecode + QStringLiteral(", 30fps"), false, false},
        {"119.88 fps for 23.976", [](korvel::SyncGroup& g) { g.video.sensorFrameRate = 119.88; g.video.projectFrameRate = 23.976; },
         audio + timecode + QStringLiteral(", 119fps"), false, false},
        {"25 fps for 23.976", [](korvel::SyncGroup& g) { g.video.sensorFrameRate = 25; g.video.projectFrameRate = 23.976; },
         audio + timecode, false, false},
        {"no project rate", [](korvel::SyncGroup& g) { g.video.sensorFrameRate = 30; g.video.projectFrameRate.reset(); },
         audio + timecode, false, false},
        {"a project rate of 0", [](korvel::SyncGroup& g) { g.video.sensorFrameRate = 30; g.video.projectFrameRate = 0.0; },
         audio + timecode, false, false},
        {"no recording", [](korvel::SyncGroup& g) { g.audioMatches.clear(); },
         QStringLiteral("MOS") + timecode, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit(c.change);
        const auto expected = [&] { return model().entry(rowOfFile(file)).label + QStringLiteral(", ") + c.facts; };
        testing::waitUntil([&] { return shown() == expected(); }, 5);
        EXPECT_EQ(shown(), expected());
        EXPECT_EQ(shows(design_kit::DS::statusError()), c.trash);
        EXPECT_EQ(shows(green), c.locked);
    }
}

// The dot before each clip, read from what the window draws: green only for a clip that is
// ready to export, yellow for one that needs a choice, red for one without sound.
TEST_F(GroupListTest, EachClipsDotIsDrawnInTheColourOfItsStatus) {
    struct Case {
        const char* file;
        korvel::MatchStatus status;
        QColor dot;
    };
    const Case cases[] = {
        {"A001C001.mov", korvel::MatchStatus::matched(), design_kit::DS::statusOK()},
        {"A001C002.mov", korvel::MatchStatus::ambiguous(2), design_kit::DS::statusWarning()},
        {"A001C003.mov", korvel::MatchStatus::unmatched(), design_kit::DS::statusError()},
        {"A001C004.mov", korvel::MatchStatus::splitRecording(2), design_kit::DS::statusOK()},
    };
    std::vector<korvel::SyncGroup> groups;
    for (const Case& c : cases) {
        korvel::MediaAsset video(korvel::Uuid::random(), std::string("/shoot/") + c.file, korvel::AssetKind::video);
        groups.emplace_back(korvel::Uuid::random(), video, std::vector<korvel::AudioMatch>{}, c.status);
    }
    defaults_->set("clipNamingSource", std::string("video"));
    controller().syncGroups.set(std::move(groups));
    ASSERT_TRUE(testing::waitUntil([&] { return pane().isVisible() && rowOfFile(QStringLiteral("A001C004.mov")) >= 0; }, 10));
    QWidget* viewport = pane().list()->viewport();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const int row = rowOfFile(QString::fromLatin1(c.file));
        ASSERT_GE(row, 0);
        const QRect rect = pane().list()->visualRect(model().index(row));
        ASSERT_TRUE(viewport->rect().contains(rect));
        // The dot's centre: a circle of radius 4, centred 20 pt into the item (its row is inset
        // by 4), halfway down.
        const QColor drawn = testing::colourAt(viewport, QPoint(rect.left() + 20, rect.center().y()));
        EXPECT_TRUE(testing::nearColour(drawn, c.dot, 6))
            << drawn.name().toStdString() << " instead of " << c.dot.name().toStdString();
    }
}

TEST_F(GroupListTest, TheContextMenuFollowsTheClipAndEachEditIsOneUndoStep) {
    scanSampleDay();
    QMenu* menu = openRowMenu(rowOfFile(QStringLiteral("A001C002_240315.mov")));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuTexts(*menu),
              (QStringList{"Open in Detail", "—", "Rename clip…", "Mark as Pickup (PU)",
                           "Mark scene 12B from take 1 onward as Pickup", "—", "Exclude from export (Trash)",
                           "Remove from Multicam", "—", "Lock Sync", "—", "Re-sync this clip", "—",
                           "Export this clip…"}));
    closeMenu(menu);
    EXPECT_EQ(openRowMenu(rowLabelled(QStringLiteral("12A-1"))), nullptr);

    // A clip without sound offers MOS and no scene item.
    QMenu* mos = openRowMenu(rowOfFile(QStringLiteral("A001C003_MOS_240315.mov")));
    ASSERT_NE(mos, nullptr);
    const QStringList mosTexts = menuTexts(*mos);
    closeMenu(mos);
    EXPECT_TRUE(mosTexts.contains(QStringLiteral("Unmark MOS (no audio)")));
    EXPECT_FALSE(mosTexts.join(QLatin1Char('|')).contains(QStringLiteral("Mark scene")));

    // Two pickups within a moment stay two steps; the menu reads the new state.
    const QString clip = QStringLiteral("A001C002_240315.mov");
    ASSERT_TRUE(chooseFromClipMenu(clip, QStringLiteral("Mark as Pickup (PU)")));
    EXPECT_TRUE(groupOfFile(clip).isPickup);
    EXPECT_EQ(undoTitle(), "Undo Toggle Pickup");
    ASSERT_TRUE(chooseFromClipMenu(clip, QStringLiteral("Unmark Pickup (PU)")));
    controller().undo();
    EXPECT_TRUE(groupOfFile(clip).isPickup);

    ASSERT_TRUE(chooseFromClipMenu(clip, QStringLiteral("Remove from Multicam")));
    EXPECT_TRUE(clipMenuItems(clip).contains(QStringLiteral("Allow Multicam Grouping Again")));
    ASSERT_TRUE(chooseFromClipMenu(clip, QStringLiteral("Lock Sync")));
    EXPECT_TRUE(groupOfFile(clip).isLocked);
    const std::map<QString, bool> locked = clipMenuItems(clip);
    EXPECT_TRUE(locked.contains(QStringLiteral("Unlock Sync")));
    ASSERT_TRUE(locked.contains(QStringLiteral("Re-sync this clip")));
    EXPECT_FALSE(locked.at(QStringLiteral("Re-sync this clip")));
    const std::map<QString, bool> other = clipMenuItems(QStringLiteral("B001C002_240315.mov"));
    ASSERT_TRUE(other.contains(QStringLiteral("Re-sync this clip")));
    EXPECT_TRUE(other.at(QStringLiteral("Re-sync this clip")));

    ASSERT_TRUE(chooseFromClipMenu(clip, QStringLiteral("Open in Detail")));
    EXPECT_EQ(content().router()->currentPage(), Page::groupDetail);
}

// The menu as a person uses it: a right click on a clip's row opens that clip's menu where the
// pointer is, its items act on that clip and the row follows; a cluster's header opens none.
TEST_F(GroupListTest, ARightClickOnAClipRowOpensItsMenuAndItsItemsActOnThatClip) {
    scanSampleDay();
    QListView& list = *pane().list();
    QPoint pointer;
    auto rightClick = [&](int row) -> QMenu* {
        const QModelIndex index = model().index(row);
        list.scrollTo(index);
        pointer = list.visualRect(index).center();
        return testing::openContextMenu(list.viewport(), pointer);
    };
    const QString file = QStringLiteral("A001C002_240315.mov");
    QMenu* menu = rightClick(rowOfFile(file));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuTexts(*menu).value(2), QStringLiteral("Rename clip…"));
    EXPECT_LE((menu->pos() - list.viewport()->mapToGlobal(pointer)).manhattanLength(), 2);
    ASSERT_TRUE(testing::chooseMenuItem(menu, QStringLiteral("Rename clip…")));
    ASSERT_TRUE(testing::waitUntil([&] { return content().renameSheet() && content().renameSheet()->isVisible(); }, 5));
    RenameSheet* sheet = content().renameSheet();
    ASSERT_TRUE(testing::click(sheet->field()));
    testing::type(sheet->field(), QStringLiteral("Hero"));
    testing::pressKey(sheet->field(), Qt::Key_Return);
    EXPECT_EQ(groupOfFile(file).manualClipName, std::optional<std::string>("Hero"));
    EXPECT_TRUE(model().entry(rowOfFile(file)).label.startsWith(QStringLiteral("Hero")))
        << model().entry(rowOfFile(file)).label.toStdString();

    menu = rightClick(rowOfFile(file));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(testing::chooseMenuItem(menu, QStringLiteral("Lock Sync")));
    EXPECT_TRUE(groupOfFile(file).isLocked);
    // Escape closes the menu and changes nothing.
    menu = rightClick(rowOfFile(file));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menuTexts(*menu).contains(QStringLiteral("Unlock Sync")));
    QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(testing::waitUntil([&] { return !menu->isVisible(); }, 5));
    EXPECT_TRUE(groupOfFile(file).isLocked);

    EXPECT_EQ(rightClick(rowLabelled(QStringLiteral("12A-1"))), nullptr);

    menu = rightClick(rowOfFile(file));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(testing::chooseMenuItem(menu, QStringLiteral("Open in Detail")));
    EXPECT_EQ(content().router()->currentPage(), Page::groupDetail);
    EXPECT_EQ(content().state().selectedSidebarItem, std::optional<SidebarSelection>(selection::Group{groupOfFile(file).id}));
}

// Batch Rename as a person does it: the results toolbar's button clicked, Find, Replace with and
// Prefix typed, Apply clicked. Every clip of the list then shows its name so changed, but for a
// clip still named after its camera file, which is left alone.
TEST_F(GroupListTest, BatchRenameFromTheResultsToolbarRenamesEveryClipTheListShows) {
    scanSampleDay();
    std::map<QString, QString> before;  // camera file → the name the list showed
    for (int row = 0; row < model().rowCount(); ++row)
        if (model().entry(row).kind != GroupListEntry::Kind::clusterHeader && model().entry(row).group)
            before[model().entry(row).detail] = model().entry(row).label.section(QLatin1Char(' '), 0, 0);
    ASSERT_GE(before.size(), 3u);
    QWidget* batchRename = testing::findShown(window_.get(), QStringLiteral("Batch rename clips"));
    ASSERT_NE(batchRename, nullptr);
    const bool came = testing::answerModal([&] { EXPECT_TRUE(testing::click(batchRename)); }, [&](QWidget& sheet) {
        auto fieldNamed = [&](const QString& name) -> QLineEdit* {
            for (QLineEdit* field : sheet.findChildren<QLineEdit*>())
                if (field->isVisible() && field->accessibleName() == name) return field;
            return nullptr;
        };
        for (const auto& [name, text] : {std::pair{"Find", "-"}, std::pair{"Replace with", "_"}, std::pair{"Prefix", "D1_"}}) {
            QLineEdit* field = fieldNamed(QString::fromUtf8(name));
            ASSERT_NE(field, nullptr) << name;
            ASSERT_TRUE(testing::click(field)) << name;
            testing::type(field, QString::fromUtf8(text));
        }
        QWidget* apply = testing::findShown(&sheet, QStringLiteral("Apply"));
        ASSERT_NE(apply, nullptr);
        EXPECT_TRUE(apply->isEnabled());
        EXPECT_TRUE(testing::click(apply));
        if (sheet.isVisible()) {
            ADD_FAILURE() << "Apply left the sheet open";
            sheet.close();
        }
    });
    ASSERT_TRUE(came);
    for (int row = 0; row < model().rowCount(); ++row) {
        const GroupListEntry& entry = model().entry(row);
        const auto old = before.find(entry.detail);
        if (entry.kind == GroupListEntry::Kind::clusterHeader || !entry.group || old == before.end()) continue;
        QString renamed = old->second;
        // A clip still named after its camera file is left as it is.
        if (renamed != QFileInfo(entry.detail).completeBaseName())
            renamed = QStringLiteral("D1_") + renamed.replace(QLatin1Char('-'), QLatin1Char('_'));
        EXPECT_TRUE(entry.label.startsWith(renamed)) << entry.detail.toStdString() << " shows " << entry.label.toStdString();
    }
}

TEST_F(GroupListTest, RenamingStoresTheTrimmedNameAsOneMergedUndoStep) {
    scanSampleDay();
    const QString file = QStringLiteral("A001C002_240315.mov");
    const korvel::SyncGroup before = groupOfFile(file);
    ASSERT_TRUE(chooseFromClipMenu(file, QStringLiteral("Rename clip…")));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return content().renameSheet() && content().renameSheet()->isVisible(); }, 5));
    RenameSheet* sheet = content().renameSheet();
    EXPECT_TRUE(sheet->field()->text().isEmpty());
    const QString automatic = sheet->field()->placeholderText();
    EXPECT_FALSE(automatic.isEmpty());
    EXPECT_EQ(sheet->helpText(),
              QStringLiteral("Type a custom name. Leave empty to fall back to auto-naming (%1).").arg(automatic));

    // A name with tabs in it can only be pasted.
    ASSERT_TRUE(testing::click(sheet->field()));
    QApplication::clipboard()->setText(QStringLiteral("  Hero\tShot \t"));
    testing::pressKey(sheet->field(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(testing::click(sheet->saveButton()));
    EXPECT_EQ(groupOfFile(file).manualClipName, std::optional<std::string>("Hero\tShot"));
    EXPECT_EQ(undoTitle(), "Undo Rename Clip");

    // A second rename within a second merges into the same step (the controller's tests hold
    // that with a manual clock; a loaded machine may open the sheet later than that); the field
    // opens with the stored name.
    const std::size_t stepsAfterFirst = controller().undoManager.undoCount();
    ASSERT_TRUE(chooseFromClipMenu(file, QStringLiteral("Rename clip…")));
    ASSERT_TRUE(testing::waitUntil([&] { return content().renameSheet() != nullptr && content().renameSheet() != sheet; }));
    sheet = content().renameSheet();
    EXPECT_EQ(sheet->field()->text(), QStringLiteral("Hero\tShot"));
    ASSERT_TRUE(testing::click(sheet->field()));
    testing::pressKey(sheet->field(), Qt::Key_A, Qt::ControlModifier);
    testing::type(sheet->field(), QStringLiteral("Wide"));
    testing::pressKey(sheet->field(), Qt::Key_Return);
    EXPECT_EQ(groupOfFile(file).manualClipName, std::optional<std::string>("Wide"));
    const std::size_t extra = controller().undoManager.undoCount() - stepsAfterFirst;
    EXPECT_LE(extra, 1u);
    for (std::size_t i = 0; i <= extra; ++i) controller().undo();
    EXPECT_EQ(groupOfFile(file).manualClipName, before.manualClipName);

    // Spaces only clear the name; Cancel changes nothing.
    EXPECT_EQ(renameDraftToName(QStringLiteral(" \t ")), std::nullopt);
    ASSERT_TRUE(chooseFromClipMenu(file, QStringLiteral("Rename clip…")));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return content().renameSheet() && content().renameSheet()->isVisible(); }, 5));
    ASSERT_TRUE(testing::click(content().renameSheet()->field()));
    testing::type(content().renameSheet()->field(), QStringLiteral("Never"));
    ASSERT_TRUE(testing::click(content().renameSheet()->cancelButton()));
    EXPECT_EQ(groupOfFile(file).manualClipName, before.manualClipName);
}

// The rename sheet as a person leaves it: Cancel and Escape close it with the clip's name as it
// was, Save clicked stores what was typed, and the row shows it.
TEST_F(GroupListTest, TheRenameSheetsCancelAndEscapeKeepTheNameAndSaveStoresIt) {
    scanSampleDay();
    QListView& list = *pane().list();
    const QString file = QStringLiteral("B001C002_240315.mov");
    const QString shownBefore = model().entry(rowOfFile(file)).label;
    // Opens the sheet from the row's menu, types `text` into its field and leaves it with `leave`.
    const auto rename = [&](const QString& text, const std::function<void(RenameSheet&)>& leave) {
        const QModelIndex index = model().index(rowOfFile(file));
        list.scrollTo(index);
        QMenu* menu = testing::openContextMenu(list.viewport(), list.visualRect(index).center());
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(testing::chooseMenuItem(menu, QStringLiteral("Rename clip…")));
        ASSERT_TRUE(testing::waitUntil([&] { return content().renameSheet() && content().renameSheet()->isVisible(); }, 5));
        QPointer<RenameSheet> sheet = content().renameSheet();
        ASSERT_TRUE(testing::click(sheet->field()));
        testing::type(sheet->field(), text);
        leave(*sheet);
        EXPECT_TRUE(testing::waitUntil([&] { return sheet.isNull() || !sheet->isVisible(); }, 5)) << "the sheet stayed open";
        if (sheet && sheet->isVisible()) sheet->reject();
    };
    ASSERT_NO_FATAL_FAILURE(rename(QStringLiteral("Never"), [](RenameSheet& sheet) {
        QWidget* cancel = testing::findShown(&sheet, QStringLiteral("Cancel"));
        ASSERT_NE(cancel, nullptr);
        EXPECT_TRUE(testing::click(cancel));
    }));
    EXPECT_EQ(groupOfFile(file).manualClipName, std::nullopt);
    ASSERT_NO_FATAL_FAILURE(rename(QStringLiteral("Never"), [](RenameSheet& sheet) { testing::pressKey(&sheet, Qt::Key_Escape); }));
    EXPECT_EQ(groupOfFile(file).manualClipName, std::nullopt);
    EXPECT_EQ(model().entry(rowOfFile(file)).label, shownBefore);

    ASSERT_NO_FATAL_FAILURE(rename(QStringLiteral("Hero"), [](RenameSheet& sheet) {
        QWidget* save = testing::findShown(&sheet, QStringLiteral("Save"));
        ASSERT_NE(save, nullptr);
        EXPECT_TRUE(testing::click(save));
    }));
    EXPECT_EQ(groupOfFile(file).manualClipName, std::optional<std::string>("Hero"));
    EXPECT_TRUE(model().entry(rowOfFile(file)).label.startsWith(QStringLiteral("Hero")))
        << model().entry(rowOfFile(file)).label.toStdString();
}

TEST_F(GroupListTest, ASingleClipExportIsAValidDocumentOfThatClipAlone) {
    scanSampleDay();
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("clip.fcpxml"));
    ASSERT_TRUE(content().exportSingleClip(groupOfFile(QStringLiteral("B001C002_240315.mov")), file));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const std::string document = written.readAll().toStdString();
    EXPECT_NE(document.find("version=\"1.14\""), std::string::npos);
    EXPECT_EQ(korvel::testing::dtdViolations(document), "");
    EXPECT_NE(document.find("B001C002"), std::string::npos);
    EXPECT_EQ(document.find("A001C002"), std::string::npos);
    EXPECT_EQ(document.find("<mc-clip"), std::string::npos);

    // A clip that is gone: the error, and nothing written.
    korvel::SyncGroup gone = groupOfFile(QStringLiteral("B001C002_240315.mov"));
    gone.id = korvel::Uuid::random();
    const QString other = out.filePath(QStringLiteral("gone.fcpxml"));
    EXPECT_FALSE(content().exportSingleClip(gone, other));
    EXPECT_FALSE(QFile::exists(other));
    QMessageBox* alert = openAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("Group not found"));
    alert->close();
}

// A disk that fills while a single clip's document is written over an earlier one: the alert
// says the file could not be saved and why, and the earlier document is whole, alone in its
// folder.
TEST_F(GroupListTest, ASingleClipExportTheDiskRefusesSaysWhyAndKeepsTheEarlierDocument) {
    scanSampleDay();
    const fs::path out = folders_.root() / "exports";
    fs::create_directories(out);
    const fs::path file = out / "clip.fcpxml";
    std::ofstream(file) << "the document of yesterday";
    {
        const korvel::testing::FailingWrites full(1, ENOSPC, true);
        EXPECT_FALSE(content().exportSingleClip(groupOfFile(QStringLiteral("B001C002_240315.mov")),
                                                QString::fromStdString(file.string())));
    }
    const QString said = QStringLiteral("The file “%1” could not be saved: No space left on device")
                             .arg(QString::fromStdString(file.string()));
    ASSERT_TRUE(testing::waitUntil([&] { return openAlert() != nullptr; }, 5));
    QStringList alerts;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            alerts << box->text();
            box->close();
        }
    EXPECT_TRUE(alerts.contains(said)) << alerts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(korvel::testing::readText(file), "the document of yesterday");
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
}

// The save dialog of a single clip offers the clip's name as one file name in the folder it
// shows, whatever the name holds.
TEST_F(GroupListTest, ASingleClipExportOffersItsNameAsOneFileName) {
    scanSampleDay();
    korvel::SyncGroup clip = groupOfFile(QStringLiteral("B001C002_240315.mov"));
    for (const auto& [name, offered] : {std::pair{"12/A-3", "12-A-3.fcpxml"}, std::pair{"../up", "--up.fcpxml"},
                                        std::pair{"Day 1", "Day 1.fcpxml"}}) {
        SCOPED_TRACE(name);
        clip.clipName = name;
        QString selected, folder;
        EXPECT_TRUE(testing::answerFileDialog([&] { EXPECT_FALSE(content().exportSingleClip(clip, QString())); },
                                              [&](QFileDialog& dialog) {
                                                  selected = dialog.selectedFiles().value(0);
                                                  folder = dialog.directory().absolutePath();
                                                  dialog.reject();
                                              }));
        EXPECT_EQ(QFileInfo(selected).fileName().toStdString(), offered);
        EXPECT_EQ(QFileInfo(selected).absolutePath().toStdString(), folder.toStdString());
    }
}

TEST_F(GroupListTest, DroppedRecordingsAreAttachedAndOtherFilesRefusedByName) {
    scanSampleDay();
    const std::size_t wildBefore = controller().wildTracks->size();
    ASSERT_GT(wildBefore, 0u);
    const korvel::MediaAsset wildAudio = controller().wildTracks->front().audio();
    const fs::path note = folders_.root() / "notes.txt";
    std::ofstream(note) << "call sheet";

    // Onto the cluster header: both clips of the cluster receive the recording.
    const int header = rowLabelled(QStringLiteral("12A-1"));
    // Through a path with "." and ".." that names the same file: the known record is kept.
    const fs::path roundabout = wildAudio.url().parent_path() / "." / ".." / wildAudio.url().parent_path().filename() /
                                wildAudio.url().filename();
    ASSERT_TRUE(pane().list()->onDrop(header, {QUrl::fromLocalFile(QString::fromStdString(roundabout.string())),
                                               QUrl::fromLocalFile(QString::fromStdString(note.string()))}));
    for (const QString& file : {QStringLiteral("A001C001_240315.mov"), QStringLiteral("B001C002_240315.mov")}) {
        const korvel::SyncGroup group = groupOfFile(file);
        EXPECT_TRUE(std::any_of(group.audioMatches.begin(), group.audioMatches.end(),
                                [&](const korvel::AudioMatch& m) { return m.audio.id() == wildAudio.id(); }))
            << file.toStdString();
    }
    EXPECT_EQ(controller().wildTracks->size(), wildBefore - 1);
    EXPECT_EQ(undoTitle(), "Undo Attach Audio");

    QMessageBox* alert = openAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->text().contains(QStringLiteral("notes.txt"))) << alert->text().toStdString();
    EXPECT_TRUE(alert->text().contains(QStringLiteral("wav"))) << alert->text().toStdString();
    alert->close();

    // Wild-track rows take no drops.
    const int wildRow = rowLabelled(QStringLiteral("Wild Tracks")) + 1;
    EXPECT_FALSE(pane().list()->onDrop(wildRow, {QUrl::fromLocalFile(QString::fromStdString(note.string()))}));
}

// The same recording dragged from a file manager and let go where the cluster's header is drawn
// in the list reaches both of its clips; a wild track's row, where nothing can be attached,
// refuses the drag.
TEST_F(GroupListTest, ARecordingLetGoWhereAClusterIsDrawnIsAttachedToItsClips) {
    scanSampleDay();
    const korvel::MediaAsset wildAudio = controller().wildTracks->front().audio();
    QListView& list = *pane().list();
    const auto centreOfRow = [&](int row) {
        const QModelIndex index = model().index(row, 0);
        list.scrollTo(index);
        return list.visualRect(index).center();
    };
    const int wildRow = rowLabelled(QStringLiteral("Wild Tracks")) + 1;
    EXPECT_FALSE(testing::dropFiles(list.viewport(), centreOfRow(wildRow),
                                    {QString::fromStdString(wildAudio.url().string())}));
    ASSERT_TRUE(testing::dropFiles(list.viewport(), centreOfRow(rowLabelled(QStringLiteral("12A-1"))),
                                   {QString::fromStdString(wildAudio.url().string())}));
    for (const QString& file : {QStringLiteral("A001C001_240315.mov"), QStringLiteral("B001C002_240315.mov")}) {
        const korvel::SyncGroup group = groupOfFile(file);
        EXPECT_TRUE(std::any_of(group.audioMatches.begin(), group.audioMatches.end(),
                                [&](const korvel::AudioMatch& m) { return m.audio.id() == wildAudio.id(); }))
            << file.toStdString();
    }
    EXPECT_EQ(undoTitle(), "Undo Attach Audio");
}

TEST_F(GroupListTest, OpenIsDisabledWhileAProjectLoads) {
    scanSampleDay();
    const QString project = QString::fromStdString((folders_.root() / "Day.korvelsync").string());
    content().saveProject(project);
    QAction* open = fileMenuItem(QStringLiteral("Open Project…"));
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isEnabled());

    content().openProject(project);
    EXPECT_TRUE(content().isLoadingProject());
    EXPECT_FALSE(open->isEnabled());
    // A second request while the first runs starts nothing.
    const auto scanState = *controller().scanState;
    content().openProject(project);
    EXPECT_EQ(*controller().scanState, scanState);
    ASSERT_TRUE(testing::waitUntil([&] { return !content().isLoadingProject(); }));
    EXPECT_TRUE(open->isEnabled());
    EXPECT_EQ(controller().syncGroups->size(), 5u);
}

// New work opened while the settings are on screen (a project through File ▸ Open Project, or
// folders handed over by a second start) shows its scan and then its clips: the window leaves
// the settings, and the sidebar's Global Settings is no longer marked.
TEST_F(GroupListTest, WorkOpenedFromTheSettingsShowsItsClips) {
    scanSampleDay();
    const QString project = QString::fromStdString((folders_.root() / "Day.korvelsync").string());
    content().saveProject(project);
    QListView& workflow = *window_->findChild<SidebarView*>()->workflowList();
    const auto openSettings = [&] {
        const QModelIndex settings = workflow.model()->index(1, 0);
        ASSERT_EQ(settings.data().toString(), QStringLiteral("Global Settings"));
        ASSERT_TRUE(testing::click(workflow.viewport(), workflow.visualRect(settings).center()));
        ASSERT_EQ(content().router()->currentPage(), Page::settings);
    };

    ASSERT_NO_FATAL_FAILURE(openSettings());
    content().openProject(project);
    EXPECT_EQ(content().router()->currentPage(), Page::import);
    ASSERT_TRUE(testing::waitUntil([&] { return !content().isLoadingProject(); }));
    ASSERT_TRUE(testing::waitUntil([&] { return content().router()->currentPage() == Page::resultsList; }));
    EXPECT_EQ(controller().syncGroups->size(), 5u);
    EXPECT_FALSE(workflow.currentIndex().isValid());

    testing::waitUntil([] { return false; }, 0.2);
    services_->sessionManager().waitForPendingWrites();
    ASSERT_NO_FATAL_FAILURE(openSettings());
    StartRequest request;
    request.videoFolder = QString::fromStdString((testing::sampleShoot() / "camera").string());
    request.audioFolder = QString::fromStdString((testing::sampleShoot() / "sound").string());
    openHandedOverRequest(request, *window_, *services_);
    EXPECT_EQ(content().router()->currentPage(), Page::import);
    ASSERT_TRUE(testing::waitUntil([&] { return *controller().scanState == korvel::ScanState::done; }));
    ASSERT_TRUE(testing::waitUntil([&] { return content().router()->currentPage() == Page::resultsList; }));
    EXPECT_EQ(controller().matchedCount(), 5u);
    EXPECT_FALSE(workflow.currentIndex().isValid());
}

// A project opened while a scan runs (from the file manager, or Open while its item was still
// enabled) would take that scan's clips: Open is disabled during the scan and a project handed
// over meanwhile is not opened; afterwards it opens with its own clips.
TEST_F(GroupListTest, OpenIsDisabledWhileAScanRunsAndAProjectWaitsForIt) {
    scanSampleDay();
    const QString project = QString::fromStdString((folders_.root() / "Day.korvelsync").string());
    content().saveProject(project);
    QAction* open = fileMenuItem(QStringLiteral("Open Project…"));
    ASSERT_NE(open, nullptr);
    testing::waitUntil([] { return false; }, 0.2);
    services_->sessionManager().waitForPendingWrites();
    ASSERT_TRUE(testing::click(window_->findChild<SidebarView*>()->newSessionButton()));
    const korvel::Uuid second = *services_->sessionManager().currentSessionId.get();

    // The new session scans the camera folder alone; while it reads the files the project is
    // handed over.
    bool openEnabled = true;
    ASSERT_TRUE(testing::scanCameraFolderWith(*services_, window_.get(), [&] {
        openEnabled = open->isEnabled();
        content().openProject(project);
    }));
    EXPECT_FALSE(openEnabled);
    ASSERT_TRUE(testing::waitUntil([&] { return !content().isLoadingProject(); }));
    EXPECT_TRUE(open->isEnabled());
    EXPECT_EQ(*services_->sessionManager().currentSessionId.get(), second);
    EXPECT_EQ(controller().syncClipCount(), 0u);  // the camera clips without their sound

    content().openProject(project);
    ASSERT_TRUE(testing::waitUntil([&] { return !content().isLoadingProject(); }));
    EXPECT_EQ(controller().syncGroups->size(), 5u);
    EXPECT_EQ(controller().matchedCount(), 5u);
}

}  // namespace korvel::app::group_list_testing
