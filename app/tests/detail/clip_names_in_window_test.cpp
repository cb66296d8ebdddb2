// A clip's name as the window shows it and as the export writes it, on the sample shooting day:
// the results table's chip, the navigator's row, the clip page's header and the inspector's final
// name, against the synchronized clips of the document exported from the window and from the
// command line; a pattern's counter numbering the clips in export order; and a placed recording
// that lies nowhere under its picture.
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "core/naming/clip_names.h"
#include "core/utilities/match_results.h"
#include "group_detail_fixture.h"
#include "group_list/group_list_pane.h"
#include "inspector/inspector_cards.h"
#include "inspector/inspector_view.h"
#include "results/results_table.h"
#include "results/results_view.h"
#include "support/user_input.h"

namespace korvel::app::group_detail_testing {
namespace {

namespace fs = std::filesystem;

// The names of the synchronized clips of a document's events, in the order they are written
// (the multicam angles among the resources left out).
QStringList syncClipNames(const fs::path& file) {
    std::ifstream in(file);
    const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t library = document.find("<library");
    QStringList names;
    if (library == std::string::npos) return names;
    static const std::regex syncClip(R"re(<sync-clip [^>]*name="([^"]*)")re");
    for (auto it = std::sregex_iterator(document.begin() + static_cast<std::ptrdiff_t>(library), document.end(), syncClip);
         it != std::sregex_iterator(); ++it)
        names << QString::fromStdString((*it)[1].str());
    return names;
}

class ClipNamesInWindowTest : public GroupDetailTest {
  protected:
    MatchResultsView& results() { return *content().router()->resultsList()->view(); }
    GroupListModel& navigator() { return *content().groupList()->model(); }

    // What each place of the window calls every clip of the day, by clip.
    struct Shown {
        QString chip, navigator, header, inspector;
    };
    std::map<korvel::Uuid, Shown> shownNames() {
        std::map<korvel::Uuid, Shown> shown;
        for (int row = 0; row < navigator().rowCount(); ++row) {
            const GroupListEntry& entry = navigator().entry(row);
            if (entry.kind == GroupListEntry::Kind::clip || entry.kind == GroupListEntry::Kind::memberClip)
                shown[entry.group->id].navigator = entry.label;
        }
        const std::vector<korvel::SyncGroup> groups = *controller().syncGroups;
        for (const korvel::SyncGroup& group : groups) {
            // Back on the results page, the clip's chip clicked where it is drawn opens its page.
            content().select(std::nullopt);
            EXPECT_TRUE(testing::waitUntil([&] { return results().isVisible(); }, 5));
            ResultsTableView& table = *results().table();
            const int row = results().model()->rowOf({false, group.id, {}});
            EXPECT_GE(row, 0);
            if (row < 0) continue;
            const QModelIndex chip = results().model()->index(row, results::fcpNameColumn);
            table.scrollTo(chip);
            shown[group.id].chip = chip.data(Qt::DisplayRole).toString();
            const QRect cell = table.visualRect(chip);
            EXPECT_TRUE(testing::click(table.viewport(), QPoint(cell.left() + 30, cell.center().y())));
            EXPECT_TRUE(testing::waitUntil(
                [&] { return content().router()->currentPage() == Page::groupDetail && view().isVisible(); }, 10));
            EXPECT_TRUE(testing::waitUntil([&] { return view().player().engine().transport.isLoaded.get(); }, 30));
            shown[group.id].header = shownClipName();
            shown[group.id].inspector = shownFinalName().remove(QStringLiteral("Final FCP name: "));
        }
        return shown;
    }

    // Checks that every place names each clip as `exported` does, and that no two share a name.
    void expectOneNameEach(const QStringList& exported) {
        const auto shown = shownNames();
        ASSERT_EQ(shown.size(), controller().syncGroups->size());
        std::set<QString> names;
        for (const auto& [id, name] : shown) {
            SCOPED_TRACE(name.header.toStdString());
            EXPECT_EQ(name.chip, name.header);
            EXPECT_EQ(name.navigator, name.header);
            EXPECT_EQ(name.inspector, name.header);
            EXPECT_TRUE(exported.contains(name.header)) << exported.join(", ").toStdString();
            names.insert(name.header);
        }
        EXPECT_EQ(names.size(), shown.size());
    }

    QStringList exportFromTheWindow(QTemporaryDir& folder, const std::string& name = "day.fcpxml") {
        const fs::path out = fs::path(folder.path().toStdString()) / name;
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        EXPECT_TRUE(testing::exportWithTheSheet(window_.get(), out));
        return syncClipNames(out);
    }
};

// With the pattern "{scene}-{take}_{camera}{counter:3}" the two cameras of one take are named
// apart by their letters and counters: the table's chips once added " Cam A" and " Cam B" to
// names that every other place wrote without, and the counter read 001 on every clip. The clips
// count 001, 002, 003 … in the order the document holds them, the command line's document
// agrees, and so does every place of the window.
TEST_F(ClipNamesInWindowTest, ACustomPatternNamesEachClipAlikeEverywhereAndCountsInExportOrder) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    controller().defaults().set("clipNamingSource", "custom");
    controller().defaults().set("customNamingPattern", "{scene}-{take}_{camera}{counter:3}");
    QTemporaryDir folder;
    const QStringList exported = exportFromTheWindow(folder);
    ASSERT_EQ(exported.size(), static_cast<int>(controller().syncGroups->size()));
    for (int k = 0; k < exported.size(); ++k)
        EXPECT_TRUE(exported[k].contains(QStringLiteral("%1").arg(k + 1, 3, 10, QLatin1Char('0'))))
            << exported.join(", ").toStdString();
    const fs::path cli = fs::path(folder.path().toStdString()) / "cli.fcpxml";
    ASSERT_EQ(testing::cliExportSampleDay(
                  R"({"clipNamingSource": "custom", "customNamingPattern": "{scene}-{take}_{camera}{counter:3}"})", cli),
              0);
    EXPECT_EQ(syncClipNames(cli), exported);
    ASSERT_NO_FATAL_FAILURE(expectOneNameEach(exported));
}

// A batch rename with a prefix, typed into the sheet opened from the results toolbar, starts
// from the counted names ("D1_12A-1_A001" … "D1_12A-1_B005"; it froze "001" into all); the table
// once added " Cam A" and " Cam B" to them while every other place did not. Renamed by hand to
// one name, "D1_12A-1", the two cameras of the take (clusters apart under this pattern) once went
// out under that one name twice; now they are told apart by their camera letters, alike in the
// table, the navigator, the clip page, the inspector and the exported document.
TEST_F(ClipNamesInWindowTest, AfterABatchRenameWithAPrefixEveryPlaceShowsTheExportedNames) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    controller().defaults().set("clipNamingSource", "custom");
    controller().defaults().set("customNamingPattern", "{scene}-{take}_{camera}{counter:3}");
    QWidget* open = testing::findShown(window_.get(), QStringLiteral("Batch rename clips"));
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(testing::answerModal([&] { EXPECT_TRUE(testing::click(open)); }, [&](QWidget& sheet) {
        QWidget* prefix = testing::findShown(&sheet, QStringLiteral("Prefix"));
        ASSERT_NE(prefix, nullptr);
        ASSERT_TRUE(testing::click(prefix));
        testing::type(prefix, QStringLiteral("D1_"));
        testing::pressKey(&sheet, Qt::Key_Return);
    }));
    // Every clip of the day goes out, so each is numbered by its place in the session.
    std::vector<korvel::Uuid> take;
    const std::vector<korvel::SyncGroup> groups = *controller().syncGroups;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        ASSERT_TRUE(groups[i].manualClipName) << groups[i].video.filename();
        const std::string& manual = *groups[i].manualClipName;
        EXPECT_TRUE(manual.starts_with("D1_")) << manual;
        EXPECT_TRUE(QString::fromStdString(manual).endsWith(QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0'))))
            << manual;
        if (manual.starts_with("D1_12A-1_")) take.push_back(groups[i].id);
    }
    QTemporaryDir folder;
    ASSERT_NO_FATAL_FAILURE(expectOneNameEach(exportFromTheWindow(folder)));

    ASSERT_EQ(take.size(), 2u);
    for (const korvel::Uuid& id : take) controller().setManualClipName(id, "D1_12A-1");
    const QStringList exported = exportFromTheWindow(folder, "renamed.fcpxml");
    EXPECT_EQ(std::set<QString>(exported.begin(), exported.end()).size(), static_cast<std::size_t>(exported.size()))
        << exported.join(", ").toStdString();
    EXPECT_TRUE(exported.contains(QStringLiteral("D1_12A-1 Cam A")) && exported.contains(QStringLiteral("D1_12A-1 Cam B")))
        << exported.join(", ").toStdString();
    ASSERT_NO_FATAL_FAILURE(expectOneNameEach(exported));
}

// The day's room-tone recording (from 10:10:00:00) attached to the clip of 10:05:00:00 lies
// nowhere under its picture: the box over the picture shows no sound timecode on any frame
// (it read "A 10:05:00:00"), and the results page counts the clip among its issues and says why.
TEST_F(ClipNamesInWindowTest, ARecordingAttachedWithNoOverlapShowsNoTimecodeAndIsAnIssue) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto mos = firstGroup(korvel::MatchStatus::Case::mos);
    ASSERT_TRUE(mos);
    const auto atmo = std::find_if(controller().wildTracks->begin(), controller().wildTracks->end(),
                                   [](const korvel::WildTrack& track) {
                                       return track.audio().filename().find("ATMO") != std::string::npos;
                                   });
    ASSERT_NE(atmo, controller().wildTracks->end());
    const QString issuesBefore = results().filterLabel(korvel::MatchResults::FilterMode::issues);
    controller().attachAudioToGroup(mos->id, atmo->audio());
    ASSERT_FALSE(current(mos->id).audioMatches.empty());
    ASSERT_NO_FATAL_FAILURE(open(current(mos->id)));
    auto* overlay = qobject_cast<QLabel*>(testing::findShown(&view(), QStringLiteral("Timecode overlay")));
    ASSERT_NE(overlay, nullptr);
    // The clip's first three frames, one arrow press apart: the picture's own timecode of each,
    // and no sound timecode.
    for (int frame = 0; frame < 3; ++frame) {
        const QString expected = QStringLiteral("V  10:05:00:%1\nA  \u2014").arg(frame, 2, 10, QLatin1Char('0'));
        EXPECT_TRUE(testing::waitUntil([&] { return testing::shownText(overlay) == expected; }, 10))
            << testing::shownText(overlay).toStdString() << " where " << expected.toStdString() << " belongs";
        testing::pressKey(window_.get(), Qt::Key_Right);
    }

    content().select(std::nullopt);
    ASSERT_TRUE(testing::waitUntil([&] { return results().isVisible(); }, 5));
    const int before = issuesBefore.section(QLatin1Char('('), 1).chopped(1).toInt();
    const QString issues = QStringLiteral("Issues (%1)").arg(before + 1);
    EXPECT_EQ(results().filterLabel(korvel::MatchResults::FilterMode::issues), issues);
    QWidget* segment = testing::findShown(window_.get(), issues);
    ASSERT_NE(segment, nullptr);
    ASSERT_TRUE(testing::click(segment));
    const int row = results().model()->rowOf({false, mos->id, {}});
    ASSERT_GE(row, 0) << "the clip is listed among the issues";
    const QString why = results().model()->index(row, results::issuesColumn).data(Qt::DisplayRole).toString();
    EXPECT_TRUE(why.contains(QStringLiteral("does not overlap the clip"))) << why.toStdString();
}

}  // namespace
}  // namespace korvel::app::group_detail_testing
