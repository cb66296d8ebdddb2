// A camera whose clock was set to another day than the recorder's, on the sample day: its
// timecode lies inside take 12A-1's recording, but the scan leaves it unmatched for the dates.
// The results page's Issues cell says so with the recording and both dates, in the words the
// command line's scan and export use for it, not that no recording's timecode overlaps it.
#include <QLabel>
#include <QTemporaryDir>
#include <QTextDocument>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "core/tests/support/fixture_ffmpeg.h"
#include "core/controllers/import_controller.h"
#include "results/results_table.h"
#include "results/results_view.h"
#include "shell/content_view.h"
#include "shell/detail_routing.h"
#include "support/app_fixture.h"
#include "support/user_input.h"

namespace fs = std::filesystem;

namespace korvel::app::unmatched_for_its_date_testing {

constexpr const char* kCamera = "D001C001.mov";

// The sample day with a camera whose file name carries no date and whose clock says 1 March,
// rolling at 10:00:12:00 inside take 12A-1 (recorded on 15 March); false when a tool failed.
bool makeShootWithACameraOnAnotherDay(const fs::path& folder) {
    fs::copy(testing::sampleShoot(), folder, fs::copy_options::recursive);
    const std::string command = korvel::testing::fixtureFfmpeg(
        "-f lavfi -i testsrc2=size=160x90:rate=24000/1001 -t 3 -timecode 10:00:12:00 "
        "-c:v mpeg4 -metadata creation_time=2024-03-01T10:00:00Z '" +
        (folder / "camera" / kCamera).string() + "'");
    return std::system(command.c_str()) == 0;
}

class UnmatchedForItsDateTest : public testing::MainWindowFixture {
  protected:
    korvel::ImportController& controller() { return services_->controller(); }
    MatchResultsView& results() { return *window_->contentView()->router()->resultsList()->view(); }
};

TEST_F(UnmatchedForItsDateTest, TheIssueSaysTheDatesDifferAsTheCommandLineDoes) {
    QTemporaryDir temporary;
    const fs::path shoot = fs::path(temporary.path().toStdString()) / "day";
    ASSERT_TRUE(makeShootWithACameraOnAnotherDay(shoot));
    const QString camera = QString::fromStdString((shoot / "camera").string());
    const QString sound = QString::fromStdString((shoot / "sound").string());

    // What the command line's scan says of the camera, on its standard error.
    QString scanned;
    ASSERT_EQ(testing::runCli({QStringLiteral("scan"), QStringLiteral("--video"), camera, QStringLiteral("--audio"), sound},
                              &scanned),
              0);
    const QString prefix = QStringLiteral("%1: no recording matched: ").arg(QString::fromStdString((shoot / "camera" / kCamera).string()));
    QString note;
    for (const QString& line : scanned.split(QLatin1Char('\n')))
        if (const qsizetype at = line.indexOf(prefix); at >= 0) note = line.mid(at + prefix.size());
    ASSERT_FALSE(note.isEmpty()) << scanned.toStdString();
    // It names the recording that covers the clip's timecode and both days, as the files hold them.
    EXPECT_TRUE(note.startsWith(QStringLiteral("240315_T01_12A-1.wav covers its timecode, but the dates differ"))) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("2024-03-01")) && note.contains(QStringLiteral("2024-03-15"))) << note.toStdString();
    EXPECT_FALSE(note.contains(QStringLiteral("no recording's timecode overlaps it"))) << note.toStdString();

    // The command line's export skips it with the same reason.
    QString exported;
    ASSERT_EQ(testing::runCli({QStringLiteral("export"), QStringLiteral("--video"), camera, QStringLiteral("--audio"), sound,
                               QStringLiteral("--out"), QString::fromStdString((shoot / "day.fcpxml").string())},
                              &exported),
              0)
        << exported.toStdString();
    EXPECT_TRUE(exported.contains(QStringLiteral("Skipped (not matched): %1 \u2014 no recording matched: %2").arg(QLatin1String(kCamera), note)))
        << exported.toStdString();

    // The window's scan of the same folders: the clip is among the issues, and its Issues cell,
    // read whole where the pointer rests, says the same.
    controller().videoFolderURL.set(shoot / "camera");
    controller().audioFolderURL.set(shoot / "sound");
    bool done = false;
    controller().startScan([&] { done = true; });
    ASSERT_TRUE(testing::waitUntil([&] { return done; }));
    ASSERT_TRUE(testing::waitUntil([&] { return results().isVisible(); }, 10));
    QWidget* segment = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] {
        for (QWidget* shown : results().findChildren<QWidget*>())
            if (shown->isVisible() && testing::shownText(shown).startsWith(QStringLiteral("Issues ("))) segment = shown;
        return segment != nullptr;
    }, 5));
    ASSERT_TRUE(testing::click(segment));
    ResultsTableView& table = *results().table();
    ResultsTableModel& model = *results().model();
    int row = -1;
    for (int r = 0; r < model.rowCount() && row < 0; ++r) {
        if (model.index(r, 0).data(results::GroupIdRole).toString().isEmpty()) continue;
        const QModelIndex name = model.index(r, results::videoColumn);
        table.scrollTo(name);
        if (testing::tooltipAt(table.viewport(), table.visualRect(name).center()) == QLatin1String(kCamera)) row = r;
    }
    ASSERT_GE(row, 0) << "the camera is not listed among the issues";
    const QModelIndex issue = model.index(row, results::issuesColumn);
    table.scrollTo(issue);
    QTextDocument tip;
    tip.setHtml(testing::tooltipAt(table.viewport(), QPoint(table.columnViewportPosition(results::issuesColumn) + 20,
                                                            table.visualRect(issue).center().y())));
    const QString read = tip.toPlainText();
    EXPECT_TRUE(read.contains(QStringLiteral("No audio match \u2014 ") + note)) << read.toStdString();
    EXPECT_FALSE(read.contains(QStringLiteral("no TC overlap"))) << read.toStdString();

    // The clip's page says it too: its header reads the list's status with the Issues cell's
    // reason, and the page never calls the clip MOS.
    const QString listed = model.index(row, results::statusColumn).data(Qt::AccessibleTextRole).toString();
    const QString said = model.index(row, results::issuesColumn).data(Qt::DisplayRole).toString();
    const korvel::Uuid id = *korvel::Uuid::parse(model.index(row, 0).data(results::GroupIdRole).toString().toStdString());
    window_->contentView()->select(selection::Group{id});
    QWidget* page = window_->contentView()->router()->pageWidget(Page::groupDetail);
    ASSERT_TRUE(testing::waitUntil([&] { return page->isVisible(); }, 10));
    const auto shownLabel = [&](const QString& name) -> QLabel* {
        for (QLabel* label : page->findChildren<QLabel*>())
            if (label->isVisible() && label->accessibleName() == name) return label;
        return nullptr;
    };
    QLabel* status = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] { return (status = shownLabel(QStringLiteral("Match status"))) != nullptr; }, 10));
    EXPECT_EQ(testing::shownText(status), listed);
    EXPECT_EQ(status->accessibleDescription(), said);  // what its tooltip reads
    QStringList mos;
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->isVisible() && testing::shownText(label).contains(QStringLiteral("This clip is MOS"))) mos << testing::shownText(label);
    EXPECT_TRUE(mos.isEmpty()) << mos.join(QLatin1Char('|')).toStdString();
    QLabel* why = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] { return (why = shownLabel(QStringLiteral("No match note"))) != nullptr; }, 10));
    EXPECT_EQ(testing::shownText(why), said);
}

}  // namespace korvel::app::unmatched_for_its_date_testing
