// The diagnostics page, the live session summary and the feedback sheet as a person meets
// them: every row read from the running program, and a sheet that shows what it will send,
// sends it to a local server and reports the answer.
#include <QPointer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QScrollArea>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFormLayout>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <optional>
#include <nlohmann/json.hpp>

#include "../../../core/tests/metadata/local_http_server.h"
#include "../../../core/tests/support/folder_faults.h"
#include "shell/commands.h"
#include "shell/content_view.h"
#include "core/controllers/import_controller.h"
#include "core/platform/library_versions.h"
#include "core/services/feedback/feedback_service.h"
#include "shell/detail_routing.h"
#include "diagnostics/diagnostics_view.h"
#include "diagnostics/feedback_sheet.h"
#include "import/import_view.h"
#include "core/controllers/session_manager.h"
#include "navigator/session_list_model.h"
#include "navigator/sidebar_view.h"
#include "support/app_fixture.h"
#include "support/user_input.h"

namespace korvel::app {
namespace diagnostics_feedback_test {

namespace fs = std::filesystem;
using korvel::testing::LocalHttpServer;

class DiagnosticsTest : public testing::MainWindowFixture {
  protected:
    korvel::ImportController& controller() { return services_->controller(); }
    DiagnosticsView& page() {
        window_->contentView()->selectTab(SidebarTab::diagnostics);
        auto* view =
            qobject_cast<DiagnosticsView*>(window_->contentView()->router()->currentWidget());
        EXPECT_NE(view, nullptr);
        return *view;
    }
    FeedbackSheet* openSheet() {
        CommandCenter::shared().post(QLatin1String(command::showFeedbackSheet));
        return window_->findChild<FeedbackSheet*>();
    }
    // Clicks into the sheet's message field and types `text` over what it holds, a line feed
    // pressed as Return.
    static void writeMessage(FeedbackSheet* sheet, const QString& text) {
        QPlainTextEdit* field = sheet->messageField();
        ASSERT_TRUE(testing::click(field));
        testing::pressKey(field, Qt::Key_A, Qt::ControlModifier);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) testing::pressKey(field, Qt::Key_Return);
            testing::type(field, lines[i]);
        }
        ASSERT_EQ(field->toPlainText(), text);
    }
    void scanSampleDay() {
        controller().videoFolderURL.set(testing::sampleShoot() / "camera");
        controller().audioFolderURL.set(testing::sampleShoot() / "sound");
        controller().startScan();
        ASSERT_TRUE(
            testing::waitUntil([&] { return *controller().scanState == korvel::ScanState::done; }));
    }
    // The warnings `korvelsync scan` prints over the day's camera/ and sound/, without the
    // program's prefix, in its order.
    static QStringList cliScanWarnings(const fs::path& day) {
        QString errors;
        const int status = testing::runCli({QStringLiteral("scan"), QStringLiteral("--video"),
                                            QString::fromStdString((day / "camera").string()),
                                            QStringLiteral("--audio"),
                                            QString::fromStdString((day / "sound").string())},
                                           &errors);
        EXPECT_EQ(status, 0) << errors.toStdString();
        QStringList warned;
        const QString prefix = QStringLiteral("korvelsync: warning: ");
        for (const QString& line : errors.split(QLatin1Char('\n')))
            if (line.startsWith(prefix)) warned << line.mid(prefix.size());
        return warned;
    }
    // The "File Discovery" row's detail (the last label of that name), whose tooltip holds the
    // whole paths.
    static QLabel* discoveryDetail(DiagnosticsView& view) {
        QLabel* detail = nullptr;
        for (QLabel* label : view.findChildren<QLabel*>())
            if (label->accessibleName() == QStringLiteral("File Discovery")) detail = label;
        return detail;
    }
    // Scan & Match over the day's camera/ and sound/ as a person clicks it, then the page through
    // its entry in the sidebar; null when either fails.
    DiagnosticsView* scanThenOpenPage(const fs::path& day) {
        ImportView& import = *window_->contentView()->router()->importView();
        controller().videoFolderURL.set(day / "camera");
        controller().audioFolderURL.set(day / "sound");
        if (!testing::click(import.scanButton()) ||
            !testing::waitUntil([&] { return *controller().scanState == korvel::ScanState::done; }))
            return nullptr;
        return openPageFromSidebar();
    }
    // The page through its entry in the sidebar; null when that fails.
    DiagnosticsView* openPageFromSidebar() {
        QListView& workflow = *window_->findChild<SidebarView*>()->workflowList();
        const QModelIndexList entries = workflow.model()->match(
            workflow.model()->index(0, 0), Qt::DisplayRole, QStringLiteral("Diagnostics"), 1,
            Qt::MatchExactly);
        if (entries.size() != 1 || !testing::click(workflow.viewport(), workflow.visualRect(entries[0]).center()))
            return nullptr;
        return qobject_cast<DiagnosticsView*>(window_->contentView()->router()->currentWidget());
    }
};

TEST_F(DiagnosticsTest, BeforeAnyScanTheSummaryAndThePageShowAnEmptySession) {
    EXPECT_EQ(liveSessionDiagnostics(controller()),
              QStringLiteral(
                  "=== Current Session ===\nVideo folder: —\nAudio folder: —\nVideos found: 0\n"
                  "Audios found: 0\nSync groups: 0\nMatched: 0\nUnmatched: 0\nALE loaded: no\n"
                  "Bandit backend active: no"));
    DiagnosticsView& view = page();
    for (const char* label : {"Video Folder", "Audio Folder"})
        EXPECT_EQ(view.rowText(QString::fromLatin1(label)), QStringLiteral("—"));
    for (const char* label :
         {"Videos Found", "Audios Found", "Sync Groups", "Matched", "Unmatched"})
        EXPECT_EQ(view.rowText(QString::fromLatin1(label)), QStringLiteral("0"));
    EXPECT_EQ(view.rowText(QStringLiteral("ALE Loaded")), QStringLiteral("No"));
    EXPECT_EQ(view.rowText(QStringLiteral("Scan Duration")), QString());
    EXPECT_EQ(view.rowText(QStringLiteral("Atmo Generator")), QStringLiteral("Spectral Separator"));
    EXPECT_EQ(view.componentStatus(QStringLiteral("Atmo Generator")), DiagnosticsView::Status::ok);
    EXPECT_EQ(view.componentStatus(QStringLiteral("Bandit v2 Stems")),
              DiagnosticsView::Status::inactive);
    EXPECT_EQ(view.rowText(QStringLiteral("Bandit v2 Stems")),
              QStringLiteral("OFF — stem separation is switched off"));
    EXPECT_EQ(view.rowText(QStringLiteral("File Discovery")), QStringLiteral("Ready"));
}

TEST_F(DiagnosticsTest, TheLibrariesAreNamedWithTheVersionsTheProcessLoaded) {
    DiagnosticsView& view = page();
    EXPECT_EQ(view.rowText(QStringLiteral("Qt")), QString::fromLatin1(qVersion()));
    const auto libraries = korvel::LibraryVersions::loaded();
    ASSERT_EQ(libraries.size(), 8u);
    for (const auto& library : libraries) {
        EXPECT_FALSE(library.version.empty()) << library.name;
        EXPECT_TRUE(view.rowText(QString::fromStdString(library.name))
                        .startsWith(QString::fromStdString(library.version)));
    }
    // The FFmpeg of the system's own tools is the one this process loaded.
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {QStringLiteral("-version")});
    ASSERT_TRUE(ffprobe.waitForFinished(30000));
    const QString first =
        QString::fromUtf8(ffprobe.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
    EXPECT_TRUE(first.startsWith(QStringLiteral("ffprobe version ") +
                                 QString::fromStdString(libraries[0].version)))
        << first.toStdString();
    EXPECT_EQ(view.rowText(QStringLiteral("Media Probe")),
              QStringLiteral("FFmpeg ") + QString::fromStdString(libraries[0].version));
}

TEST_F(DiagnosticsTest, AfterAScanTheSummaryAndThePageFollowTheSession) {
    DiagnosticsView& view = page();
    QElapsedTimer scanning;
    scanning.start();
    scanSampleDay();
    const double scanSeconds = static_cast<double>(scanning.elapsed()) / 1000.0;
    const auto& scan = **controller().scanResult;
    const QStringList lines = liveSessionDiagnostics(controller()).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[1], QStringLiteral("Video folder: ") +
                            QString::fromStdString((testing::sampleShoot() / "camera").string()));
    EXPECT_EQ(lines[3], QStringLiteral("Videos found: %1").arg(scan.videoAssets.size()));
    EXPECT_EQ(lines[4], QStringLiteral("Audios found: %1").arg(scan.audioAssets.size()));
    EXPECT_EQ(lines[5], QStringLiteral("Sync groups: %1").arg(controller().syncGroups->size()));

    window_->contentView()->selectTab(SidebarTab::diagnostics);
    // The page's rows as shown, against the folders' files, the command line's scan of the
    // same folders and the test's own clock.
    const auto shown = [&](const QString& row) {
        QString text = QStringLiteral("(no %1 row)").arg(row);
        for (QLabel* label : view.findChildren<QLabel*>())
            if (label->isVisible() && label->accessibleName() == row) text = testing::shownText(label);
        return text;
    };
    const auto filesIn = [](const fs::path& folder) {
        long long files = 0;
        for (const auto& entry : fs::directory_iterator(folder)) files += entry.is_regular_file();
        return files;
    };
    const long long videos = filesIn(testing::sampleShoot() / "camera"), audios = filesIn(testing::sampleShoot() / "sound");
    const auto statuses = testing::cliMatchStatuses(testing::sampleShoot() / "camera", testing::sampleShoot() / "sound");
    ASSERT_FALSE(statuses.empty());
    const auto matched = std::count_if(statuses.begin(), statuses.end(), [](const korvel::MatchStatus& s) { return s.isOK(); });
    const auto groups = static_cast<qsizetype>(statuses.size());
    EXPECT_EQ(shown(QStringLiteral("Video Folder")), QStringLiteral("camera"));
    EXPECT_EQ(shown(QStringLiteral("Audio Folder")), QStringLiteral("sound"));
    EXPECT_EQ(shown(QStringLiteral("Videos Found")), QString::number(videos));
    EXPECT_EQ(shown(QStringLiteral("Audios Found")), QString::number(audios));
    EXPECT_EQ(shown(QStringLiteral("Sync Groups")), QString::number(groups));
    EXPECT_EQ(shown(QStringLiteral("Matched")), QString::number(matched));
    EXPECT_EQ(shown(QStringLiteral("Unmatched")), QString::number(groups - matched));
    EXPECT_EQ(shown(QStringLiteral("ALE Loaded")), QStringLiteral("No"));
    EXPECT_EQ(shown(QStringLiteral("Sync Engine")),
              QStringLiteral("TC-Overlap Matcher: %1 of %2 groups matched").arg(matched).arg(groups));
    EXPECT_EQ(shown(QStringLiteral("File Discovery")), QStringLiteral("Last scan: %1 files").arg(videos + audios));
    // The scan's length in tenths, no longer than the test's clock saw the scan take.
    const QRegularExpressionMatch tenths =
        QRegularExpression(QStringLiteral("^([0-9]+)\\.([0-9])s$")).match(shown(QStringLiteral("Scan Duration")));
    ASSERT_TRUE(tenths.hasMatch()) << shown(QStringLiteral("Scan Duration")).toStdString();
    EXPECT_LE(tenths.captured(1).toDouble() + tenths.captured(2).toDouble() / 10, scanSeconds + 0.05)
        << "the scan took " << scanSeconds << " s by the test's clock";

    // What a feedback report carries of it: the folders by their names only.
    FeedbackSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    const std::string diagnose = sheet->payload().diagnose;
    EXPECT_NE(diagnose.find("\nVideo folder: camera\nAudio folder: sound\n"), std::string::npos)
        << diagnose;
    EXPECT_EQ(diagnose.find(testing::sampleShoot().string()), std::string::npos);
    sheet->close();
}

// A session left and opened again from the sidebar has no scan of its own: the page counts the
// camera and sound files the session holds, as many as the scan found.
TEST_F(DiagnosticsTest, AReopenedSessionCountsTheFilesItHolds) {
    DiagnosticsView* view = scanThenOpenPage(testing::sampleShoot());
    ASSERT_NE(view, nullptr);
    const QString videos = view->rowText(QStringLiteral("Videos Found"));
    const QString audios = view->rowText(QStringLiteral("Audios Found"));
    ASSERT_NE(videos.toInt(), 0);
    ASSERT_NE(audios.toInt(), 0);
    korvel::SessionManager& store = services_->sessionManager();
    const korvel::Uuid day = store.currentSessionId->value();

    SidebarView& sidebar = *window_->findChild<SidebarView*>();
    ASSERT_TRUE(testing::click(sidebar.newSessionButton()));
    ASSERT_NE(store.currentSessionId->value(), day);
    SessionListModel& sessions = *sidebar.sessionModel();
    QRect row;
    for (int i = 0; i < sessions.rowCount(); ++i)
        if (!sessions.row(i).isHeader && sessions.row(i).session.id == day)
            row = sidebar.sessionList()->visualRect(sessions.index(i));
    ASSERT_FALSE(row.isEmpty());
    ASSERT_TRUE(testing::click(sidebar.sessionList()->viewport(), row.center()));
    ASSERT_TRUE(testing::waitUntil([&] { return !controller().syncGroups->empty(); }, 10));
    ASSERT_FALSE(controller().scanResult->has_value());

    view = openPageFromSidebar();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->rowText(QStringLiteral("Videos Found")), videos);
    EXPECT_EQ(view->rowText(QStringLiteral("Audios Found")), audios);
    const QStringList lines = liveSessionDiagnostics(controller()).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[3].toStdString(), "Videos found: " + videos.toStdString());
    EXPECT_EQ(lines[4].toStdString(), "Audios found: " + audios.toStdString());
}

// A day with a recording cut short and an empty one, scanned with the import screen's button:
// the page, opened from the sidebar, names each of them once with why, as the command line
// warns of them, and the whole recordings not at all.
TEST_F(DiagnosticsTest, ARecordingCutShortAndAnEmptyOneAreEachNamedOnceAfterTheScan) {
    const fs::path day = folders_.root() / "day";
    fs::copy(testing::sampleShoot(), day, fs::copy_options::recursive);
    const fs::path cut = day / "sound" / "240315_T09_12A-3.wav";
    const fs::path empty = day / "sound" / "240315_T10_12A-4.wav";
    fs::copy_file(day / "sound" / "240315_T02_12A-2.wav", cut);
    fs::resize_file(cut, 600000);
    std::ofstream{empty};

    DiagnosticsView* view = scanThenOpenPage(day);
    ASSERT_NE(view, nullptr);

    const QString shown = view->rowText(QStringLiteral("File Discovery"));
    EXPECT_EQ(shown, QStringLiteral(
                         "Last scan: 11 files, 2 with problems\n"
                         "240315_T09_12A-3.wav: recording cut short: it holds 1.4 s of the 4.0 s "
                         "its header gives; the rest is missing\n"
                         "240315_T10_12A-4.wav: the file is empty (0 bytes)"));
    for (const fs::path& file : {cut, empty})
        EXPECT_EQ(shown.count(QString::fromStdString(file.filename().string())), 1);
    EXPECT_EQ(view->componentStatus(QStringLiteral("File Discovery")),
              DiagnosticsView::Status::warning);

    // Hovering gives the paths: each line as the command line warns of the same file.
    const QStringList warned = cliScanWarnings(day);
    QLabel* detail = discoveryDetail(*view);
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->isVisible());
    EXPECT_EQ(detail->toolTip(), warned.join(QLatin1Char('\n')));
    EXPECT_EQ(warned.size(), 2) << warned.join(QLatin1Char('\n')).toStdString();
}

// What the scan passed over besides media files (a folder it cannot open, a damaged probe
// cache) is named on the page before the files with problems, in the order the command line
// warns of them all, with the paths one hover away; a scan with none of them shows none.
TEST_F(DiagnosticsTest, FoldersAndAProbeCacheTheScanPassedOverAreNamedAsTheCommandLineWarns) {
    const fs::path day = folders_.root() / "day";
    fs::copy(testing::sampleShoot(), day, fs::copy_options::recursive);
    std::ofstream{day / "sound" / "empty.wav"};
    std::optional<korvel::testing::TooDeepFolder> deep(std::in_place, day / "sound");
    const fs::path cache = services_->probeCache().file();
    const auto damageCache = [&] {
        fs::create_directories(cache.parent_path());
        std::ofstream(cache, std::ios::binary) << "[not a cache";
    };
    damageCache();

    DiagnosticsView* view = scanThenOpenPage(day);
    ASSERT_NE(view, nullptr);

    // The command line, over the same folders and a cache damaged the same way.
    damageCache();
    const QStringList warned = cliScanWarnings(day);
    QStringList byName;
    for (const QString& warning : warned) {
        // Each line on the page: the last part of the path before ": ", and why.
        const QString path = warning.section(QStringLiteral(": "), 0, 0);
        byName << path.section(QLatin1Char('/'), -1) + warning.mid(path.size());
    }
    ASSERT_EQ(warned.size(), 3) << warned.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warned[0].startsWith(QString::fromStdString(deep->top().string() + "/")));
    EXPECT_TRUE(warned[0].endsWith(QStringLiteral(": folder passed over: File name too long")));
    EXPECT_EQ(warned[1], QString::fromStdString(cache.string() +
                                                ": damaged probe cache set aside as '" +
                                                cache.string() + ".damaged'; its files are "
                                                "probed again"));
    EXPECT_TRUE(warned[2].endsWith(QStringLiteral("empty.wav: the file is empty (0 bytes)")));

    const auto& scan = **controller().scanResult;
    EXPECT_EQ(view->rowText(QStringLiteral("File Discovery")),
              QStringLiteral("Last scan: %1 files, 1 with problems, 2 passed over\n")
                      .arg(scan.totalFiles()) +
                  byName.join(QLatin1Char('\n')));
    EXPECT_EQ(view->componentStatus(QStringLiteral("File Discovery")),
              DiagnosticsView::Status::warning);
    QLabel* detail = discoveryDetail(*view);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->toolTip(), warned.join(QLatin1Char('\n')));

    // Once the folder reads and the cache is whole, a scan names nothing of them.
    fs::remove(day / "sound" / "empty.wav");
    deep.reset();
    window_->contentView()->selectTab(SidebarTab::import);
    ASSERT_TRUE(testing::click(window_->contentView()->router()->importView()->scanButton()));
    ASSERT_TRUE(testing::waitUntil([&] {
        return *controller().scanState == korvel::ScanState::done &&
               !(*controller().scanResult)->hasErrors();
    }));
    window_->contentView()->selectTab(SidebarTab::diagnostics);
    EXPECT_EQ(view->rowText(QStringLiteral("File Discovery")),
              QStringLiteral("Last scan: %1 files").arg((*controller().scanResult)->totalFiles()));
    EXPECT_EQ(view->componentStatus(QStringLiteral("File Discovery")), DiagnosticsView::Status::ok);
}

// Counts that differ, so that each line of the session summary can only be read from its own
// count: what the feedback sheet shows it will send, and the page's rows.
TEST_F(DiagnosticsTest, TheSheetAndThePageCountMatchedAndUnmatchedClipsApart) {
    struct Case {
        int matched;
        int ambiguous;
        int unmatched;
    };
    for (const Case& c : {Case{3, 1, 1}, Case{1, 0, 4}}) {
        std::vector<korvel::SyncGroup> groups;
        auto add = [&](int count, korvel::MatchStatus status) {
            for (int i = 0; i < count; ++i) {
                korvel::MediaAsset video(korvel::Uuid::random(),
                                         "/shoot/A00" + std::to_string(groups.size()) + ".mov",
                                         korvel::AssetKind::video);
                groups.emplace_back(korvel::Uuid::random(), video, std::vector<korvel::AudioMatch>{}, status);
            }
        };
        add(c.matched, korvel::MatchStatus::matched());
        add(c.ambiguous, korvel::MatchStatus::ambiguous(2));
        add(c.unmatched, korvel::MatchStatus::unmatched());
        controller().syncGroups.set(std::move(groups));
        const QString matched = QString::number(c.matched);
        const QString unmatched = QString::number(c.ambiguous + c.unmatched);

        FeedbackSheet* sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        QWidget* preview = testing::findShown(sheet, QStringLiteral("What will be sent"));
        ASSERT_NE(preview, nullptr);
        const QString sent = testing::shownText(preview);
        EXPECT_TRUE(sent.contains(QStringLiteral("\nMatched: %1\nUnmatched: %2\n").arg(matched, unmatched)))
            << sent.toStdString();
        sheet->close();
        delete sheet;

        DiagnosticsView& view = page();
        EXPECT_EQ(view.rowText(QStringLiteral("Matched")), matched);
        EXPECT_EQ(view.rowText(QStringLiteral("Unmatched")), unmatched);
    }
}

TEST(FeedbackSheetSizes, BytesReadAsKilobytesThenMegabytes) {
    const std::pair<qint64, const char*> cases[] = {{1023, "1 KB"},
                                                    {1024, "1 KB"},
                                                    {1048575, "1024 KB"},
                                                    {1048576, "1.0 MB"},
                                                    {3 * 1048576 / 2, "1.5 MB"}};
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FeedbackSheet::formatBytes(bytes), QString::fromLatin1(text));
}

TEST_F(DiagnosticsTest, TheSheetShowsWhatWillBeSentAndTheLoginNameOnlyWhenAllowed) {
    FeedbackSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->sendButton()->isEnabled());
    ASSERT_NO_FATAL_FAILURE(writeMessage(sheet, QStringLiteral(" \n\t ")));
    EXPECT_FALSE(sheet->sendButton()->isEnabled());
    ASSERT_NO_FATAL_FAILURE(writeMessage(sheet, QStringLiteral("  Scrubbing stutters  ")));
    EXPECT_TRUE(sheet->sendButton()->isEnabled());

    EXPECT_EQ(sheet->payload().text, "  Scrubbing stutters  ");
    EXPECT_EQ(sheet->payload().userName, "");
    EXPECT_TRUE(sheet->previewText().contains(QStringLiteral("user_name: (empty)")));
    EXPECT_EQ(sheet->payload().appModule, "Korvel Plintar \u2013 Menu");
    // The live summary follows the report after two line feeds.
    EXPECT_NE(sheet->payload().diagnose.find("\n\n=== Current Session ===\nVideo folder: \u2014"),
              std::string::npos);
    EXPECT_EQ(sheet->previewText(),
              QString::fromStdString(korvel::FeedbackService::preview(sheet->payload())));

    ASSERT_TRUE(
        testing::click(sheet->userNameSwitch(), testing::indicatorCentre(sheet->userNameSwitch())));
    ASSERT_EQ(sheet->userNameSwitch()->isChecked(), true);
    EXPECT_EQ(sheet->payload().userName, korvel::FeedbackService::loginName());
    EXPECT_EQ(sheet->previewText(),
              QString::fromStdString(korvel::FeedbackService::preview(sheet->payload())));
    ASSERT_TRUE(
        testing::click(sheet->userNameSwitch(), testing::indicatorCentre(sheet->userNameSwitch())));
    ASSERT_EQ(sheet->userNameSwitch()->isChecked(), false);

    // The screenshot: the main window as a PNG once the capture arrives; switched off, nothing.
    // Switched on and read before the event loop turns: the capture has not arrived yet.
    ASSERT_TRUE(testing::clickInSameTurn(sheet->screenshotSwitch(),
                                         testing::indicatorCentre(sheet->screenshotSwitch())));
    ASSERT_EQ(sheet->screenshotSwitch()->isChecked(), true);
    EXPECT_FALSE(sheet->payload().screenshotPNG.has_value());
    ASSERT_TRUE(testing::waitUntil([&] { return sheet->hasScreenshot(); }, 10));
    const auto png = sheet->payload().screenshotPNG;
    ASSERT_TRUE(png.has_value());
    QImage image;
    ASSERT_TRUE(image.loadFromData(png->data(), static_cast<int>(png->size()), "PNG"));
    EXPECT_EQ(image.size(), window_->size() * window_->devicePixelRatio());
    EXPECT_EQ(sheet->screenshotSizeText(),
              QStringLiteral("Size: ") + FeedbackSheet::formatBytes(qint64(png->size())));
    EXPECT_TRUE(sheet->previewText().contains(QStringLiteral("screenshot: feedback.png")));
    ASSERT_TRUE(testing::click(sheet->screenshotSwitch(),
                               testing::indicatorCentre(sheet->screenshotSwitch())));
    ASSERT_EQ(sheet->screenshotSwitch()->isChecked(), false);
    EXPECT_FALSE(sheet->payload().screenshotPNG.has_value());
    EXPECT_TRUE(sheet->previewText().contains(QStringLiteral("screenshot: none")));
    sheet->close();
}

TEST_F(DiagnosticsTest, WithoutAServerSendingSaysFeedbackIsNotConfigured) {
    FeedbackSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NO_FATAL_FAILURE(writeMessage(sheet, QStringLiteral("Hello")));
    ASSERT_TRUE(testing::click(sheet->sendButton()));
    ASSERT_TRUE(testing::waitUntil([&] { return sheet->statusOK().has_value(); }, 30));
    EXPECT_FALSE(*sheet->statusOK());
    EXPECT_TRUE(
        sheet->statusText().startsWith(QStringLiteral("Send failed: Feedback is not configured")));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->sendButton()->isEnabled());
    EXPECT_EQ(sheet->messageField()->toPlainText(), QStringLiteral("Hello"));
    sheet->close();
}

// No server answers at the address (the network is down, or the server is): the sheet says
// which server could not be reached and what to check, keeps the message and lets it be sent
// again; the window answers meanwhile.
TEST_F(DiagnosticsTest, AServerThatCannotBeReachedIsNamedAndTheMessageKept) {
    // A port bound without listening: every connection is refused.
    const int port = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(port, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(port, reinterpret_cast<sockaddr*>(&address), &length), 0);
    defaults_->set(korvel::FeedbackConfiguration::kServerURLKey,
                   "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
    FeedbackSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NO_FATAL_FAILURE(writeMessage(sheet, QStringLiteral("Scrubbing stutters")));
    ASSERT_TRUE(testing::click(sheet->sendButton()));
    ASSERT_TRUE(testing::waitUntil([&] { return sheet->statusOK().has_value(); }, 30));
    ::close(port);
    EXPECT_FALSE(*sheet->statusOK());
    EXPECT_EQ(sheet->statusText(), QStringLiteral("Send failed: Could not reach 127.0.0.1 (Couldn't connect to server). "
                                                  "Check the network connection, then try again."));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->sendButton()->isEnabled());
    EXPECT_EQ(sheet->messageField()->toPlainText(), QStringLiteral("Scrubbing stutters"));
    sheet->close();
}

TEST_F(DiagnosticsTest, ALocalServerReceivesTheSixMembersAndItsAnswerIsShown) {
    std::string reply = R"({"id": "abc"})";
    int status = 201;
    LocalHttpServer server(
        [&](const LocalHttpServer::Request&) { return LocalHttpServer::Response(status, reply); });
    defaults_->set(korvel::FeedbackConfiguration::kServerURLKey, server.baseURL());

    // A failure first: only the first 200 characters of the body are shown; the text stays.
    status = 500;
    reply = std::string(200, 'a') + std::string(100, 'b');
    FeedbackSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NO_FATAL_FAILURE(writeMessage(sheet, QStringLiteral("Scrubbing stutters")));
    // Read before the event loop turns, so that no answer has come yet.
    ASSERT_TRUE(testing::clickInSameTurn(sheet->sendButton()));
    EXPECT_EQ(sheet->sendButton()->text(), QStringLiteral("Sending…"));
    EXPECT_FALSE(sheet->sendButton()->isEnabled());
    ASSERT_TRUE(testing::waitUntil([&] { return sheet->statusOK().has_value(); }, 30));
    EXPECT_EQ(sheet->statusText(),
              QStringLiteral("Send failed: HTTP 500: ") + QString(200, QLatin1Char('a')));

    status = 201;
    reply = R"({"id": "abc"})";
    QPointer<FeedbackSheet> watched(sheet);
    ASSERT_TRUE(testing::click(sheet->sendButton()));
    ASSERT_TRUE(testing::waitUntil([&] { return watched && watched->statusOK() == true; }, 30));
    EXPECT_EQ(watched->statusText(), QStringLiteral("Thanks! Feedback received (ID: abc)"));
    // The sheet closes itself a moment later.
    EXPECT_TRUE(
        testing::waitUntil([&] { return watched == nullptr || !watched->isVisible(); }, 10));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].path(), "/api/collections/feedback/records");
    const auto body = nlohmann::json::parse(requests[1].body);
    ASSERT_EQ(body.size(), 6u);
    EXPECT_EQ(body["text"], "Scrubbing stutters");
    EXPECT_EQ(body["user_name"], "");
    EXPECT_EQ(body["app_module"], "Korvel Plintar \u2013 Menu");
}

// Feedback as a person sends it: the diagnostics page's "Send Feedback…" clicked, the message
// typed into the sheet, which only then lets it go, and "Send Feedback" clicked; the server gets
// the typed text and the sheet says it was received.
TEST_F(DiagnosticsTest, FeedbackTypedAndSentFromTheDiagnosticsPageReachesTheServer) {
    LocalHttpServer server(
        [&](const LocalHttpServer::Request&) { return LocalHttpServer::Response(201, R"({"id": "xyz"})"); });
    defaults_->set(korvel::FeedbackConfiguration::kServerURLKey, server.baseURL());
    DiagnosticsView& diagnostics = page();
    auto* open = qobject_cast<QPushButton*>(testing::findShown(&diagnostics, QStringLiteral("Send Feedback…")));
    ASSERT_NE(open, nullptr);
    for (QWidget* parent = open->parentWidget(); parent != nullptr; parent = parent->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(parent)) scroll->ensureWidgetVisible(open);
    ASSERT_TRUE(testing::click(open));
    QPointer<FeedbackSheet> sheet = window_->findChild<FeedbackSheet*>();
    ASSERT_TRUE(testing::waitUntil([&] { return sheet && sheet->isVisible(); }, 5));
    QPushButton* send = nullptr;  // the button, not the sheet's title of the same words
    for (QPushButton* button : sheet->findChildren<QPushButton*>())
        if (button->isVisible() && button->accessibleName() == QStringLiteral("Send Feedback")) send = button;
    QPlainTextEdit* message = nullptr;  // the field, under its title of the same words
    for (QPlainTextEdit* field : sheet->findChildren<QPlainTextEdit*>())
        if (field->isVisible() && field->accessibleName() == QStringLiteral("Your Feedback")) message = field;
    ASSERT_TRUE(send && message);
    EXPECT_FALSE(send->isEnabled());
    ASSERT_TRUE(testing::click(message));
    testing::type(sheet, QStringLiteral("Scrubbing stutters"));
    EXPECT_EQ(message->toPlainText(), QStringLiteral("Scrubbing stutters"));
    EXPECT_TRUE(send->isEnabled());
    ASSERT_TRUE(testing::click(send));
    ASSERT_TRUE(testing::waitUntil([&] { return !sheet || sheet->statusOK().has_value(); }, 30));
    if (sheet) {
        EXPECT_EQ(sheet->statusText(), QStringLiteral("Thanks! Feedback received (ID: xyz)"));
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto body = nlohmann::json::parse(requests[0].body);
    EXPECT_EQ(body["text"], "Scrubbing stutters");
    EXPECT_EQ(body["app_module"], "Korvel Plintar \u2013 Menu");
    if (sheet) sheet->close();
}

// The sheet's switches as a person clicks them: the sender line says the login name only while
// its switch is on, the screenshot switch shows the picture and its size, and Cancel closes the
// sheet with nothing sent.
TEST_F(DiagnosticsTest, TheSheetsSwitchesShowWhatTheyAddAndCancelSendsNothing) {
    LocalHttpServer server(
        [&](const LocalHttpServer::Request&) { return LocalHttpServer::Response(201, R"({"id": "xyz"})"); });
    defaults_->set(korvel::FeedbackConfiguration::kServerURLKey, server.baseURL());
    QPointer<FeedbackSheet> sheet = openSheet();
    ASSERT_TRUE(testing::waitUntil([&] { return sheet && sheet->isVisible(); }, 5));
    const auto shown = [&](const QString& name) -> QWidget* {
        for (QWidget* widget : sheet->findChildren<QWidget*>())
            if (widget->isVisible() && testing::accessibleName(widget) == name) return widget;
        return nullptr;
    };
    const auto sender = [&] {
        // The value beside "Sender" in the facts.
        auto* form = sheet->findChild<QFormLayout*>();
        if (form == nullptr) return QString();
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole);
            QLayoutItem* value = form->itemAt(row, QFormLayout::FieldRole);
            if (label && value && label->widget() && value->widget() &&
                testing::shownText(label->widget()) == QStringLiteral("Sender"))
                return testing::shownText(value->widget());
        }
        return QString();
    };
    const QString login = QString::fromStdString(korvel::FeedbackService::loginName());
    ASSERT_FALSE(login.isEmpty());
    QWidget* message = shown(QStringLiteral("Your Feedback"));
    QWidget* userName = shown(QStringLiteral("Include my user name"));
    QWidget* screenshot = shown(QStringLiteral("Include current screenshot"));
    auto* preview = qobject_cast<QPlainTextEdit*>(shown(QStringLiteral("What will be sent")));
    ASSERT_TRUE(message && userName && screenshot && preview);
    // A switch takes a click on its box or its words, as a person aims at them.
    const auto tick = [](QWidget* box) { return testing::click(box, QPoint(8, box->height() / 2)); };
    EXPECT_EQ(sender(), QStringLiteral("not sent"));
    ASSERT_TRUE(testing::click(message));
    testing::type(sheet, QStringLiteral("Waveforms missing"));

    ASSERT_TRUE(tick(userName));
    EXPECT_EQ(sender(), login);
    EXPECT_TRUE(preview->toPlainText().contains(QStringLiteral("user_name: ") + login)) << preview->toPlainText().toStdString();
    ASSERT_TRUE(tick(userName));
    EXPECT_EQ(sender(), QStringLiteral("not sent"));
    EXPECT_TRUE(preview->toPlainText().contains(QStringLiteral("user_name: (empty)")));

    EXPECT_EQ(shown(QStringLiteral("Screenshot")), nullptr);
    ASSERT_TRUE(tick(screenshot));
    EXPECT_NE(shown(QStringLiteral("Screenshot")), nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return sheet->screenshotSizeText().startsWith(QStringLiteral("Size: ")); }, 10));
    EXPECT_TRUE(preview->toPlainText().contains(QStringLiteral("screenshot: feedback.png")));

    QWidget* cancel = shown(QStringLiteral("Cancel"));
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(testing::click(cancel));
    EXPECT_TRUE(testing::waitUntil([&] { return !sheet || !sheet->isVisible(); }, 5));
    testing::waitUntil([] { return false; }, 0.3);
    EXPECT_TRUE(server.requests().empty());
    if (sheet) sheet->close();
}

}  // namespace diagnostics_feedback_test
}  // namespace korvel::app
