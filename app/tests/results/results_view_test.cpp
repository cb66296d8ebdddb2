// The results page over a real controller: the filter segments against the command line's scan
// of the sample day, bundle rows and their picks, the filter's return to the top, the
// toolbar's confirmations with their counts and undo, the Smart Audio question, and the preset
// chip for each state of a project folder.
#include <QAbstractButton>
#include <QFileDialog>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include "shell/content_view.h"
#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "core/services/presets/preset_manager.h"
#include "design_kit/fonts.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "shell/detail_routing.h"
#include "results/preset_switcher.h"
#include "results/results_table.h"
#include "results/row_chips.h"
#include "results/results_view.h"
#include "support/app_fixture.h"
#include "support/probed_media.h"
#include "support/user_input.h"

namespace korvel::app {
namespace results_view_testing {

namespace fs = std::filesystem;
namespace dk = design_kit;
using korvel::MatchResults::FilterMode;

korvel::SyncGroup camera(const std::string& name, const std::vector<korvel::MediaAsset>& recordings,
                         korvel::MatchStatus status = korvel::MatchStatus::matched()) {
    std::vector<korvel::AudioMatch> matches;
    for (const auto& audio : recordings) matches.emplace_back(korvel::Uuid::random(), audio, 0, 10);
    return korvel::SyncGroup(korvel::Uuid::random(),
                             korvel::MediaAsset(korvel::Uuid::random(), "/shoot/camera/" + name, korvel::AssetKind::video),
                             std::move(matches), status);
}

korvel::MediaAsset recording(const std::string& name) {
    return korvel::MediaAsset(korvel::Uuid::random(), "/shoot/sound/" + name, korvel::AssetKind::audio);
}

// The texts drawn in `cell` of the table, one a line, in the order they are drawn.
QString drawnIn(ResultsTableView* table, const QModelIndex& cell) {
    table->scrollTo(cell);
    QApplication::processEvents();
    const QRect box = table->visualRect(cell);
    QStringList texts;
    for (const testing::DrawnText& drawn : testing::drawnTexts(table->viewport()))
        if (box.contains(drawn.where.center().toPoint())) texts << drawn.text;
    return texts.join(QLatin1Char('\n'));
}

// "start\nend" of a file whose first frame is `startFrame` and which runs `seconds` at `rate`:
// the end counted as the start and the whole frames of the length, both named at the rate's
// whole frames a second.
QString startAndEnd(long long startFrame, double seconds, const testing::ProbedRate& rate) {
    const long long frames = std::llround(seconds * static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator));
    return testing::plainTimecode(startFrame, rate.nominal()) + QLatin1Char('\n') +
           testing::plainTimecode(startFrame + frames, rate.nominal());
}

double probedSeconds(const fs::path& file) { return std::stod("0" + testing::probed(file, "-show_entries format=duration")); }

class ResultsViewTest : public testing::MainWindowFixture {
  protected:
    korvel::ImportController& controller() { return services_->controller(); }
    MatchResultsView& view() { return *window_->contentView()->router()->resultsList()->view(); }
    ResultsTableModel& model() { return *view().model(); }

    void scanSampleDay() {
        controller().videoFolderURL.set(testing::sampleShoot() / "camera");
        controller().audioFolderURL.set(testing::sampleShoot() / "sound");
        controller().startScan();
        ASSERT_TRUE(testing::waitUntil([&] { return *controller().scanState == korvel::ScanState::done; }));
    }

    // Answers the alert shown now with the button of that text; false when there is none.
    bool answer(const QString& button) {
        QMessageBox* box = view().openAlert();
        if (!box) return false;
        for (QAbstractButton* candidate : box->buttons()) {
            if (candidate->text() == button) {
                if (!testing::click(candidate)) return false;
                return testing::waitUntil([&] { return view().openAlert() == nullptr; }, 5);
            }
        }
        return false;
    }
    QString alertText() const {
        auto* self = const_cast<ResultsViewTest*>(this);
        QMessageBox* box = self->view().openAlert();
        return box ? box->text() + QLatin1Char('|') + box->informativeText() : QString();
    }
    void click(const QString& accessibleName) {
        auto* button = qobject_cast<QAbstractButton*>(view().control(accessibleName));
        ASSERT_NE(button, nullptr) << accessibleName.toStdString();
        ASSERT_TRUE(button->isEnabled()) << accessibleName.toStdString();
        // Where it is drawn, as a person clicks it: a button covered or off the page fails here.
        ASSERT_TRUE(testing::click(button)) << accessibleName.toStdString() << " does not take its own click";
    }
};

TEST_F(ResultsViewTest, SampleDaySegmentsCountTheCommandLinesStatusesAndBundleItsSharedTakes) {
    const auto statuses = testing::cliMatchStatuses(testing::sampleShoot() / "camera", testing::sampleShoot() / "sound");
    ASSERT_FALSE(statuses.empty());
    std::size_t matched = 0;
    for (const auto& status : statuses) matched += status.isOK();
    EXPECT_TRUE(view().showsEmptyState());
    scanSampleDay();
    ASSERT_FALSE(view().showsEmptyState());
    // The segments as shown count the scan's clips, its matched ones and the rest.
    for (const QString& segment : {QStringLiteral("All (%1)").arg(statuses.size()), QStringLiteral("Matched (%1)").arg(matched),
                                   QStringLiteral("Issues (%1)").arg(statuses.size() - matched)}) {
        QWidget* shown = testing::findShown(&view(), segment);
        EXPECT_TRUE(shown != nullptr && testing::shownText(shown) == segment) << segment.toStdString();
    }

    // Every camera of the day is listed once; cameras rolling on one take share an entry.
    EXPECT_EQ(model().groupLineCount(), static_cast<int>(statuses.size()));
    int bundled = 0;
    for (const auto& bundle : model().bundles()) bundled += bundle.cams.size() > 1;
    EXPECT_EQ(bundled, 2);  // A and B cameras on takes T01 and T03
    // The first bundle's middle line names the recording its cameras share, read whole from its
    // tooltip.
    {
        const QModelIndex shared = model().index(1, results::audioColumn);
        view().table()->scrollTo(shared);
        EXPECT_EQ(testing::tooltipAt(view().table()->viewport(), view().table()->visualRect(shared).center()),
                  QStringLiteral("240315_T01_12A-1.wav"));
    }
    // Every clip's line shows its file name and the first and last timecodes of its
    // picture and of the recording the command line matched it with, counted from what ffprobe
    // reads of the two files.
    int exitCode = -1;
    const nlohmann::json scan = nlohmann::json::parse(testing::cliScanSampleDay(&exitCode).toStdString());
    ASSERT_EQ(exitCode, 0);
    int linesRead = 0;
    for (int row = 0; row < model().rowCount(); ++row) {
        if (model().index(row, 0).data(results::GroupIdRole).toString().isEmpty()) continue;  // a bundle's heading
        // The name, cut short in its column, is read whole from its tooltip.
        const QModelIndex nameCell = model().index(row, results::videoColumn);
        const QString cut = drawnIn(view().table(), nameCell);
        const QString name = testing::tooltipAt(view().table()->viewport(), view().table()->visualRect(nameCell).center());
        EXPECT_TRUE(cut == name || (cut.contains(QChar(0x2026)) && name.startsWith(cut.section(QChar(0x2026), 0, 0)) &&
                                    name.endsWith(cut.section(QChar(0x2026), -1))))
            << cut.toStdString() << " is not cut from " << name.toStdString();
        SCOPED_TRACE(name.toStdString());
        nlohmann::json group;
        for (const nlohmann::json& entry : scan.at("groups"))
            if (entry.at("video").value("filename", std::string()) == name.toStdString()) group = entry;
        ASSERT_TRUE(group.is_object()) << "no clip of the scan is called " << name.toStdString();
        ++linesRead;
        const fs::path video = testing::sampleShoot() / "camera" / name.toStdString();
        const testing::ProbedRate pictureRate = testing::probedPictureRate(video);
        EXPECT_EQ(drawnIn(view().table(), model().index(row, results::videoTCColumn)),
                  startAndEnd(testing::probedStartFrame(video, pictureRate.nominal()), probedSeconds(video), pictureRate));
        const nlohmann::json& matches = group.at("audioMatches");
        if (matches.empty()) {
            EXPECT_EQ(drawnIn(view().table(), model().index(row, results::audioTCColumn)), QString());
            continue;
        }
        const nlohmann::json& audio = matches.front().at("audio");
        // A clip alone on its line names its recording there (a bundle names it on its middle
        // line), read whole from the tooltip.
        if (model().index(row, 0).data(results::LineKindRole).toInt() == static_cast<int>(results::LineKind::single)) {
            const QModelIndex audioCell = model().index(row, results::audioColumn);
            view().table()->scrollTo(audioCell);
            EXPECT_EQ(testing::tooltipAt(view().table()->viewport(), view().table()->visualRect(audioCell).center()),
                      QString::fromStdString(audio.value("filename", std::string())));
        }
        const fs::path recording = testing::sampleShoot() / "sound" / audio.value("filename", std::string());
        testing::ProbedRate tcRate;
        ASSERT_EQ(std::sscanf(audio.at("ixmlData").value("timecodeRate", std::string()).c_str(), "%lld/%lld", &tcRate.numerator,
                              &tcRate.denominator),
                  2);
        const double start = static_cast<double>(testing::probedTimeReference(recording)) /
                             static_cast<double>(testing::probedSampleRate(recording));
        EXPECT_EQ(drawnIn(view().table(), model().index(row, results::audioTCColumn)),
                  startAndEnd(testing::frameAt(start, tcRate), probedSeconds(recording), tcRate));
    }
    EXPECT_EQ(linesRead, static_cast<int>(statuses.size()));
    // A nudge made by hand shows in whole frames at the picture's rate as ffprobe reads it,
    // ahead with a plus and behind with a minus; a clip not nudged shows none.
    {
        const std::vector<korvel::SyncGroup> before = *controller().syncGroups;
        ASSERT_GE(before.size(), 3u);
        const std::pair<std::size_t, long long> nudges[] = {{0, 3}, {1, -2}, {2, 0}};
        controller().syncGroups.modify([&](std::vector<korvel::SyncGroup>& all) {
            for (const auto& [i, frames] : nudges)
                all[i].manualAudioOffsetSeconds = static_cast<double>(frames) *
                    testing::probedPictureRate(testing::sampleShoot() / "camera" / all[i].video.filename()).frameSeconds();
        });
        const auto rowOf = [&](const korvel::SyncGroup& group) {
            for (int row = 0; row < model().rowCount(); ++row)
                if (model().index(row, 0).data(results::GroupIdRole).toString() == QString::fromStdString(group.id.toString()))
                    return row;
            return -1;
        };
        for (const auto& nudge : nudges) {
            const korvel::SyncGroup& group = before[nudge.first];
            const long long frames = nudge.second;
            const QString expected =
                frames == 0 ? QString() : (frames > 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) + QString::number(std::abs(frames));
            EXPECT_TRUE(testing::waitUntil([&] {
                const int row = rowOf(group);
                return row >= 0 && drawnIn(view().table(), model().index(row, results::slipColumn)) == expected;
            }, 5)) << group.video.filename() << " nudged " << frames << " frames";
        }
        controller().syncGroups.set(before);
    }

    EXPECT_TRUE(view().showsActionBar());
    EXPECT_FALSE(view().showsLockitHint());
    EXPECT_EQ(view().lockitSyncTooltip(), QStringLiteral("Sign in to LockitNetwork in Settings \u2192 Metadata first."));
    EXPECT_FALSE(view().control(QStringLiteral("Sync metadata from LockitNetwork"))->isEnabled());
    // Signed in, the folder still needs its project: the hint shows and the tooltip says what to do.
    view().setSignedIn([] { return true; });
    EXPECT_TRUE(view().showsLockitHint());
    EXPECT_EQ(view().lockitSyncTooltip(),
              QStringLiteral("Assign a LockitNetwork project to this folder via the network icon in the Sessions sidebar."));
    view().setSignedIn([] { return false; });
    EXPECT_FALSE(view().showsLockitHint());

    click(QStringLiteral("Issues (%1)").arg(statuses.size() - matched));
    EXPECT_EQ(model().groupLineCount(), static_cast<int>(statuses.size() - matched));
}

TEST_F(ResultsViewTest, BundleRowsPickTheirCamerasAndLetOneLeaveTheMulticam) {
    const auto take = recording("T01.wav");
    controller().syncGroups.set({camera("A001.mov", {take}), camera("B001.mov", {take}), camera("C001.mov", {take}),
                                 camera("A002.mov", {}, korvel::MatchStatus::mos()),
                                 camera("A003.mov", {}, korvel::MatchStatus::mos())});
    const auto lineKinds = [&] {
        std::vector<int> kinds;
        for (int row = 0; row < model().rowCount(); ++row)
            kinds.push_back(model().index(row, 0).data(results::LineKindRole).toInt());
        return kinds;
    };
    constexpr int single = 0, cam = 1, centre = 2;
    // Camera 1, the shared recording, cameras 2 and 3; the two MOS clips stand alone.
    EXPECT_EQ(lineKinds(), (std::vector<int>{cam, centre, cam, cam, single, single}));
    EXPECT_EQ(model().index(1, results::audioColumn).data().toString(), QStringLiteral("T01.wav"));
    EXPECT_EQ(model().index(4, results::audioColumn).data().toString(), QStringLiteral("MOS (no audio)"));

    std::optional<korvel::Uuid> picked;
    view().onSelectClip = [&](const korvel::Uuid& id) { picked = id; };
    QString multicam;
    view().onSelectMulticam = [&](const QString& name) { multicam = name; };
    const korvel::Uuid second = (*controller().syncGroups)[1].id;
    view().table()->activateCell(2, results::fcpNameColumn);
    EXPECT_EQ(picked, second);
    EXPECT_EQ(model().selectedGroupID(), second);
    picked.reset();
    view().table()->activateCell(2, results::lockColumn);  // only the chip and the issue pick
    EXPECT_FALSE(picked);
    view().table()->activateCell(1, results::fcpNameColumn);
    EXPECT_FALSE(multicam.isEmpty());
    EXPECT_EQ(model().index(1, results::fcpNameColumn).data().toString(), multicam + QStringLiteral(" multicam"));

    view().table()->removeFromMulticam(2);
    ASSERT_TRUE((*controller().syncGroups)[1].isExcludedFromMulticam());
    EXPECT_EQ(lineKinds(), (std::vector<int>{cam, centre, cam, single, single, single}));
    EXPECT_EQ(model().index(3, 0).data(results::GroupIdRole).toString(),
              QString::fromStdString(second.toString()));
    controller().undo();
    EXPECT_EQ(lineKinds(), (std::vector<int>{cam, centre, cam, cam, single, single}));
}

TEST_F(ResultsViewTest, ChangingTheFilterWhileScrolledReturnsToTheTop) {
    std::vector<korvel::SyncGroup> groups;
    for (int i = 0; i < 300; ++i)
        groups.push_back(camera("V" + std::to_string(i) + ".mov", {recording("R" + std::to_string(i) + ".wav")},
                                i % 3 ? korvel::MatchStatus::matched() : korvel::MatchStatus::unmatched()));
    controller().syncGroups.set(groups);
    ASSERT_TRUE(testing::waitUntil([&] { return view().table()->verticalScrollBar()->maximum() > 0; }, 5));
    QScrollBar* bar = view().table()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_GT(bar->value(), 0);
    click(QStringLiteral("Matched (200)"));
    EXPECT_EQ(model().filterMode(), FilterMode::matched);
    EXPECT_EQ(model().rowCount(), 200);
    EXPECT_EQ(bar->value(), 0);
    // The issue column explains and picks.
    click(QStringLiteral("Issues (100)"));
    EXPECT_TRUE(model().index(0, results::issuesColumn).data().toString().startsWith(QStringLiteral("No audio match")));
}

// A person who clicks a line and walks the list with the arrow keys sees the line they are on,
// and Return opens that line.
TEST_F(ResultsViewTest, TheArrowKeysRingTheLineTheyReachAndReturnOpensIt) {
    std::vector<korvel::SyncGroup> groups;
    for (int i = 0; i < 40; ++i) groups.push_back(camera("V" + std::to_string(i) + ".mov", {}, korvel::MatchStatus::mos()));
    controller().syncGroups.set(groups);
    ResultsTableView* table = view().table();
    ASSERT_TRUE(testing::waitUntil([&] { return table->isVisible() && model().rowCount() == 40; }, 5));
    std::optional<korvel::Uuid> picked;
    view().onSelectClip = [&](const korvel::Uuid& id) { picked = id; };
    const auto middleOf = [&](int row, int column) {
        return QPoint(table->columnViewportPosition(column) + table->columnWidth(column) / 2,
                      table->rowViewportPosition(row) + table->rowHeight(row) / 2);
    };
    // The ring's left side, on the line's surface.
    const auto ringed = [&](int row) {
        const QPoint edge(table->columnViewportPosition(0) + 7, table->rowViewportPosition(row) + table->rowHeight(row) / 2);
        return testing::nearColour(testing::colourAt(table->viewport(), edge), dk::color::accent(), 40);
    };

    // A click on the file name opens nothing, and gives the table the keyboard on that line.
    ASSERT_TRUE(testing::click(table->viewport(), middleOf(1, results::videoColumn)));
    EXPECT_FALSE(picked);
    EXPECT_TRUE(ringed(1));
    testing::pressKey(window_.get(), Qt::Key_Down);
    testing::pressKey(window_.get(), Qt::Key_Down);
    for (int row : {0, 1, 2, 4}) EXPECT_FALSE(ringed(row)) << row;
    EXPECT_TRUE(ringed(3));
    testing::pressKey(window_.get(), Qt::Key_Return);
    EXPECT_EQ(picked, groups[3].id);
}

// The keyboard's line stays with its clip whenever the session changes, whether the clip moves to
// another line (it leaves its multicam from the list's own menu) or stays (a rename, an exclusion
// made elsewhere): the next arrow goes on from that clip, not from the top.
TEST_F(ResultsViewTest, TheKeyboardsLineFollowsItsClipThroughChangesToTheSession) {
    const auto take = recording("T01.wav");
    const std::vector<korvel::SyncGroup> groups{camera("A001.mov", {take}), camera("B001.mov", {take}),
                                                camera("C001.mov", {take}), camera("D001.mov", {}, korvel::MatchStatus::mos()),
                                                camera("E001.mov", {}, korvel::MatchStatus::mos())};
    controller().syncGroups.set(groups);
    ResultsTableView* table = view().table();
    ASSERT_TRUE(testing::waitUntil([&] { return table->isVisible() && model().rowCount() == 6; }, 5));
    std::optional<korvel::Uuid> picked;
    view().onSelectClip = [&](const korvel::Uuid& id) { picked = id; };
    const auto onName = [&](int row) {
        return QPoint(table->columnViewportPosition(results::videoColumn) + 20, table->rowViewportPosition(row) + 18);
    };
    const auto ringedRows = [&] {
        std::vector<int> rows;
        for (int row = 0; row < model().rowCount(); ++row) {
            const QPoint edge(table->columnViewportPosition(0) + 7, table->rowViewportPosition(row) + table->rowHeight(row) / 2);
            if (testing::nearColour(testing::colourAt(table->viewport(), edge), dk::color::accent(), 40)) rows.push_back(row);
        }
        return rows;
    };
    const auto nameOn = [&](int row) { return model().index(row, results::videoColumn).data().toString(); };

    // Camera A, the shared recording, cameras B and C, then D and E alone. The right click on B
    // puts the keyboard on B; B leaves the multicam and is listed after C.
    ASSERT_TRUE(testing::click(table->viewport(), onName(0)));
    ASSERT_EQ(ringedRows(), std::vector<int>{0});
    QMenu* menu = testing::openContextMenu(table->viewport(), onName(2));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(testing::chooseMenuItem(menu, QStringLiteral("Remove from Multicam")));
    ASSERT_TRUE(testing::waitUntil([&] { return nameOn(3) == QStringLiteral("B001.mov"); }, 5));
    EXPECT_EQ(ringedRows(), std::vector<int>{3}) << "on B after it left the multicam";

    testing::pressKey(window_.get(), Qt::Key_Down);
    EXPECT_EQ(ringedRows(), std::vector<int>{4});
    // A rename and an exclusion from the export, made in the clip's page, keep the line where it is.
    controller().setManualClipName(groups[3].id, std::string("Wide"));
    EXPECT_EQ(ringedRows(), std::vector<int>{4}) << "after a rename";
    controller().toggleExcludedFromExport(groups[0].id);
    EXPECT_EQ(ringedRows(), std::vector<int>{4}) << "after an exclusion";
    // An analysis finishing for another clip builds the lines anew too.
    controller().smartAudio.results.set({{groups[4].id, korvel::SmartAudioResult{}}});
    ASSERT_EQ(model().index(5, results::analyzedColumn).data().toString(), QStringLiteral("Smart Audio analyzed"));
    EXPECT_EQ(ringedRows(), std::vector<int>{4}) << "after an analysis";
    // Undone, B is back in the multicam ahead of C: D keeps the line, on the same row.
    controller().undo();
    controller().undo();
    controller().undo();
    ASSERT_EQ(nameOn(2), QStringLiteral("B001.mov"));
    EXPECT_EQ(ringedRows(), std::vector<int>{4});
    testing::pressKey(window_.get(), Qt::Key_Up);
    testing::pressKey(window_.get(), Qt::Key_Return);
    EXPECT_EQ(picked, groups[2].id);

    // The line's clip gone from the session, no line is ringed, and nothing reads the clip gone.
    controller().syncGroups.set(std::vector<korvel::SyncGroup>(groups.begin(), groups.begin() + 2));
    ASSERT_EQ(model().rowCount(), 3);
    EXPECT_TRUE(ringedRows().empty());
}

// Tab leaves the results list for the next control, as it leaves any other list, instead of
// walking unseen through the cells of the line; the ring goes with the keyboard.
TEST_F(ResultsViewTest, TabLeavesTheResultsList) {
    std::vector<korvel::SyncGroup> groups;
    for (int i = 0; i < 10; ++i) groups.push_back(camera("V" + std::to_string(i) + ".mov", {}, korvel::MatchStatus::mos()));
    controller().syncGroups.set(groups);
    ResultsTableView* table = view().table();
    ASSERT_TRUE(testing::waitUntil([&] { return table->isVisible() && model().rowCount() == 10; }, 5));
    const auto ringed = [&](int row) {
        const QPoint edge(table->columnViewportPosition(0) + 7, table->rowViewportPosition(row) + table->rowHeight(row) / 2);
        return testing::nearColour(testing::colourAt(table->viewport(), edge), dk::color::accent(), 40);
    };
    ASSERT_TRUE(testing::click(table->viewport(),
                               QPoint(table->columnViewportPosition(results::videoColumn) + 20, table->rowViewportPosition(2) + 18)));
    ASSERT_TRUE(table->hasFocus());
    ASSERT_TRUE(ringed(2));
    testing::pressKey(window_.get(), Qt::Key_Tab);
    EXPECT_FALSE(table->hasFocus());
    for (int row = 0; row < 10; ++row) EXPECT_FALSE(ringed(row)) << row;
}

// The grid at every table width: the full grid with room to spare (the rest to the issues
// column); below that the names alone give way first, then the gaps and the badge columns; never
// under their minimum; and the narrowest grid, scrolled sideways, below that.
TEST(ResultsColumnWidths, TheNamesGiveWayFirstAndTheIssuesTakeWhatIsLeft) {
    const auto isName = [](int c) {
        return c == results::videoColumn || c == results::audioColumn || c == results::fcpNameColumn;
    };
    const auto inset = [](int c) { return c == results::statusColumn ? results::leadingInset : 0; };
    const int full = results::gridWidth + results::minimumContentWidth(results::issuesColumn);
    ASSERT_LT(results::narrowestWidth(), full);
    int previousGap = results::narrowestGap;
    for (int available = 300; available <= 2200; ++available) {
        SCOPED_TRACE(available);
        const results::Grid grid = results::gridFor(available);
        EXPECT_GE(grid.gap, results::narrowestGap);
        EXPECT_LE(grid.gap, results::gap);
        EXPECT_GE(grid.gap, previousGap);  // a wider table never narrows the gaps
        int total = 0;
        bool namesAtMinimum = true;
        for (int c = 0; c < results::columnCount; ++c) {
            const int section = grid.sections[static_cast<std::size_t>(c)];
            const int content = section - grid.gap - inset(c);
            total += section;
            EXPECT_GE(content, results::minimumContentWidth(c)) << c;
            if (c == results::issuesColumn) continue;
            EXPECT_LE(content, results::contentWidth(c)) << c;
            if (available >= full) {
                EXPECT_EQ(content, results::contentWidth(c)) << c;
            }
            if (isName(c)) namesAtMinimum = namesAtMinimum && content == results::minimumContentWidth(c);
        }
        // Only names at their narrowest let the gaps and the badge columns give way.
        if (!namesAtMinimum) {
            EXPECT_EQ(grid.gap, results::gap);
            for (int c = 0; c < results::issuesColumn; ++c)
                if (!isName(c)) {
                    EXPECT_EQ(grid.sections[static_cast<std::size_t>(c)], results::sectionWidth(c)) << c;
                }
        }
        EXPECT_EQ(total, std::max(available, results::narrowestWidth()));
        previousGap = grid.gap;
    }
}

// The part of a camera file's name that tells it from the others listed: where it parts from the
// name sharing the longest start with it, up to where it parts from the one sharing the longest end.
TEST(ResultsNames, TheTellingPartOfANameIsWhereItPartsFromTheNamesMostLikeIt) {
    const struct {
        std::vector<QString> names;
        std::vector<QString> telling;
    } cases[] = {
        // One camera's clips: the clip number.
        {{"A001C001_240315_R1AB.mov", "A001C002_240315_R1AB.mov", "A001C013_240315_R1AB.mov"}, {"1", "2", "13"}},
        // The counter at the end, a take with a suffix of its own, and one file like no other.
        {{"Interview_Wide_0001.mov", "Interview_Wide_0002.mov", "Interview_Wide_0002b.mov", "Drone.mp4"},
         {"1", "2", "b", "Drone"}},
        // Two cameras' clips: told apart by the camera's letter and the clip number, whatever the
        // extension.
        {{"A001C001_240315.mov", "A001C002_240315.mov", "B001C001_240315.mp4", "B001C002_240315.mov"},
         {"A001C001", "A001C002", "B001C001", "B001C002"}},
        // A name listed twice is told by nothing: it is kept whole.
        {{"C0001.MP4", "C0001.MP4"}, {"C0001", "C0001"}},
    };
    for (const auto& c : cases) {
        const std::vector<results::Span> spans = results::tellingSpans(c.names);
        ASSERT_EQ(spans.size(), c.names.size());
        for (std::size_t i = 0; i < spans.size(); ++i)
            EXPECT_EQ(c.names[i].mid(spans[i].from, spans[i].to - spans[i].from), c.telling[i]) << c.names[i].toStdString();
    }
}

// In the window as it opens, one camera's long file names are cut short, yet every line shows the
// clip number that tells it from the others; the whole name is the line's tooltip.
TEST_F(ResultsViewTest, FileNamesCutShortKeepTheClipNumberAndShowWholeInTheirTooltip) {
    std::vector<korvel::SyncGroup> groups;
    QStringList names;
    for (int clip = 1; clip <= 12; ++clip) {
        const QString name = QString::asprintf("A001C%03d_240315_R1AB_PRODUCTION.mov", clip);
        names << name;
        groups.push_back(camera(name.toStdString(), {}, korvel::MatchStatus::mos()));
    }
    // Two interviews, each with its own take of the recorder's day.
    for (const char* name : {"Interview_Wide_Camera_Take_0001.mov", "Interview_Wide_Camera_Take_0002.mov"}) {
        names << QString::fromLatin1(name);
        const std::string take = names.size() == 13 ? "240315_T01_12A-1.wav" : "240315_T02_12A-2.wav";
        groups.push_back(camera(name, {recording(take)}));
    }
    controller().syncGroups.set(groups);
    ResultsTableView* table = view().table();
    ASSERT_TRUE(testing::waitUntil([&] { return table->isVisible() && model().rowCount() == names.size(); }, 5));
    ASSERT_EQ(window_->width(), 1440);

    QStringList shown;
    for (int row = 0; row < names.size(); ++row) {
        const QString text = table->shownVideoName(row);
        EXPECT_NE(text, names[row]) << "the column is too narrow for the whole name";
        EXPECT_LE(QFontMetrics(dk::fontNamed(QStringLiteral("AvenirNext-Medium"), 13)).horizontalAdvance(text),
                  table->columnWidth(results::videoColumn) - table->gap());
        shown << text;
    }
    for (int clip = 1; clip <= 12; ++clip)
        EXPECT_TRUE(shown[clip - 1].contains(QString::asprintf("C%03d", clip))) << shown[clip - 1].toStdString();
    EXPECT_TRUE(shown[12].endsWith(QStringLiteral("1.mov"))) << shown[12].toStdString();
    EXPECT_TRUE(shown[13].endsWith(QStringLiteral("2.mov"))) << shown[13].toStdString();
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), names.size()) << shown.join(", ").toStdString();

    // The two recordings, cut short too, by their take.
    const QString firstTake = table->shownAudioName(12), secondTake = table->shownAudioName(13);
    EXPECT_NE(firstTake, QStringLiteral("240315_T01_12A-1.wav"));
    EXPECT_TRUE(firstTake.contains(QStringLiteral("1_12A-1")) || firstTake.contains(QStringLiteral("T01"))) << firstTake.toStdString();
    EXPECT_TRUE(secondTake.contains(QStringLiteral("2_12A-2")) || secondTake.contains(QStringLiteral("T02"))) << secondTake.toStdString();
    EXPECT_NE(firstTake, secondTake);

    // Rested on, a line's name tells itself whole.
    const QPoint onName(table->columnViewportPosition(results::videoColumn) + 30, table->rowViewportPosition(4) + 18);
    EXPECT_EQ(testing::tooltipAt(table->viewport(), onName), names[4]);
}

// In the window as it opens, the chips of clips named in FCP after their long camera file names
// are cut short yet each keeps the clip number, both when the camera's clips are all silent and
// when a lone silent clip stands among takes named by their scene; resting the pointer on a chip
// reads its name whole.
TEST_F(ResultsViewTest, FcpNamesCutShortKeepTheClipNumberAndShowWholeInTheirTooltip) {
    const auto file = [](int clip) { return QString::asprintf("A001C%03d_240315_R1AB", clip); };
    const auto take = [](int clip) {
        korvel::MediaAsset audio = recording(QString::asprintf("240315_T%02d.wav", clip).toStdString());
        audio.ixmlData = korvel::IXMLData{};
        audio.ixmlData->scene = "12A";
        audio.ixmlData->take = std::to_string(clip);
        return audio;
    };
    const struct {
        int clips;
        int takes;  // the first clips are takes of scene 12A, the rest silent
    } days[] = {{12, 0}, {4, 3}};
    for (const auto& day : days) {
        std::vector<korvel::SyncGroup> groups;
        for (int clip = 1; clip <= day.clips; ++clip) {
            const std::string name = (file(clip) + QStringLiteral(".mov")).toStdString();
            groups.push_back(clip <= day.takes ? camera(name, {take(clip)}) : camera(name, {}, korvel::MatchStatus::mos()));
        }
        controller().syncGroups.set(groups);
        ResultsTableView* table = view().table();
        ASSERT_TRUE(testing::waitUntil([&] { return table->isVisible() && model().rowCount() == day.clips; }, 5));
        ASSERT_EQ(window_->width(), 1440);

        QStringList shown;
        for (int row = 0; row < day.clips; ++row) {
            const int clip = row + 1;
            const QString name = model().data(model().index(row, results::fcpNameColumn), Qt::DisplayRole).toString();
            const QString text = table->shownFcpName(row);
            if (clip <= day.takes) {
                EXPECT_EQ(text, QStringLiteral("12A-%1").arg(clip));
            } else {
                ASSERT_EQ(name, file(clip));
                EXPECT_NE(text, name) << "the chip is too narrow for the whole name";
                EXPECT_TRUE(text.startsWith(QString::asprintf("A001C%03d", clip))) << text.toStdString();
            }
            EXPECT_LE(QFontMetrics(row_chips::monoFont(12)).horizontalAdvance(text),
                      table->columnWidth(results::fcpNameColumn) - table->gap());
            shown << text;

            const QPoint onChip(table->columnViewportPosition(results::fcpNameColumn) + 30,
                                table->rowViewportPosition(row) + 18);
            QTextDocument tip;
            tip.setHtml(testing::tooltipAt(table->viewport(), onChip));
            EXPECT_TRUE(tip.toPlainText().startsWith(name)) << tip.toPlainText().toStdString();
        }
        EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), day.clips) << shown.join(", ").toStdString();
    }
}

// On the sample day two takes are each rolled by two cameras: in the window as it opens, their
// multicam chips are cut short yet read apart, and resting the pointer on one reads its name whole
// before what a click does.
TEST_F(ResultsViewTest, MulticamChipsCutShortReadApartAndShowWholeInTheirTooltip) {
    scanSampleDay();
    ResultsTableView* table = view().table();
    ASSERT_TRUE(testing::waitUntil([&] { return table->isVisible(); }, 5));
    ASSERT_EQ(window_->width(), 1440);
    QStringList shown;
    for (int row = 0; row < model().rowCount(); ++row) {
        if (model().line(row).kind != results::LineKind::bundleCentre) continue;
        const QString whole = model().data(model().index(row, results::fcpNameColumn), Qt::DisplayRole).toString();
        ASSERT_TRUE(whole.endsWith(QStringLiteral(" multicam"))) << whole.toStdString();
        const QString name = whole.chopped(9);
        const QString text = table->shownFcpName(row);
        EXPECT_NE(text, name) << "the chip is too narrow for the whole name";
        shown << text;

        const QPoint onChip(table->columnViewportPosition(results::fcpNameColumn) + 30,
                            table->rowViewportPosition(row) + 18);
        QTextDocument tip;
        tip.setHtml(testing::tooltipAt(table->viewport(), onChip));
        EXPECT_TRUE(tip.toPlainText().startsWith(whole)) << tip.toPlainText().toStdString();
        EXPECT_TRUE(tip.toPlainText().contains(QStringLiteral("Open multicam view"))) << tip.toPlainText().toStdString();
    }
    ASSERT_EQ(shown.size(), 2);
    EXPECT_NE(shown[0], shown[1]);
}

// A clip no recording met because the recorder counted its timecode at 24 against the camera's
// 23.976 says so in its issue, naming the recording and both rates as the export does; a clip
// with no recording near its timecode keeps the plain explanation.
TEST_F(ResultsViewTest, AnIssueFromATimecodeRateMismatchNamesTheRecordingAndBothRates) {
    const auto clip = [](const std::string& name, const char* start) {
        korvel::SyncGroup group = camera(name, {}, korvel::MatchStatus::unmatched());
        group.video.frameRate = 24000.0 / 1001;
        group.video.startTimecode = korvel::StartTimecode(start, korvel::TimecodeRate::fps23_976);
        group.video.durationSeconds = 5;
        return group;
    };
    korvel::MediaAsset take = recording("T02.WAV");
    take.sampleRate = 48000;
    take.channelCount = 2;
    take.durationSeconds = 10;
    take.startTimecode = korvel::StartTimecode("10:59:58:00", korvel::TimecodeRate::fps24);
    controller().wildTracks.set({korvel::WildTrack(take)});
    controller().syncGroups.set({clip("B001C001.mov", "11:00:00:00"), clip("B001C002.mov", "15:00:00:00")});
    ResultsTableView* table = view().table();
    ASSERT_TRUE(testing::waitUntil([&] { return table->isVisible() && model().rowCount() == 2; }, 5));
    const auto tipAt = [&](int row) {
        QTextDocument tip;
        tip.setHtml(testing::tooltipAt(table->viewport(), QPoint(table->columnViewportPosition(results::issuesColumn) + 20,
                                                                 table->rowViewportPosition(row) + 18)));
        return tip.toPlainText();
    };
    const QString mismatch = tipAt(0);
    EXPECT_TRUE(mismatch.contains(QStringLiteral("T02.WAV carries its timecode, but counted at 24 fps against the "
                                                 "camera's 23.976 fps: set both to one rate, or attach the recording by hand")))
        << mismatch.toStdString();
    EXPECT_TRUE(mismatch.contains(QStringLiteral("Open detail view to resolve this issue"))) << mismatch.toStdString();
    const QString elsewhere = tipAt(1);
    EXPECT_TRUE(elsewhere.contains(QStringLiteral("no TC overlap"))) << elsewhere.toStdString();
    EXPECT_FALSE(elsewhere.contains(QStringLiteral("T02.WAV"))) << elsewhere.toStdString();
}

// An issue's explanation is more than two lines of its cell in the window as it opens: resting the
// pointer on it shows it whole, with what a click on it does.
TEST_F(ResultsViewTest, AnIssueCutShortInItsCellReadsWholeInItsTooltip) {
    controller().syncGroups.set({camera("A001C001.mov", {}, korvel::MatchStatus::unmatched()),
                                 camera("A001C002.mov", {recording("T1.wav"), recording("T2.wav")},
                                        korvel::MatchStatus::ambiguous(2))});
    ResultsTableView* table = view().table();
    ASSERT_TRUE(testing::waitUntil([&] { return table->isVisible() && model().rowCount() == 2; }, 5));
    for (int row = 0; row < 2; ++row) {
        const QString explanation = QString::fromStdString(*korvel::MatchResults::issueExplanation((*controller().syncGroups)[static_cast<std::size_t>(row)]));
        const QPoint onIssue(table->columnViewportPosition(results::issuesColumn) + 20, table->rowViewportPosition(row) + 18);
        QTextDocument tip;
        tip.setHtml(testing::tooltipAt(table->viewport(), onIssue));
        const QString read = tip.toPlainText();
        EXPECT_TRUE(read.contains(explanation)) << read.toStdString();
        EXPECT_TRUE(read.contains(QStringLiteral("Open detail view to resolve this issue"))) << read.toStdString();
    }
}

TEST_F(ResultsViewTest, ANarrowTableScrollsSidewaysOnlyBelowItsNarrowestAndAWideOneWidensTheIssues) {
    controller().syncGroups.set({camera("A.mov", {}, korvel::MatchStatus::unmatched())});
    ResultsTableView& table = *view().table();
    QHeaderView& header = *table.horizontalHeader();
    EXPECT_EQ(header.model()->headerData(results::fcpNameColumn, Qt::Horizontal).toString(), QStringLiteral("FCP Name"));
    const auto gridSum = [&](int last) {
        int sum = 0;
        for (int c = 0; c < last; ++c) sum += header.sectionSize(c);
        return sum;
    };

    // Squeezed below its narrowest, the table scrolls by the rest.
    table.setFixedWidth(results::narrowestWidth() - 150);
    ASSERT_TRUE(testing::waitUntil([&] { return table.viewport()->width() < results::narrowestWidth() - 100; }, 5));
    EXPECT_TRUE(testing::waitUntil([&] {
        return table.horizontalScrollBar()->maximum() == results::narrowestWidth() - table.viewport()->width();
    }, 5)) << table.horizontalScrollBar()->maximum();
    // Between its narrowest and the full grid it fits: the names gave way.
    table.setFixedWidth(results::narrowestWidth() + 100);
    ASSERT_TRUE(testing::waitUntil([&] { return table.viewport()->width() > results::narrowestWidth(); }, 5));
    EXPECT_EQ(table.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(gridSum(results::columnCount), table.viewport()->width());
    EXPECT_LT(header.sectionSize(results::videoColumn), results::sectionWidth(results::videoColumn));
    EXPECT_LT(table.gap(), results::gap);

    // Wider than the grid, every column has its width and the issues column takes what is left.
    table.setMinimumWidth(0);
    table.setMaximumWidth(QWIDGETSIZE_MAX);
    window_->resize(window_->width() + 600, window_->height());
    const int full = results::gridWidth + results::minimumContentWidth(results::issuesColumn);
    ASSERT_TRUE(testing::waitUntil([&] { return table.viewport()->width() > full; }, 5));
    EXPECT_EQ(table.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(gridSum(results::issuesColumn) + results::gap, results::gridWidth);
    EXPECT_EQ(header.sectionSize(results::issuesColumn), table.viewport()->width() - gridSum(results::issuesColumn));
}

// At the default window size the whole results page is seen, with a long list, long names and
// an issue: nothing scrolls sideways, every toolbar control is where a click reaches it, and
// every column's title stands whole inside the window at its place.
TEST_F(ResultsViewTest, TheDefaultWindowShowsTheWholePageWithoutScrollingSideways) {
    ASSERT_EQ(window_->size(), MainWindow::defaultSize);
    std::vector<korvel::SyncGroup> groups;
    for (int i = 0; i < 40; ++i)
        groups.push_back(camera("A00" + std::to_string(i) + "C001_240315_LONG_CAMERA_CARD_NAME.mov",
                                {recording("240315_T" + std::to_string(i) + "_SCENE_TAKE_RECORDER_NAME.wav")},
                                i % 5 ? korvel::MatchStatus::matched() : korvel::MatchStatus::unmatched()));
    controller().syncGroups.set(groups);
    ResultsTableView& table = *view().table();
    ASSERT_TRUE(testing::waitUntil([&] { return table.verticalScrollBar()->isVisible(); }, 5));
    QApplication::processEvents();

    for (QScrollBar* bar : view().findChildren<QScrollBar*>())
        if (bar->orientation() == Qt::Horizontal) {
            EXPECT_FALSE(bar->isVisible()) << testing::accessibleName(bar->parentWidget()).toStdString();
        }
    for (const char* name : {"Filter", "Batch rename clips", "Export FCPXML", "Open Global Settings",
                             "Sync metadata from LockitNetwork", "Clear Lockit metadata from all clips",
                             "Import ALE or CSV file", "Clear ALE metadata from all clips", "Run Smart Audio analysis",
                             "Reset all clips to auto sync", "Re-sync all clips"}) {
        QWidget* control = view().control(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_TRUE(testing::reachable(control)) << name;
        const QRect inWindow(control->mapTo(window_.get(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(window_->rect().contains(inWindow)) << name;
    }

    QHeaderView& header = *table.horizontalHeader();
    const QRect seen(table.viewport()->mapTo(window_.get(), QPoint(0, 0)), table.viewport()->size());
    EXPECT_LE(seen.right(), window_->rect().right());
    for (int c = 0; c < results::columnCount; ++c) {
        const QString title = header.model()->headerData(c, Qt::Horizontal).toString().toUpper();
        if (title.isEmpty()) continue;
        SCOPED_TRACE(title.toStdString());
        const int left = header.sectionViewportPosition(c);
        const int width = header.sectionSize(c) - table.gap();
        // The title fits its column, and the column lies inside the table's visible width.
        EXPECT_GE(width, QFontMetrics(dk::fontNamed(QStringLiteral("AvenirNext-DemiBold"), 12)).horizontalAdvance(title));
        EXPECT_GE(left, 0);
        EXPECT_LE(left + header.sectionSize(c), table.viewport()->width());
        const QPoint place(left + width / 2, header.height() / 2);
        EXPECT_TRUE(testing::reachable(header.viewport(), place));
        EXPECT_TRUE(window_->rect().contains(header.viewport()->mapTo(window_.get(), place)));
    }
}

TEST_F(ResultsViewTest, ConfirmationsCountTheirClipsAndEachIsOneUndoStep) {
    std::vector<korvel::SyncGroup> groups = {camera("A.mov", {recording("T1.wav")}), camera("B.mov", {recording("T2.wav")})};
    groups[0].lockitMetadata = std::map<std::string, std::string>{{"scene", "12A"}};
    groups[0].isLocked = true;
    groups[1].isApproved = true;
    groups[1].manualAudioOffsetSeconds = 0.5;
    controller().syncGroups.set(groups);
    const auto before = korvel::SyncGroup::listToJson(*controller().syncGroups);

    click(QStringLiteral("Clear Lockit metadata from all clips"));
    EXPECT_EQ(alertText(), QStringLiteral("Clear Lockit metadata from all clips?|This removes the synced LockitNetwork "
                                          "metadata from 1 clip. Sync, audio matches, and FCP clip names are "
                                          "unaffected.\n\nUse Cmd+Z to undo."));
    ASSERT_TRUE(answer(QStringLiteral("Cancel")));
    EXPECT_EQ(controller().lockitMetadataClipCount(), 1u);
    controller().syncGroups.modify(
        [](std::vector<korvel::SyncGroup>& all) { all[1].lockitMetadata = std::map<std::string, std::string>{{"take", "2"}}; });
    click(QStringLiteral("Clear Lockit metadata from all clips"));
    EXPECT_TRUE(alertText().contains(QStringLiteral("from 2 clips.")));
    ASSERT_TRUE(answer(QStringLiteral("Clear Metadata")));
    EXPECT_EQ(controller().lockitMetadataClipCount(), 0u);
    controller().undo();
    EXPECT_EQ(controller().lockitMetadataClipCount(), 2u);

    // Resetting every clip asks first, and one undo brings every hand-made decision back.
    const auto withLockit = korvel::SyncGroup::listToJson(*controller().syncGroups);
    click(QStringLiteral("Reset all clips to auto sync"));
    EXPECT_EQ(alertText(), QStringLiteral("Reset all clips?|This reverts 2 clips to automatic sync: routing override, "
                                          "manual offset, sync anchors, lock and approval. Auto TC offsets "
                                          "stay.\n\nUse Cmd+Z to undo."));
    ASSERT_TRUE(answer(QStringLiteral("Cancel")));
    EXPECT_EQ(korvel::SyncGroup::listToJson(*controller().syncGroups), withLockit);
    click(QStringLiteral("Reset all clips to auto sync"));
    ASSERT_TRUE(answer(QStringLiteral("Reset All Clips")));
    EXPECT_FALSE((*controller().syncGroups)[0].isLocked);
    EXPECT_FALSE((*controller().syncGroups)[1].isApproved);
    EXPECT_EQ(controller().undoManager.undoActionName(), "Reset All Clips");
    controller().undo();
    EXPECT_EQ(korvel::SyncGroup::listToJson(*controller().syncGroups), withLockit);
    (void)before;
}

TEST_F(ResultsViewTest, SmartAudioAsksBeforeReplacingHandSetChannelsAndKeepsThemWhenAsked) {
    scanSampleDay();
    ASSERT_TRUE(testing::waitUntil([&] { return !*controller().smartAudio.isAnalyzing; }, 120));
    const korvel::Uuid first = (*controller().syncGroups)[0].id;
    controller().syncGroups.modify([](std::vector<korvel::SyncGroup>& all) {
        all[0].tracksManuallyEdited = true;
        all[0].manualActiveTracks = std::set<int64_t>{3};
    });
    click(QStringLiteral("Run Smart Audio analysis"));
    EXPECT_EQ(alertText(), QStringLiteral("Overwrite manual channel selections?|1 clip have channels you set by hand. "
                                          "Re-analysing can replace those with the algorithm's choice."));
    ASSERT_TRUE(answer(QStringLiteral("Keep my selections")));
    // The run goes ahead, and the channels chosen by hand stay.
    ASSERT_TRUE(testing::waitUntil([&] { return !*controller().smartAudio.isAnalyzing && !controller().smartAudio.results->empty(); }, 120));
    const korvel::SyncGroup& kept = (*controller().syncGroups)[0];
    EXPECT_EQ(kept.id, first);
    EXPECT_EQ(kept.manualActiveTracks, (std::set<int64_t>{3}));
    EXPECT_TRUE(kept.hasManualTrackEdits());
    EXPECT_TRUE(view().control(QStringLiteral("Run Smart Audio analysis"))->isEnabled());
    // The toolbar counts the clips analysed: every clip the command line's scan gives a
    // recording.
    int exitCode = -1;
    const nlohmann::json scan = nlohmann::json::parse(testing::cliScanSampleDay(&exitCode).toStdString());
    ASSERT_EQ(exitCode, 0);
    long long withSound = 0;
    for (const nlohmann::json& group : scan.at("groups")) withSound += !group.at("audioMatches").empty();
    ASSERT_GT(withSound, 0);
    const QString analysed = QStringLiteral("%1 analyzed").arg(withSound);
    EXPECT_TRUE(testing::waitUntil([&] { return testing::findShown(&view(), analysed) != nullptr; }, 5)) << analysed.toStdString();
}

// The offspeed chip names the whole frames the camera shot: a clip shot at 119.88 fps reads and
// is drawn exactly as one shot at 119 fps, not as one at 120.
TEST_F(ResultsViewTest, TheOffspeedChipShowsTheWholeFramesTheCameraShot) {
    struct Case {
        double sensor;
        const char* shown;
    };
    const Case cases[] = {{119.0, "119fps"}, {119.88, "119fps"}, {120.0, "120fps"}, {59.94, "59fps"}};
    std::map<double, QImage> drawn;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sensor);
        korvel::SyncGroup group = camera("A001C050.mov", {recording("T050.WAV")});
        group.video.sensorFrameRate = c.sensor;
        group.video.projectFrameRate = 24000.0 / 1001.0;
        controller().syncGroups.set({group});
        ResultsTableView* table = view().table();
        ASSERT_TRUE(testing::waitUntil([&] { return table->isVisible() && model().rowCount() == 1; }, 10));
        const QModelIndex cell = model().index(0, results::fpsColumn);
        EXPECT_EQ(drawnIn(table, cell), QString::fromLatin1(c.shown));
        table->scrollTo(cell);
        QApplication::processEvents();
        const QRect rect = table->visualRect(cell);
        ASSERT_FALSE(rect.isEmpty());
        drawn[c.sensor] = testing::shownImage(table->viewport(), rect);
    }
    EXPECT_TRUE(drawn[119.88] == drawn[119.0]);
    EXPECT_FALSE(drawn[120.0] == drawn[119.0]);
    EXPECT_FALSE(drawn[59.94] == drawn[119.0]);
}

TEST_F(ResultsViewTest, PresetChipShowsTheFoldersPresetInItsColour) {
    korvel::SessionManager& store = services_->sessionManager();
    store.newSession(controller());
    ASSERT_TRUE(testing::waitUntil([&] { return view().presetSwitcher() != nullptr; }, 5));
    PresetQuickSwitcher& chip = *view().presetSwitcher();
    const auto showMenu = [&] { emit chip.menu()->aboutToShow(); };
    const auto menuTexts = [&] {
        QStringList texts;
        for (QAction* action : chip.menu()->actions())
            texts << (action->isSeparator() ? QStringLiteral("—") : (action->isChecked() ? QStringLiteral("✓") : QString()) + action->text());
        return texts;
    };

    showMenu();
    EXPECT_EQ(chip.label(), QStringLiteral("No Presets"));
    EXPECT_EQ(chip.color(), dk::withOpacity(dk::color::textTertiary(), 0.5));
    EXPECT_EQ(menuTexts(), (QStringList{QStringLiteral("No presets saved yet \u2014 create one in Settings."),
                                        QStringLiteral("—"), QStringLiteral("Manage Presets\u2026")}));

    korvel::PresetManager presets;
    presets.save("Doc", controller().defaults());
    presets.save("Feature", controller().defaults());
    ASSERT_TRUE(store.createFolder("Day 1"));
    store.setFolder(**store.currentSessionId, "Day 1");
    store.captureActiveSettingsSnapshot();
    showMenu();
    EXPECT_EQ(chip.label(), QStringLiteral("Custom"));
    EXPECT_EQ(chip.color(), dk::color::accent());

    chip.apply("Doc");
    EXPECT_EQ(chip.label(), QStringLiteral("Doc"));
    EXPECT_EQ(chip.color(), dk::color::accent());
    EXPECT_EQ(store.folderInfo("Day 1")->activePresetName, "Doc");
    EXPECT_EQ(menuTexts(), (QStringList{QStringLiteral("✓Doc"), QStringLiteral("Feature"), QStringLiteral("—"),
                                        QStringLiteral("Clear for this project"), QStringLiteral("—"),
                                        QStringLiteral("Manage Presets\u2026")}));

    presets.remove("Doc");
    showMenu();
    EXPECT_EQ(chip.label(), QStringLiteral("Doc \u26A0\uFE0E"));
    EXPECT_EQ(chip.color(), dk::DS::statusWarning());
    EXPECT_TRUE(chip.tooltipText().startsWith(QStringLiteral("\u201CDoc\u201D was deleted")));

    {
        std::ofstream broken(korvel::PresetManager::presetFile("Broken"));
        broken << "not a preset";
    }
    chip.apply("Broken");
    EXPECT_EQ(chip.color(), dk::DS::statusWarning());
    EXPECT_TRUE(chip.tooltipText().startsWith(QStringLiteral("Could not load preset: "))) << chip.tooltipText().toStdString();
    EXPECT_EQ(store.folderInfo("Day 1")->activePresetName, "Doc");
    chip.apply("Feature");
    EXPECT_EQ(chip.label(), QStringLiteral("Feature"));
    EXPECT_EQ(chip.color(), dk::color::accent());

    chip.clearForProject();
    EXPECT_EQ(chip.label(), QStringLiteral("Custom"));
}

// A metadata file chosen where a person chooses it: the toolbar's button, the file typed into
// the dialog. The alert tells how many clips it reached, the button then names the file, the
// clips carry its scene and take, and the clear button, enabled now, asks before it takes the
// metadata away again.
TEST_F(ResultsViewTest, AMetadataFileChosenFromTheToolbarReachesItsClipsAndIsClearedAfterAsking) {
    controller().syncGroups.set({camera("A001.mov", {recording("T1.wav")}), camera("A002.mov", {recording("T2.wav")})});
    ASSERT_TRUE(testing::waitUntil([&] { return view().table()->isVisible() && model().rowCount() == 2; }, 5));
    const fs::path file = folders_.root() / "day.csv";
    std::ofstream(file) << "Name,Scene,Take\nA001.mov,12A,3\nA002.mov,12A,4\n";
    QWidget* choose = view().control(QStringLiteral("Import ALE or CSV file"));
    QWidget* clear = view().control(QStringLiteral("Clear ALE metadata from all clips"));
    ASSERT_NE(choose, nullptr);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(testing::shownText(choose), QStringLiteral("Import ALE / CSV"));
    EXPECT_FALSE(clear->isEnabled());
    // The clips whose line carries the metadata badge.
    const auto badged = [&] {
        int count = 0;
        for (int row = 0; row < model().rowCount(); ++row)
            count += model().index(row, results::aleColumn).data(Qt::AccessibleTextRole).toString() ==
                     QStringLiteral("ALE metadata applied");
        return count;
    };
    EXPECT_EQ(badged(), 0);

    ASSERT_TRUE(testing::answerFileDialog([&] { click(QStringLiteral("Import ALE or CSV file")); },
                                          [&](QFileDialog& dialog) {
                                              testing::typeIntoFileDialog(dialog, QString::fromStdString(file.string()));
                                          }));
    ASSERT_TRUE(testing::waitUntil([&] { return view().openAlert() != nullptr; }, 5));
    EXPECT_EQ(alertText(), QStringLiteral("ALE / CSV Import|ALE geladen: 2 von 2 Clips zugeordnet"));
    ASSERT_TRUE(answer(QStringLiteral("OK")));
    EXPECT_EQ(testing::shownText(choose), QStringLiteral("day.csv"));
    EXPECT_EQ(badged(), 2);
    ASSERT_TRUE(clear->isEnabled());

    click(QStringLiteral("Clear ALE metadata from all clips"));
    EXPECT_TRUE(alertText().startsWith(QStringLiteral("Clear ALE metadata from all clips?|"))) << alertText().toStdString();
    EXPECT_TRUE(alertText().contains(QStringLiteral("from 2 clips."))) << alertText().toStdString();
    ASSERT_TRUE(answer(QStringLiteral("Cancel")));
    EXPECT_TRUE(clear->isEnabled());
    EXPECT_EQ(badged(), 2);
    click(QStringLiteral("Clear ALE metadata from all clips"));
    ASSERT_TRUE(answer(QStringLiteral("Clear Metadata")));
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_EQ(badged(), 0);
}

// Export is offered only while a clip has its sound; Re-sync all asks first, and then gives
// clips that lost their sound their recordings back in one undo step.
TEST_F(ResultsViewTest, ResyncAllAsksThenMatchesEveryClipAgainAsOneUndoStep) {
    scanSampleDay();
    const std::size_t matched = controller().matchedCount();
    ASSERT_GT(matched, 0u);
    QWidget* exportButton = view().control(QStringLiteral("Export FCPXML"));
    ASSERT_NE(exportButton, nullptr);
    EXPECT_TRUE(exportButton->isEnabled());
    const std::vector<korvel::SyncGroup> scanned = *controller().syncGroups;
    controller().syncGroups.modify([](std::vector<korvel::SyncGroup>& all) {
        for (korvel::SyncGroup& group : all) {
            group.audioMatches.clear();
            group.matchStatus = korvel::MatchStatus::unmatched();
        }
    });
    ASSERT_TRUE(testing::waitUntil([&] { return view().filterLabel(FilterMode::matched) == QStringLiteral("Matched (0)"); }, 5));
    EXPECT_FALSE(exportButton->isEnabled());
    // One clip keeps its sound: the others are for the re-sync to find again.
    controller().syncGroups.modify([&](std::vector<korvel::SyncGroup>& all) { all[0] = scanned[0]; });
    controller().clearUndoHistory();
    ASSERT_TRUE(testing::waitUntil([&] { return controller().matchedCount() == 1; }, 5));
    EXPECT_TRUE(exportButton->isEnabled());

    click(QStringLiteral("Re-sync all clips"));
    EXPECT_TRUE(alertText().startsWith(QStringLiteral("Re-sync all clips?|"))) << alertText().toStdString();
    ASSERT_TRUE(answer(QStringLiteral("Cancel")));
    EXPECT_EQ(controller().matchedCount(), 1u);
    click(QStringLiteral("Re-sync all clips"));
    ASSERT_TRUE(answer(QStringLiteral("Re-sync all")));
    ASSERT_TRUE(testing::waitUntil([&] { return controller().matchedCount() == matched; }, 60));
    EXPECT_EQ(view().filterLabel(FilterMode::matched), QStringLiteral("Matched (%1)").arg(matched));
    EXPECT_TRUE(exportButton->isEnabled());
    EXPECT_EQ(controller().undoManager.undoCount(), 1u);
}

// The chip's menu, opened with a click on the chip: a preset picked there becomes the folder's
// and the chip names it; "Clear for this project" lets it go; "Manage Presets…" and the gear
// beside the chip each bring the settings.
TEST_F(ResultsViewTest, ThePresetChipsMenuPicksAndClearsAPresetAndItAndTheGearOpenTheSettings) {
    korvel::SessionManager& store = services_->sessionManager();
    store.newSession(controller());
    ASSERT_TRUE(store.createFolder("Day 1"));
    store.setFolder(**store.currentSessionId, "Day 1");
    store.captureActiveSettingsSnapshot();
    korvel::PresetManager presets;
    presets.save("Doc", controller().defaults());
    presets.save("Feature", controller().defaults());
    controller().syncGroups.set({camera("A001.mov", {recording("T1.wav")})});
    ContentView& content = *window_->contentView();
    ASSERT_TRUE(testing::waitUntil([&] { return view().presetSwitcher() && view().presetSwitcher()->isVisible(); }, 5));
    QWidget* chip = testing::findShown(window_.get(), QStringLiteral("Choose the Settings preset for this project"));
    ASSERT_NE(chip, nullptr);
    const auto choose = [&](const QString& item) { return testing::chooseFromMenuButton(chip, item); };
    EXPECT_EQ(testing::shownText(chip), QStringLiteral("Custom"));

    ASSERT_TRUE(choose(QStringLiteral("Feature")));
    EXPECT_EQ(testing::shownText(chip), QStringLiteral("Feature"));
    EXPECT_EQ(store.folderInfo("Day 1")->activePresetName, "Feature");
    ASSERT_TRUE(choose(QStringLiteral("Clear for this project")));
    EXPECT_EQ(testing::shownText(chip), QStringLiteral("Custom"));
    EXPECT_FALSE(store.folderInfo("Day 1")->activePresetName.has_value());

    ASSERT_TRUE(choose(QStringLiteral("Manage Presets\u2026")));
    EXPECT_TRUE(testing::waitUntil([&] { return content.router()->currentPage() == Page::settings; }, 5));
    content.selectTab(SidebarTab::results);
    ASSERT_TRUE(testing::waitUntil([&] { return content.router()->currentPage() == Page::resultsList; }, 5));
    QWidget* gear = testing::findShown(window_.get(), QStringLiteral("Open Global Settings"));
    ASSERT_NE(gear, nullptr);
    ASSERT_TRUE(testing::click(gear));
    EXPECT_TRUE(testing::waitUntil([&] { return content.router()->currentPage() == Page::settings; }, 5));
}

}  // namespace results_view_testing
}  // namespace korvel::app
