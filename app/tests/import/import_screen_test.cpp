// The import screen over a real controller: its texts, its folders and button, and a scan of
// the sample shooting day from the dropped folders to the results page.
#include <algorithm>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

#include "support/app_fixture.h"
#include "support/unanswering_folder.h"
#include "support/user_input.h"
#include "shell/content_view.h"
#include "shell/controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "shell/detail_routing.h"
#include "import/drop_zone_view.h"
#include "import/import_view.h"
#include "shell/main_window.h"
#include "results/results_table.h"
#include "results/results_view.h"
#include "import/scan_progress_view.h"

namespace fs = std::filesystem;

namespace korvel::app {
namespace {


QStringList labelTexts(const QWidget& root) {
    QStringList texts;
    for (const QLabel* label : root.findChildren<QLabel*>())
        if (label->isVisibleTo(&root) && !label->text().isEmpty()) texts << label->text();
    return texts;
}


// Drags the folder from a file manager over the zone where it is drawn in the window and drops
// it there; returns whether the zone took the drop.
bool dropFolder(QWidget& zone, const fs::path& folder) {
    return testing::dropFiles(&zone, testing::centreOf(&zone), {QString::fromStdString(folder.string())});
}

class ImportScreenTest : public testing::MainWindowFixture {
  protected:
    ImportView& importView() { return *window_->contentView()->router()->importView(); }
    korvel::ImportController& controller() { return services_->controller(); }
};

// While the folder dialog that a click on `zone` opens is up, runs `answer` with it (once it
// shows); returns whether a dialog came.
bool answerFolderDialog(QWidget* zone, const std::function<void(QFileDialog&)>& answer) {
    return testing::answerFileDialog([zone] { testing::click(zone); }, answer);
}

// A person picks the camera folder in the dialog, then clicks the sound zone: its dialog opens
// beside the camera folder, where the sound folder is, not in whatever folder the application
// was started from.
TEST_F(ImportScreenTest, TheSecondFolderDialogOpensBesideTheFolderChosenFirst) {
    const fs::path day = folders_.root() / "shooting day";
    fs::create_directories(day / "camera");
    fs::create_directories(day / "sound");
    const QString camera = QString::fromStdString((day / "camera").string());
    ASSERT_TRUE(answerFolderDialog(importView().videoZone(), [&](QFileDialog& dialog) {
        testing::typeIntoFileDialog(dialog, camera);
    }));
    ASSERT_EQ(importView().videoZone()->folder(), day / "camera");

    QString openedIn;
    ASSERT_TRUE(answerFolderDialog(importView().audioZone(), [&](QFileDialog& dialog) {
        openedIn = dialog.directory().absolutePath();
        dialog.reject();
    }));
    EXPECT_EQ(openedIn, QString::fromStdString(day.string()));
    EXPECT_FALSE(importView().audioZone()->folder());
}

TEST_F(ImportScreenTest, ShowsTheTextsOfTheImportScreenAndNeedsAFolderToScan) {
    EXPECT_EQ(window_->contentView()->router()->currentPage(), Page::import);
    const QStringList texts = labelTexts(importView());
    for (const char* text : {"KorvelSync", "Dual-System Audio Sync for Final Cut Pro",
                             "Drop one folder containing video AND audio", "or split", "Drop Video Folder",
                             "Drop Audio Folder"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
    ScanButton& button = *importView().scanButton();
    EXPECT_EQ(button.label(), QStringLiteral("Scan & Match"));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Scan and match media files"));
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.fillColor().alphaF(), 0.4f);
    EXPECT_FALSE(importView().countsRow()->isVisibleTo(&importView()));
    EXPECT_FALSE(importView().doneSection()->isVisibleTo(&importView()));

    // One folder of either kind is enough.
    ASSERT_TRUE(dropFolder(*importView().audioZone(), folders_.root()));
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.fillColor().alphaF(), 1.0f);
}

TEST_F(ImportScreenTest, TheCombinedZoneShowsAFolderOnlyWhileBothFoldersAreIt) {
    const fs::path a = folders_.root() / "config";
    const fs::path b = folders_.root() / "data";
    ImportView& view = importView();
    ASSERT_TRUE(dropFolder(*view.combinedZone(), a));
    EXPECT_EQ(*controller().videoFolderURL, a);
    EXPECT_EQ(*controller().audioFolderURL, a);
    EXPECT_EQ(view.videoZone()->folderNameText(), QStringLiteral("config"));
    EXPECT_EQ(view.audioZone()->folderNameText(), QStringLiteral("config"));

    // Another video folder: the combined zone empties, the audio zone keeps its folder.
    ASSERT_TRUE(dropFolder(*view.videoZone(), b));
    EXPECT_FALSE(view.combinedZone()->folder().has_value());
    EXPECT_EQ(view.audioZone()->folder(), a);
    // A folder given to the combined zone replaces both; clearing it clears both.
    ASSERT_TRUE(dropFolder(*view.combinedZone(), b));
    EXPECT_EQ(view.audioZone()->folder(), b);
    EXPECT_TRUE(testing::click(view.combinedZone()->removeButton()));
    EXPECT_FALSE(controller().videoFolderURL->has_value());
    EXPECT_FALSE(controller().audioFolderURL->has_value());
    EXPECT_FALSE(view.videoZone()->folder().has_value());
}

TEST_F(ImportScreenTest, FoldersWithoutMediaEndInTheSummaryOnTheImportPage) {
    ImportView& view = importView();
    ASSERT_TRUE(dropFolder(*view.combinedZone(), folders_.root() / "config"));
    EXPECT_TRUE(testing::click(view.scanButton()));
    ASSERT_TRUE(testing::waitUntil([&] { return *controller().scanState == korvel::ScanState::done; }));
    EXPECT_EQ(window_->contentView()->router()->currentPage(), Page::import);
    const QStringList shown = labelTexts(view);
    for (const char* count : {"0 videos", "0 audios", "0 matched", "0 unmatched"})
        EXPECT_TRUE(shown.contains(QString::fromLatin1(count))) << count << " in " << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.filter(QRegularExpression(QStringLiteral("^Scanned 0 files in 0[.,][0-9]s$"))).size() == 1)
        << shown.join(" | ").toStdString();
}

// Folders none of which can be read (a typo, a card no longer mounted) scan nothing: the screen names
// each folder and why, and no empty session appears.
TEST_F(ImportScreenTest, AFolderThatCannotBeReadIsNamedAndMakesNoSession) {
    ImportView& view = importView();
    const fs::path missing = folders_.root() / "A001_card_not_mounted";
    const fs::path missingSound = folders_.root() / "A001_sound_card_not_mounted";
    controller().videoFolderURL.set(missing);
    controller().audioFolderURL.set(missingSound);
    const std::size_t sessionsBefore = services_->sessionManager().sessions->size();
    auto* error = view.findChild<QLabel*>(QStringLiteral("scanError"));
    ASSERT_NE(error, nullptr);
    ASSERT_TRUE(testing::click(view.scanButton()));
    // The scan reports from its own thread when it ends.
    ASSERT_TRUE(testing::waitUntil([&] { return error->isVisible() && !testing::shownText(error).isEmpty(); }));
    EXPECT_EQ(testing::shownText(error),
              QStringLiteral("Cannot read the camera folder \u201c%1\u201d: No such file or directory\n"
                             "Cannot read the sound folder \u201c%2\u201d: No such file or directory")
                  .arg(QString::fromStdString(missing.string()), QString::fromStdString(missingSound.string())));
    EXPECT_EQ(window_->contentView()->router()->currentPage(), Page::import);
    EXPECT_EQ(services_->sessionManager().sessions->size(), sessionsBefore);
    EXPECT_FALSE(services_->sessionManager().currentSessionId->has_value());

    // One folder holding both is named once.
    controller().audioFolderURL.set(missing);
    ASSERT_TRUE(testing::click(view.scanButton()));
    ASSERT_TRUE(testing::waitUntil([&] { return !testing::shownText(error).contains(QStringLiteral("sound")); }));
    EXPECT_EQ(testing::shownText(error),
              QStringLiteral("Cannot read the folder \u201c%1\u201d: No such file or directory")
                  .arg(QString::fromStdString(missing.string())));

    // A readable folder scans, and the word goes.
    controller().videoFolderURL.set(folders_.root() / "config");
    controller().audioFolderURL.set(folders_.root() / "config");
    ASSERT_TRUE(testing::click(view.scanButton()));
    ASSERT_TRUE(testing::waitUntil([&] { return *controller().scanState == korvel::ScanState::done; }));
    EXPECT_FALSE(error->isVisible());
}

// A camera folder on a network share that stopped answering: the window answers while the scan
// waits for it and, after a while, names the folder it waits for; once the share is gone for
// good the scan ends, naming the folder it passed over, with the sound folder's recordings.
TEST_F(ImportScreenTest, AScanWaitingOnAShareThatStoppedAnsweringLeavesTheWindowAnswering) {
    testing::UnansweringFolder share(folders_.root() / "share");
    if (!share.isAvailable()) GTEST_SKIP() << "no share can be made here: " << share.problem();
    ImportView& view = importView();
    controller().videoFolderURL.set(share.path());
    controller().audioFolderURL.set(testing::sampleShoot() / "sound");
    {
        const testing::UnansweringFolder::Deadline deadline(share, 20);
        ASSERT_TRUE(testing::click(view.scanButton()));
        EXPECT_FALSE(deadline.fired()) << "the window waited for the share";
        EXPECT_TRUE(testing::waitUntil([&] { return view.progressView()->isVisible(); }, 5));
        EXPECT_EQ(view.scanButton()->label(), QStringLiteral("Scanning..."));
        EXPECT_TRUE(view.waitingText().isEmpty()) << "a folder gets its time to answer";
        // Then the screen says what the scan waits for.
        EXPECT_TRUE(testing::waitUntil([&] { return !view.waitingText().isEmpty(); }, 15));
        EXPECT_EQ(view.waitingText(), QStringLiteral("Waiting for \u201c%1\u201d to answer. A network share or a disk that "
                                                     "stopped answering holds the scan until it answers again.")
                                          .arg(QString::fromStdString(share.path().string())));
        EXPECT_FALSE(deadline.fired()) << "the window waited for the share";
    }
    share.letGo();
    ASSERT_TRUE(testing::waitUntil([&] { return *controller().scanState == korvel::ScanState::done; }, 30));
    ASSERT_TRUE(controller().scanResult->has_value());
    ASSERT_EQ((*controller().scanResult)->passedOver.size(), 1u);
    EXPECT_EQ((*controller().scanResult)->passedOver.front().url, share.path());
    EXPECT_FALSE(controller().wildTracks->empty());
    EXPECT_TRUE(view.waitingText().isEmpty());
}

// A folder dragged from a share that has stopped answering: the zone takes it at once as the
// folder it was dropped as, instead of the window waiting with the share.
TEST_F(ImportScreenTest, AFolderDroppedFromAShareThatStoppedAnsweringIsTakenWithoutWaiting) {
    testing::UnansweringFolder share(folders_.root() / "share");
    if (!share.isAvailable()) GTEST_SKIP() << "no share can be made here: " << share.problem();
    ImportView& view = importView();
    {
        const testing::UnansweringFolder::Deadline deadline(share, 20);
        EXPECT_TRUE(dropFolder(*view.videoZone(), share.path()));
        EXPECT_FALSE(deadline.fired()) << "the window waited for the share";
        EXPECT_EQ(view.videoZone()->folder(), share.path());
    }
    share.letGo();
}

// Dropping the sample day's folders and pressing the button: the three phases with counts, the
// results page with the groups the command line finds, and the session again after a restart.
TEST_F(ImportScreenTest, ScansTheSampleDayToTheResultsAndReopensItsSessionAfterARestart) {
    const fs::path camera = testing::sampleShoot() / "camera";
    const fs::path sound = testing::sampleShoot() / "sound";
    const int expectedGroups = testing::cliGroupCount(camera, sound);
    ASSERT_GT(expectedGroups, 0);

    ImportView& view = importView();
    ASSERT_TRUE(dropFolder(*view.videoZone(), camera));
    ASSERT_TRUE(dropFolder(*view.audioZone(), sound));
    EXPECT_FALSE(dropFolder(*view.combinedZone(), camera / "A001C001_240315.mov"));
    // Each zone shows the folder dropped on it: its name over the folder it lies in.
    for (const auto& [zone, folder] : {std::pair{view.videoZone(), camera}, std::pair{view.audioZone(), sound}}) {
        const QStringList shown = labelTexts(*zone);
        EXPECT_TRUE(shown.contains(QString::fromStdString(folder.filename().string()))) << shown.join(" | ").toStdString();
        EXPECT_TRUE(shown.contains(QString::fromStdString(folder.parent_path().string()))) << shown.join(" | ").toStdString();
    }

    // What the screen shows at every change of the scan (connected after the views).
    QStringList phases;
    QStringList counts;
    bool sawScanningButton = false;
    QObject::connect(&services_->controllerBridge(), &ControllerBridge::changed, &view, [&] {
        const ScanProgressView& progress = *view.progressView();
        if (!progress.isVisibleTo(&view)) return;
        if (phases.isEmpty() || phases.back() != progress.phaseText()) phases << progress.phaseText();
        // The count beside the bar, as its label shows it.
        for (const QString& text : labelTexts(progress))
            if (text.contains(QStringLiteral(" / "))) counts << text;
        sawScanningButton |= view.scanButton()->label() == QStringLiteral("Scanning...") && !view.scanButton()->isEnabled();
    });
    QElapsedTimer scanning;
    scanning.start();
    EXPECT_TRUE(testing::click(view.scanButton()));
    ASSERT_TRUE(testing::waitUntil([&] { return *controller().scanState == korvel::ScanState::done; }));
    const double scanSeconds = static_cast<double>(scanning.elapsed()) / 1000.0;

    EXPECT_EQ(phases, (QStringList{"Discovering files...", "Reading metadata...", "Matching timecodes..."}));
    ASSERT_FALSE(counts.isEmpty());
    const QRegularExpression countForm(QStringLiteral("^[0-9]+ / [0-9]+$"));
    // Each count is of files not yet past the whole: never more than the two folders hold.
    long long folderFiles = 0;
    for (const fs::path& folder : {camera, sound})
        for (const auto& entry : fs::directory_iterator(folder)) folderFiles += entry.is_regular_file();
    for (const QString& count : counts) {
        EXPECT_TRUE(countForm.match(count).hasMatch()) << count.toStdString();
        const QStringList parts = count.split(QStringLiteral(" / "));
        if (parts.size() != 2) continue;
        EXPECT_LE(parts[0].toLongLong(), parts[1].toLongLong()) << count.toStdString();
        EXPECT_LE(parts[1].toLongLong(), folderFiles) << count.toStdString();
    }
    EXPECT_TRUE(sawScanningButton);

    DetailRouter& router = *window_->contentView()->router();
    EXPECT_EQ(window_->contentView()->state().selectedTab, SidebarTab::results);
    EXPECT_EQ(router.currentPage(), Page::resultsList);
    EXPECT_EQ(router.resultsList()->view()->model()->groupLineCount(), expectedGroups);
    EXPECT_EQ(static_cast<int>(controller().syncGroups->size()), expectedGroups);
    // The import page's summary as its labels show it: the files in each folder, all of them
    // scanned in no longer than the scan took by the test's own clock, and the clips as the
    // command line's scan finds them.
    const auto filesIn = [](const fs::path& folder) {
        long long files = 0;
        for (const auto& entry : fs::directory_iterator(folder)) files += entry.is_regular_file();
        return files;
    };
    const long long videos = filesIn(camera), audios = filesIn(sound);
    ASSERT_GT(videos, 0);
    ASSERT_GT(audios, 0);
    const QStringList shown = labelTexts(view);
    EXPECT_TRUE(shown.contains(QStringLiteral("%1 videos").arg(videos))) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("%1 audios").arg(audios))) << shown.join(" | ").toStdString();
    const QStringList scanned = shown.filter(QRegularExpression(QStringLiteral("^Scanned ")));
    ASSERT_EQ(scanned.size(), 1) << shown.join(" | ").toStdString();
    const QRegularExpressionMatch figures =
        QRegularExpression(QStringLiteral("^Scanned ([0-9]+) files in ([0-9]+)[.,]([0-9])s$")).match(scanned.front());
    ASSERT_TRUE(figures.hasMatch()) << scanned.front().toStdString();
    EXPECT_EQ(figures.captured(1).toLongLong(), videos + audios);
    EXPECT_LE(figures.captured(2).toDouble() + figures.captured(3).toDouble() / 10, scanSeconds + 0.05)
        << scanned.front().toStdString() << " in " << scanSeconds << " s by the test's clock";
    // The summary counts the clips as the command line's scan finds them, and follows them: two
    // that lose their sound are counted apart.
    const auto statuses = testing::cliMatchStatuses(camera, sound);
    const auto matched = std::count_if(statuses.begin(), statuses.end(), [](const korvel::MatchStatus& s) { return s.isOK(); });
    EXPECT_TRUE(shown.contains(QStringLiteral("%1 matched").arg(matched))) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("%1 unmatched").arg(static_cast<qsizetype>(statuses.size()) - matched)))
        << shown.join(" | ").toStdString();
    controller().syncGroups.modify([](std::vector<korvel::SyncGroup>& all) {
        for (std::size_t i : {0u, 1u}) {
            all[i].audioMatches.clear();
            all[i].matchStatus = korvel::MatchStatus::unmatched();
        }
    });
    EXPECT_TRUE(testing::waitUntil([&] {
        const QStringList now = labelTexts(view);
        return now.contains(QStringLiteral("%1 matched").arg(matched - 2)) && now.contains(QStringLiteral("2 unmatched"));
    }, 5)) << labelTexts(view).join(" | ").toStdString();

    // Quit and start again: the session store opens the same groups and folders.
    window_->close();
    window_.reset();
    services_.reset();
    openWindow();
    ASSERT_TRUE(testing::waitUntil([&] { return controller().syncGroups->size() == std::size_t(expectedGroups); }));
    EXPECT_EQ(*controller().videoFolderURL, camera);
    EXPECT_EQ(*controller().audioFolderURL, sound);
    EXPECT_EQ(window_->contentView()->router()->currentPage(), Page::resultsList);
    EXPECT_EQ(window_->contentView()->router()->resultsList()->view()->model()->groupLineCount(), expectedGroups);
}

}  // namespace
}  // namespace korvel::app
