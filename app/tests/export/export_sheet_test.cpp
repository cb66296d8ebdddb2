// The export sheet over the real controller: its height, its buttons, the scene suggestion,
// the document it writes against the command line's, and the name of the document it sends.
#include <QApplication>
#include <QDir>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>
#include <optional>
#include <sstream>

#include "shell/app_services.h"
#include "shell/content_view.h"
#include "core/controllers/import_controller.h"
#include "core/platform/user_defaults.h"
#include "design_kit/chip.h"
#include "export/export_sheet.h"
#include "export/export_sheet_model.h"
#include "support/app_fixture.h"
#include "support/failing_writes.h"
#include "support/user_input.h"

namespace fs = std::filesystem;

namespace korvel::app {

namespace export_sheet_test {

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

korvel::SyncGroup group(korvel::MatchStatus status, std::optional<std::string> scene = std::nullopt) {
    static int made = 0;
    korvel::MediaAsset video(korvel::Uuid::random(), "/shoot/A001C" + std::to_string(++made) + ".mov",
                             korvel::AssetKind::video);
    video.frameRate = 25;
    korvel::SyncGroup result(korvel::Uuid::random(), video, {}, status);
    if (scene) result.aleMetadata = std::map<std::string, std::string>{{"Scene", *scene}};
    return result;
}

// The folder of this user's that "Send to FCP" writes in, in the temporary folder `temporary`.
fs::path sendFolder(const fs::path& temporary) {
    return temporary / ("korvelsync-send-" + std::to_string(::getuid()));
}

// What the sheet did with the desktop: the files it asked to open and the alerts it showed.
struct Desk {
    std::optional<fs::path> saveTo;
    std::vector<fs::path> opened;
    std::vector<QString> alerts;
    bool registered = true;

    ExportSheet::Platform platform(const fs::path& temporary) {
        ExportSheet::Platform p;
        p.saveLocation = [this](QWidget*, const QString&, const QString&) { return saveTo; };
        p.open = [this](const fs::path& file) {
            opened.push_back(file);
            return registered;
        };
        p.alert = [this](QWidget*, const QString& message, const QString& informative) {
            alerts.push_back(message + QLatin1Char('|') + informative);
        };
        p.temporaryFolder = temporary;
        return p;
    }
};

class ExportSheetTest : public ::testing::Test {
  protected:
    void SetUp() override { services_ = testing::makeServices(folders_, defaults_); }
    void TearDown() override { services_.reset(); }
    korvel::ImportController& controller() { return services_->controller(); }

    testing::XdgFolders folders_;
    std::unique_ptr<korvel::UserDefaults> defaults_;
    std::unique_ptr<AppServices> services_;
};

TEST_F(ExportSheetTest, IsTallerWhilePerSceneEventsAreOn) {
    ExportSheet sheet(*services_);
    sheet.show();
    EXPECT_EQ(sheet.size(), QSize(540, 380));
    ASSERT_TRUE(testing::click(sheet.splitChip()));
    EXPECT_TRUE(defaults_->boolValue("export.splitEventsByScene"));
    EXPECT_EQ(sheet.size(), QSize(540, 460));
    EXPECT_FALSE(sheet.suggestionButton()->isVisibleTo(&sheet));
    ASSERT_TRUE(testing::click(sheet.splitChip()));
    EXPECT_EQ(sheet.height(), 380);
}

// The project rate reads as the document will state it: clips at 23.976 are not "24 fps".
TEST_F(ExportSheetTest, ShowsTheProjectRateAsTheDocumentStatesIt) {
    for (const auto& [rate, shown] : {std::pair{24000.0 / 1001, "23.976 fps"}, std::pair{30000.0 / 1001, "29.97 fps"},
                                      std::pair{25.0, "25 fps"}}) {
        korvel::SyncGroup clip = group(korvel::MatchStatus::matched());
        clip.video.frameRate = rate;
        clip.video.projectFrameRate = rate;
        controller().syncGroups.set({clip});
        ExportSheet sheet(*services_);
        sheet.show();
        auto* label = sheet.findChild<QLabel*>(QStringLiteral("projectRate"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(testing::shownText(label), QString::fromUtf8(shown));
    }
    // Clips at two rates: the sheet names the project's rate, one of theirs, and counts beside it
    // the clips whose rate is not it.
    std::vector<korvel::SyncGroup> clips;
    QStringList named;  // each clip's rate as the sheet would name it
    for (const auto& [rate, text] : {std::pair{25.0, "25 fps"}, std::pair{25.0, "25 fps"}, std::pair{25.0, "25 fps"},
                                     std::pair{24000.0 / 1001, "23.976 fps"}, std::pair{24000.0 / 1001, "23.976 fps"}}) {
        korvel::SyncGroup clip = group(korvel::MatchStatus::matched());
        clip.video.frameRate = rate;
        clip.video.projectFrameRate = rate;
        clips.push_back(clip);
        named << QString::fromUtf8(text);
    }
    controller().syncGroups.set(clips);
    ExportSheet sheet(*services_);
    sheet.show();
    auto* label = sheet.findChild<QLabel*>(QStringLiteral("projectRate"));
    ASSERT_NE(label, nullptr);
    const QString project = testing::shownText(label);
    long long others = 0, same = 0;
    for (const QString& rate : named) (rate == project ? same : others) += 1;
    ASSERT_GT(same, 0) << project.toStdString() << " is no clip's rate";
    const QString disagree = QStringLiteral("(%1 clip%2 disagree)").arg(others).arg(others == 1 ? "" : "s");
    EXPECT_NE(testing::findShown(&sheet, disagree), nullptr) << disagree.toStdString() << " beside " << project.toStdString();
}

TEST_F(ExportSheetTest, OnlyAmbiguousOrUnmatchedGroupsDisableEveryExportButton) {
    controller().syncGroups.set({group(korvel::MatchStatus::ambiguous(2)), group(korvel::MatchStatus::unmatched())});
    ExportSheet sheet(*services_);
    sheet.show();
    for (QPushButton* button : {sheet.sendButton(), sheet.exportButton(), sheet.exportAndOpenButton()})
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    EXPECT_EQ(sheet.tileTexts(), (std::vector<QString>{QStringLiteral("0 sync clips"), QStringLiteral("2 skipped")}));
    EXPECT_TRUE(sheet.cancelButton()->isEnabled());
    EXPECT_TRUE(testing::click(sheet.cancelButton()));
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Rejected);

    // A matched group enables them again at once.
    controller().syncGroups.set({group(korvel::MatchStatus::matched())});
    EXPECT_TRUE(sheet.exportButton()->isEnabled());
}

TEST_F(ExportSheetTest, ScenesSuggestAnEventNameAndPreviewTheirPattern) {
    using export_sheet::suggestedEventName;
    const auto matched = korvel::MatchStatus::matched();
    EXPECT_EQ(suggestedEventName({group(matched, "10"), group(matched, "9"), group(matched, "+2")}), "Scenes +2-10");
    EXPECT_EQ(suggestedEventName({group(matched, "12"), group(matched, "3"), group(matched, "7")}), "Scenes 3-12");
    EXPECT_EQ(suggestedEventName({group(matched, "9"), group(matched, "10"), group(matched, "12A")}), "Scenes 9-12A");
    EXPECT_EQ(suggestedEventName({group(matched, "4B"), group(korvel::MatchStatus::unmatched(), "4B")}), "Scene 4B");
    EXPECT_EQ(suggestedEventName({group(matched)}), std::nullopt);

    controller().syncGroups.set({group(matched, "10"), group(matched, "9"), group(matched, "+2")});
    ExportSheet sheet(*services_);
    sheet.show();
    EXPECT_TRUE(sheet.suggestionButton()->isVisibleTo(&sheet));
    EXPECT_EQ(testing::shownText(sheet.suggestionButton()), QStringLiteral("Scenes +2-10"));
    ASSERT_TRUE(testing::click(sheet.suggestionButton()));
    EXPECT_EQ(defaults_->stringValue("eventName"), "Scenes +2-10");
    EXPECT_EQ(sheet.eventNameField()->text(), QStringLiteral("Scenes +2-10"));
    EXPECT_FALSE(sheet.suggestionButton()->isVisibleTo(&sheet));

    // Per-scene events: the preview takes the first scene, the tile counts distinct names.
    ASSERT_TRUE(testing::click(sheet.splitChip()));
    EXPECT_TRUE(sheet.previewText().endsWith(QStringLiteral("Preview: Scenes +2-10 010"))) << sheet.previewText().toStdString();
    EXPECT_NE(std::find(sheet.tileTexts().begin(), sheet.tileTexts().end(), QStringLiteral("3 events")),
              sheet.tileTexts().end());
    EXPECT_EQ(export_sheet::projectedEventCount({group(matched, "1"), group(matched, "1"), group(matched, "2")},
                                                "{scene}", "Synced", true),
              2);
    EXPECT_EQ(export_sheet::projectedEventCount({group(matched), group(matched), group(matched, "   ")}, "{scene}",
                                                "Synced", true),
              1);
}

TEST_F(ExportSheetTest, NoticeCountsExportableClipsWithoutSmartAudio) {
    auto withAudio = [](korvel::MatchStatus status) {
        korvel::SyncGroup made = group(status);
        made.audioMatches.emplace_back(korvel::Uuid::random(),
                                       korvel::MediaAsset(korvel::Uuid::random(), "/shoot/take.wav", korvel::AssetKind::audio),
                                       0.0, 10.0);
        return made;
    };
    std::vector<korvel::SyncGroup> groups;
    for (int i = 0; i < 5; ++i) groups.push_back(withAudio(korvel::MatchStatus::matched()));
    groups.push_back(group(korvel::MatchStatus::mos()));
    groups.push_back(withAudio(korvel::MatchStatus::matched()));
    groups.back().isExcludedFromExport = true;
    std::map<korvel::Uuid, korvel::SmartAudioResult> results;
    for (int i = 0; i < 3; ++i) results[groups[static_cast<std::size_t>(i)].id] = korvel::SmartAudioResult{};
    const auto coverage = export_sheet::smartAudioCoverage(groups, results);
    EXPECT_EQ(coverage.unanalyzed, 2);
    EXPECT_EQ(coverage.total, 5);
    controller().syncGroups.set(groups);
    controller().smartAudio.results.set(results);
    ExportSheet sheet(*services_);
    EXPECT_TRUE(sheet.noticeText().startsWith(QStringLiteral("2 of 5 clips have not been analyzed for Smart Audio")));
}

TEST_F(ExportSheetTest, SendToFCPKeepsTheEventNameInsideTheTemporaryFolder) {
    EXPECT_EQ(export_sheet::sendFileName("../../evil/x"), "----evil-x.fcpxml");
    EXPECT_EQ(export_sheet::sendFileName(".."), "-.fcpxml");
    EXPECT_EQ(export_sheet::sendFileName(""), ".fcpxml");
    EXPECT_EQ(export_sheet::sendFileName("Day 1"), "Day 1.fcpxml");

    controller().syncGroups.set({group(korvel::MatchStatus::mos())});
    defaults_->set("eventName", "../../evil/x");
    const fs::path temporary = folders_.root() / "tmp";
    fs::create_directories(temporary);
    Desk desk;
    desk.registered = false;
    ExportSheet sheet(*services_);
    sheet.setPlatform(desk.platform(temporary));
    sheet.show();
    EXPECT_TRUE(testing::click(sheet.sendButton()));
    ASSERT_TRUE(sheet.writtenFile().has_value()) << sheet.exportError().value_or(QString()).toStdString();
    EXPECT_EQ(sheet.writtenFile()->parent_path(), sendFolder(temporary));
    EXPECT_TRUE(fs::exists(*sheet.writtenFile()));
    EXPECT_EQ(desk.opened, std::vector<fs::path>{*sheet.writtenFile()});
    // No application for the document: the sheet says so and the document stays; the export's
    // warnings follow in their own alert.
    ASSERT_EQ(desk.alerts.size(), 2u);
    EXPECT_TRUE(desk.alerts[1].startsWith(QStringLiteral("Export finished with warnings|")));
    EXPECT_TRUE(desk.alerts[0].startsWith(QStringLiteral("No application is registered to open FCPXML documents|")));
    EXPECT_TRUE(desk.alerts[0].contains(QString::fromStdString(sheet.writtenFile()->string())));
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

// An event name longer than a file name may be still sends a document: its name is cut, at a
// whole character, so that it and the temporary file of its write fit the 255 bytes of a name.
TEST_F(ExportSheetTest, SendToFCPWritesALongEventNameCutToAFileName) {
    const std::string accents = [] {
        std::string text;
        for (int i = 0; i < 200; ++i) text += "\u00e9";  // two bytes each
        return text;
    }();
    for (const std::string& name : {std::string(300, 'x'), "a" + accents, accents}) {
        const std::string file = export_sheet::sendFileName(name);
        EXPECT_LE(file.size(), 232u);
        EXPECT_GE(file.size(), 231u);
        EXPECT_EQ(file.substr(file.size() - 7), ".fcpxml");
        EXPECT_TRUE(QString::fromUtf8(file.data(), static_cast<qsizetype>(file.size())).toUtf8().toStdString() == file)
            << "cut inside a character";
    }

    controller().syncGroups.set({group(korvel::MatchStatus::mos())});
    defaults_->set("eventName", "Day 1 " + accents);
    const fs::path temporary = folders_.root() / "tmp";
    fs::create_directories(temporary);
    Desk desk;
    ExportSheet sheet(*services_);
    sheet.setPlatform(desk.platform(temporary));
    sheet.show();
    EXPECT_TRUE(testing::click(sheet.sendButton()));
    ASSERT_TRUE(sheet.writtenFile().has_value()) << sheet.exportError().value_or(QString()).toStdString();
    EXPECT_TRUE(fs::exists(*sheet.writtenFile()));
    EXPECT_EQ(sheet.writtenFile()->parent_path(), sendFolder(temporary));
    EXPECT_EQ(sheet.writtenFile()->filename().string().rfind("Day 1 \u00e9", 0), 0u);
}

// "Send to FCP" writes where no other local user can read the document or put another in its
// place: a folder of this user's alone in the shared temporary folder, the same at every send. A
// folder of that name that another user made first (here: one open to all) is passed over for a
// new one of a name no one can guess, and nothing is written in it.
TEST_F(ExportSheetTest, SendToFCPWritesInAFolderOnlyThisUserCanRead) {
    controller().syncGroups.set({group(korvel::MatchStatus::mos())});
    defaults_->set("eventName", "Day 1");
    const fs::path temporary = folders_.root() / "tmp";
    fs::create_directories(temporary);
    fs::permissions(temporary, fs::perms::all | fs::perms::sticky_bit);  // as the shared one is
    auto send = [&] {
        Desk desk;
        ExportSheet sheet(*services_);
        sheet.setPlatform(desk.platform(temporary));
        sheet.show();
        EXPECT_TRUE(testing::click(sheet.sendButton()));
        EXPECT_FALSE(sheet.exportError().has_value()) << sheet.exportError()->toStdString();
        return sheet.writtenFile().value_or(fs::path());
    };
    auto onlyMine = [](const fs::path& folder) {
        struct stat status {};
        return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid() &&
               (status.st_mode & 077) == 0;
    };
    const fs::path first = send();
    EXPECT_EQ(first.parent_path().parent_path(), temporary);
    EXPECT_TRUE(onlyMine(first.parent_path())) << first;
    EXPECT_EQ(send(), first) << "another folder at every send";

    const fs::path madeFirst = first.parent_path();
    fs::remove_all(madeFirst);
    fs::create_directory(madeFirst);
    fs::permissions(madeFirst, fs::perms::all);
    const fs::path second = send();
    EXPECT_NE(second.parent_path(), madeFirst);
    EXPECT_EQ(second.parent_path().parent_path(), temporary);
    EXPECT_TRUE(onlyMine(second.parent_path())) << second;
    EXPECT_TRUE(fs::is_empty(madeFirst));
}

// Export & Open in FCP saves where the person says and opens that file; Export FCPXML saves
// there and opens nothing; the save dialog's title says which of the two it is.
TEST_F(ExportSheetTest, ExportAndOpenOpensTheSavedDocumentAndExportAloneDoesNot) {
    controller().syncGroups.set({group(korvel::MatchStatus::mos())});
    const struct {
        const char* button;
        const char* file;
        const char* title;
        bool opens;
    } cases[] = {{"Export FCPXML and open in Final Cut Pro", "open.fcpxml", "Save FCPXML — will open in Final Cut Pro", true},
                 {"Export FCPXML file", "plain.fcpxml", "Save FCPXML", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Desk desk;
        desk.saveTo = folders_.root() / c.file;
        ExportSheet::Platform platform = desk.platform(folders_.root());
        QStringList titles;
        platform.saveLocation = [&](QWidget*, const QString&, const QString& title) {
            titles << title;
            return desk.saveTo;
        };
        ExportSheet sheet(*services_);
        sheet.setPlatform(platform);
        sheet.show();
        QWidget* button = testing::findShown(&sheet, QString::fromUtf8(c.button));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(testing::click(button));
        EXPECT_EQ(titles, QStringList{QString::fromUtf8(c.title)});
        ASSERT_TRUE(fs::exists(*desk.saveTo)) << sheet.exportError().value_or(QString()).toStdString();
        EXPECT_EQ(sheet.writtenFile(), desk.saveTo);
        EXPECT_EQ(desk.opened, c.opens ? std::vector<fs::path>{*desk.saveTo} : std::vector<fs::path>{});
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    }
}

TEST_F(ExportSheetTest, ExcludedGroupsOnlyShowTheErrorAndWriteNothing) {
    controller().syncGroups.set({group(korvel::MatchStatus::mos())});
    auto groups = *controller().syncGroups;
    groups[0].isExcludedFromExport = true;
    controller().syncGroups.set(groups);
    Desk desk;
    ExportSheet sheet(*services_);
    sheet.setPlatform(desk.platform(folders_.root()));
    sheet.show();
    EXPECT_TRUE(testing::click(sheet.sendButton()));
    ASSERT_TRUE(sheet.exportError().has_value());
    EXPECT_TRUE(sheet.exportError()->startsWith(QStringLiteral("No sync groups to export")));
    EXPECT_FALSE(sheet.writtenFile().has_value());
    EXPECT_TRUE(desk.opened.empty());
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(sheet.sendButton()->isEnabled());
}

// A document that points at camera files or recordings moved or deleted since the scan would
// open in Final Cut Pro with those clips offline: the export says which, where they were and
// what to do, as the pages that play them do, and writes the document all the same.
TEST_F(ExportSheetTest, AnExportNamesTheFilesItPointsAtThatAreGone) {
    const fs::path shoot = folders_.root() / "shoot";
    fs::copy(testing::sampleShoot(), shoot, fs::copy_options::recursive);
    controller().videoFolderURL.set(shoot / "camera");
    controller().audioFolderURL.set(shoot / "sound");
    controller().startScan();
    ASSERT_TRUE(testing::waitUntil([&] { return *controller().scanState == korvel::ScanState::done; }, 300));
    const korvel::SyncGroup* matched = nullptr;
    for (const korvel::SyncGroup& candidate : *controller().syncGroups)
        if (!matched && !candidate.audioMatches.empty()) matched = &candidate;
    ASSERT_NE(matched, nullptr);
    const fs::path camera = matched->video.url();
    const fs::path recording = matched->audioMatches.front().audio.url();

    Desk desk;
    auto exportWith = [&](const char* name) {
        desk.alerts.clear();
        desk.saveTo = folders_.root() / name;
        ExportSheet sheet(*services_);
        sheet.setPlatform(desk.platform(folders_.root()));
        sheet.show();
        EXPECT_TRUE(testing::click(sheet.exportButton()));
        EXPECT_EQ(sheet.writtenFile(), desk.saveTo) << sheet.exportError().value_or(QString()).toStdString();
        EXPECT_TRUE(fs::exists(*desk.saveTo));
    };
    exportWith("whole.fcpxml");
    for (const QString& alert : desk.alerts) EXPECT_FALSE(alert.contains(QStringLiteral("missing"))) << alert.toStdString();

    fs::remove(camera);
    fs::create_directories(shoot / "elsewhere");
    fs::rename(recording, shoot / "elsewhere" / recording.filename());
    exportWith("gone.fcpxml");
    ASSERT_EQ(desk.alerts.size(), 1u);
    const QString alert = desk.alerts[0];
    EXPECT_TRUE(alert.startsWith(QStringLiteral("Export finished with warnings|"))) << alert.toStdString();
    const QStringList lines = alert.section(QLatin1Char('|'), 1).split(QLatin1Char('\n'));
    const QString cameraLine = QStringLiteral("The camera file \u201c%1\u201d is missing from %2.")
                                   .arg(QString::fromStdString(camera.filename().string()),
                                        QString::fromStdString((shoot / "camera").string()));
    const QString recordingLine = QStringLiteral("The recording \u201c%1\u201d is missing from %2.")
                                      .arg(QString::fromStdString(recording.filename().string()),
                                           QString::fromStdString((shoot / "sound").string()));
    EXPECT_EQ(lines.count(cameraLine), 1) << alert.toStdString();
    EXPECT_EQ(lines.count(recordingLine), 1) << "named once, however many clips use it: " << alert.toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral(" is missing from ")).size(), 2) << alert.toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("Put them back, or scan their folders again."));
    // The document still names them where they were: put back, they are found again.
    const std::string written = readFile(folders_.root() / "gone.fcpxml");
    EXPECT_NE(written.find(camera.filename().string()), std::string::npos);
}

// The message box over `dialog` once it shows: its texts are kept in `said` and its OK is
// clicked, as a person reads and closes it.
void closeMessageWhenShown(QTimer& poll, QString& said) {
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&poll, &said] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        poll.stop();
        said = box->text() + QLatin1Char('|') + box->informativeText();
        testing::click(box->button(QMessageBox::Ok));
    });
    poll.start();
}

// A folder that takes no file: the save dialog does not take it, says why in plain words and
// stays open for another folder; cancelled, nothing is written and no error is left in the
// sheet. "Send to FCP" into a temporary folder that takes no file, even from the superuser,
// says so before the document is built.
TEST_F(ExportSheetTest, AFolderThatTakesNoFileIsRefusedBeforeTheWrite) {
    controller().syncGroups.set({group(korvel::MatchStatus::mos())});
    const fs::path notes = folders_.root() / "notes.txt";
    std::ofstream(notes) << "call sheet";
    Desk desk;
    ExportSheet sheet(*services_);
    ExportSheet::Platform platform = desk.platform("/proc/korvel-nowhere");
    platform.saveLocation = ExportSheet::desktopPlatform().saveLocation;
    sheet.setPlatform(platform);
    sheet.show();
    QString said;
    bool stayedOpen = false;
    QTimer poll;
    ASSERT_TRUE(testing::answerFileDialog([&] { testing::click(sheet.exportButton()); }, [&](QFileDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString((notes / "Day 1.fcpxml").string()));
        auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        closeMessageWhenShown(poll, said);
        testing::click(buttons->button(QDialogButtonBox::Save));
        stayedOpen = dialog.isVisible();
        dialog.reject();
    }));
    EXPECT_EQ(said, QStringLiteral("“Day 1.fcpxml” can’t be saved there|Its folder '%1' is a file, not a folder. "
                                   "Choose another folder.")
                        .arg(QString::fromStdString(notes.string())));
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(sheet.writtenFile().has_value());
    EXPECT_FALSE(sheet.exportError().has_value());
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(sheet.exportButton()->isEnabled());

    // Send to FCP: the error box names the file and why.
    testing::click(sheet.sendButton());
    ASSERT_TRUE(sheet.exportError().has_value());
    EXPECT_TRUE(sheet.exportError()->startsWith(QStringLiteral("Cannot write /proc/korvel-nowhere/")))
        << sheet.exportError()->toStdString();
    EXPECT_TRUE(sheet.exportError()->contains(QStringLiteral("its folder '/proc/korvel-nowhere' cannot be made")))
        << sheet.exportError()->toStdString();
    EXPECT_TRUE(desk.opened.empty());
    EXPECT_TRUE(sheet.isVisible());
}

// A disk that fills, fails or runs out of quota while the document is written, from each of the
// sheet's three buttons: the sheet stays open and shows the reason, nothing is opened or told as
// written, and the document written there before is whole, with nothing left beside it.
TEST_F(ExportSheetTest, AWriteTheDiskRefusesIsShownAndTheEarlierDocumentKept) {
    controller().syncGroups.set({group(korvel::MatchStatus::mos())});
    defaults_->set("eventName", "Day 1");
    const fs::path temporary = folders_.root() / "tmp";
    const fs::path sent = sendFolder(temporary);
    const fs::path chosen = folders_.root() / "exports";
    for (const fs::path& folder : {sent, chosen}) {
        fs::create_directories(folder);
        std::ofstream(folder / "Day 1.fcpxml") << "the document of yesterday";
    }
    fs::permissions(sent, fs::perms::owner_all);
    struct Case {
        QPushButton* (ExportSheet::*button)() const;
        fs::path target;
        int error;
        const char* reason;
    };
    for (const Case& c : {Case{&ExportSheet::exportButton, chosen, ENOSPC, "No space left on device"},
                          Case{&ExportSheet::exportAndOpenButton, chosen, EIO, "Input/output error"},
                          Case{&ExportSheet::sendButton, sent, EDQUOT, "Disk quota exceeded"}}) {
        SCOPED_TRACE(c.reason);
        Desk desk;
        desk.saveTo = chosen / "Day 1.fcpxml";
        ExportSheet sheet(*services_);
        sheet.setPlatform(desk.platform(temporary));
        sheet.show();
        {
            const korvel::testing::FailingWrites refused(1, c.error, true);
            ASSERT_TRUE(testing::click((sheet.*c.button)()));
        }
        EXPECT_EQ(sheet.errorText(), QStringLiteral("Cannot write %1: %2")
                                         .arg(QString::fromStdString((c.target / "Day 1.fcpxml").string()),
                                              QString::fromUtf8(c.reason)));
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_FALSE(sheet.writtenFile().has_value());
        EXPECT_TRUE(desk.opened.empty());
        EXPECT_TRUE(desk.alerts.empty()) << desk.alerts.front().toStdString();
        EXPECT_TRUE((sheet.*c.button)()->isEnabled()) << "it can be tried again";
        EXPECT_EQ(readFile(c.target / "Day 1.fcpxml"), "the document of yesterday");
        EXPECT_EQ(std::distance(fs::directory_iterator(c.target), fs::directory_iterator()), 1);
    }
}

// Settings never changed ("generateMulticam" among them) mean the same to both.
TEST_F(ExportSheetTest, AnExportFromTheSheetWritesTheCommandLinesDocument) {
    const fs::path shoot = testing::sampleShoot();
    defaults_->set("eventName", "Sample Day");
    controller().videoFolderURL.set(shoot / "camera");
    controller().audioFolderURL.set(shoot / "sound");
    controller().startScan();
    ASSERT_TRUE(testing::waitUntil([&] { return *controller().scanState == korvel::ScanState::done; }, 300));
    ASSERT_FALSE(controller().syncGroups->empty());

    Desk desk;
    desk.saveTo = folders_.root() / "sheet.fcpxml";
    ExportSheet sheet(*services_);
    sheet.setPlatform(desk.platform(folders_.root()));
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // What the sheet shows before the export: its tiles and the project's rate, as a person
    // reads them.
    QStringList tiles;
    for (QWidget* widget : sheet.findChildren<QWidget*>()) {
        const QString name = testing::accessibleName(widget);
        if (widget->isVisible() && QRegularExpression(QStringLiteral("^[0-9]+ [a-zA-Z ]+$")).match(name).hasMatch() &&
            widget->findChildren<QLabel*>().size() == 2)
            tiles << name;
    }
    auto* rate = sheet.findChild<QLabel*>(QStringLiteral("projectRate"));
    ASSERT_NE(rate, nullptr);
    const QString shownRate = testing::shownText(rate);
    EXPECT_TRUE(testing::click(sheet.exportButton()));
    ASSERT_TRUE(testing::waitUntil([&] { return sheet.writtenFile().has_value() || sheet.exportError(); }, 60));
    ASSERT_EQ(sheet.writtenFile(), desk.saveTo) << sheet.exportError().value_or(QString()).toStdString();
    EXPECT_TRUE(desk.opened.empty());

    // The tiles and the rate say what the document holds: its event's sync clips, those of them
    // that carry no recording (MOS clips wrapped), and the frame duration of its first format.
    // The clips without sound are the ones the command line's scan calls MOS.
    int exitCode = -1;
    const nlohmann::json scan = nlohmann::json::parse(testing::cliScanSampleDay(&exitCode).toStdString());
    ASSERT_EQ(exitCode, 0);
    long long mos = 0;
    for (const nlohmann::json& group : scan.at("groups")) mos += group.at("matchStatus").contains("mos");
    ASSERT_GT(mos, 0) << "the sample day has a clip without sound";
    QXmlStreamReader document(QByteArray::fromStdString(readFile(*desk.saveTo)));
    QStringList open;
    long long syncClips = 0, multicams = 0;
    QString frameDuration;
    while (!document.atEnd()) {
        if (document.readNext() == QXmlStreamReader::EndElement) open.removeLast();
        if (!document.isStartElement()) continue;
        const QString name = document.name().toString();
        if (!open.isEmpty() && open.back() == QStringLiteral("event")) {
            syncClips += name == QStringLiteral("sync-clip");
            multicams += name == QStringLiteral("mc-clip");
        }
        if (name == QStringLiteral("format") && frameDuration.isEmpty())
            frameDuration = document.attributes().value(QStringLiteral("frameDuration")).toString();
        open << name;
    }
    ASSERT_FALSE(document.hasError()) << document.errorString().toStdString();
    QStringList expected{QStringLiteral("%1 sync clips").arg(syncClips - mos), QStringLiteral("%1 MOS wrapped").arg(mos)};
    if (multicams >= 1) expected.insert(1, QStringLiteral("%1 multicam").arg(multicams));
    EXPECT_EQ(tiles, expected);
    // "1001/24000s": frames a second to the thousandth, trailing zeros dropped.
    const QRegularExpressionMatch fraction = QRegularExpression(QStringLiteral("^([0-9]+)/([0-9]+)s$")).match(frameDuration);
    ASSERT_TRUE(fraction.hasMatch()) << frameDuration.toStdString();
    const long long thousandths = (fraction.captured(2).toLongLong() * 1000 + fraction.captured(1).toLongLong() / 2) /
                                  fraction.captured(1).toLongLong();
    QString fps = QStringLiteral("%1.%2").arg(thousandths / 1000).arg(thousandths % 1000, 3, 10, QLatin1Char('0'));
    while (fps.endsWith(QLatin1Char('0'))) fps.chop(1);
    if (fps.endsWith(QLatin1Char('.'))) fps.chop(1);
    EXPECT_EQ(shownRate, fps + QStringLiteral(" fps"));

    const fs::path cli = folders_.root() / "cli.fcpxml";
    QString errors;
    ASSERT_EQ(testing::runCli({QStringLiteral("export"), QStringLiteral("--video"),
                               QString::fromStdString((shoot / "camera").string()), QStringLiteral("--audio"),
                               QString::fromStdString((shoot / "sound").string()), QStringLiteral("--out"),
                               QString::fromStdString(cli.string())},
                              &errors),
              0)
        << errors.toStdString();
    const std::string sheetText = readFile(*desk.saveTo);
    EXPECT_NE(sheetText.find("<event name=\"Sample Day\""), std::string::npos);
    EXPECT_EQ(sheetText, readFile(cli));
}

// With Smart Audio run after the scan (and its volume written as keyframes), the document the
// sheet writes when its Export button is clicked is the command line's with the same analysis,
// and not the one without it.
TEST_F(ExportSheetTest, TheSheetExportsTheSmartAudioResultsAsTheCommandLineDoes) {
    const fs::path shoot = testing::sampleShoot();
    defaults_->set("generateMulticam", true);
    defaults_->set("eventName", "Sample Day");
    defaults_->set("smartAudioMode", std::string("standard"));
    defaults_->set("export.experimentalVolumeKeyframes", true);
    controller().videoFolderURL.set(shoot / "camera");
    controller().audioFolderURL.set(shoot / "sound");
    controller().startScan();
    ASSERT_TRUE(testing::waitUntil([&] { return *controller().scanState == korvel::ScanState::done; }, 300));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return !*controller().smartAudio.isAnalyzing && !controller().smartAudio.results->empty(); }, 600));

    Desk desk;
    desk.saveTo = folders_.root() / "sheet.fcpxml";
    ExportSheet sheet(*services_);
    sheet.setPlatform(desk.platform(folders_.root()));
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_TRUE(testing::click(sheet.exportButton()));
    ASSERT_TRUE(testing::waitUntil([&] { return sheet.writtenFile().has_value() || sheet.exportError(); }, 60));
    ASSERT_EQ(sheet.writtenFile(), desk.saveTo) << sheet.exportError().value_or(QString()).toStdString();

    const auto cliExport = [&](const std::string& name, const char* settings) {
        const fs::path file = folders_.root() / (name + ".fcpxml");
        const fs::path settingsFile = folders_.root() / (name + ".json");
        std::ofstream(settingsFile) << settings;
        QString errors;
        EXPECT_EQ(testing::runCli({QStringLiteral("export"), QStringLiteral("--video"),
                                   QString::fromStdString((shoot / "camera").string()), QStringLiteral("--audio"),
                                   QString::fromStdString((shoot / "sound").string()), QStringLiteral("--settings"),
                                   QString::fromStdString(settingsFile.string()), QStringLiteral("--out"),
                                   QString::fromStdString(file.string())},
                                  &errors),
                  0)
            << errors.toStdString();
        return readFile(file);
    };
    const std::string analysed =
        cliExport("analysed", R"({"smartAudioMode": "standard", "export.experimentalVolumeKeyframes": true})");
    const std::string plain =
        cliExport("plain", R"({"smartAudioMode": "off", "export.experimentalVolumeKeyframes": true})");
    ASSERT_NE(analysed, plain) << "the analysis changes nothing in the sample day's document";
    const std::string sheetText = readFile(*desk.saveTo);
    const auto differ = std::mismatch(sheetText.begin(), sheetText.end(), analysed.begin(), analysed.end());
    EXPECT_TRUE(sheetText == analysed)
        << "the sheet's document departs at byte " << (differ.first - sheetText.begin()) << ": \""
        << std::string(differ.first, std::min(differ.first + 160, sheetText.end())) << "\" instead of \""
        << std::string(differ.second, std::min(differ.second + 160, analysed.end())) << "\"";
}

// The sheet as a person meets it in the window: opened from the results' Export button, its
// event name typed, its events split by scene with a pattern typed and a token chosen from its
// menu, multicam clips switched off, and its Export button answered with a file name typed in
// the save dialog. The file written is the command line's document with those settings.
class ExportSheetInWindowTest : public testing::MainWindowFixture {};

TEST_F(ExportSheetInWindowTest, WhatIsSetInTheSheetIsWhatItsExportWrites) {
    testing::scanSampleDayInto(services_->controller());
    window_->contentView()->selectTab(SidebarTab::results);
    QWidget* openSheet = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] { return (openSheet = testing::findShown(window_.get(), QStringLiteral("Export FCPXML"))); }, 10));
    const fs::path written = folders_.root() / "Day Two.fcpxml";
    QString preview;
    bool saveDialogCame = false;
    const bool sheetCame = testing::answerModal([&] { EXPECT_TRUE(testing::click(openSheet)); }, [&](QWidget& modal) {
        auto* sheet = qobject_cast<ExportSheet*>(&modal);
        ASSERT_NE(sheet, nullptr) << modal.metaObject()->className();
        sheet->setPlatform([&] {
            // The desktop's save dialog, but no application opened and no alert left waiting.
            ExportSheet::Platform platform = ExportSheet::desktopPlatform();
            platform.open = [](const fs::path&) { return true; };
            platform.alert = [](QWidget*, const QString& message, const QString& informative) {
                ADD_FAILURE() << message.toStdString() << ": " << informative.toStdString();
            };
            return platform;
        }());
        QWidget* eventName = testing::findShown(sheet, QStringLiteral("Event Name"));
        ASSERT_NE(eventName, nullptr);
        ASSERT_TRUE(testing::click(eventName));
        testing::pressKey(sheet, Qt::Key_A, Qt::ControlModifier);
        testing::type(sheet, QStringLiteral("Day Two"));

        ASSERT_TRUE(testing::click(testing::findShown(sheet, QStringLiteral("Split into one Event per Scene"))));
        QWidget* pattern = nullptr;
        ASSERT_TRUE(testing::waitUntil([&] { return (pattern = testing::findShown(sheet, QStringLiteral("Pattern"))); }, 5));
        ASSERT_TRUE(testing::click(pattern));
        testing::pressKey(sheet, Qt::Key_A, Qt::ControlModifier);
        testing::type(sheet, QStringLiteral("{eventName} Sc "));
        auto* tokens = qobject_cast<QToolButton*>(testing::findShown(sheet, QStringLiteral("Insert a token")));
        ASSERT_NE(tokens, nullptr);
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(testing::waitUntil([&] { return tokens->menu()->isVisible(); }, 5));
            EXPECT_TRUE(testing::chooseMenuItem(tokens->menu(), QStringLiteral("{scene:3}  (012)")));
        });
        testing::click(tokens);
        testing::waitUntil([&] { return !tokens->menu()->isVisible(); }, 5);
        preview = sheet->previewText();

        auto* multicam = qobject_cast<design_kit::Chip*>(testing::findShown(sheet, QStringLiteral("Multicam Clips")));
        ASSERT_NE(multicam, nullptr);
        ASSERT_TRUE(testing::click(multicam));
        EXPECT_FALSE(multicam->isSelected());

        QWidget* exportFile = testing::findShown(sheet, QStringLiteral("Export FCPXML file"));
        ASSERT_NE(exportFile, nullptr);
        // Escape in the save dialog: nothing written, and the sheet stays, ready to export.
        EXPECT_TRUE(testing::answerFileDialog([&] { EXPECT_TRUE(testing::click(exportFile)); },
                                              [&](QFileDialog& dialog) { testing::pressKey(&dialog, Qt::Key_Escape); }));
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(exportFile->isEnabled());
        EXPECT_FALSE(sheet->exportError().has_value());
        EXPECT_FALSE(fs::exists(written));
        saveDialogCame = testing::answerFileDialog([&] { EXPECT_TRUE(testing::click(exportFile)); }, [&](QFileDialog& dialog) {
            testing::typeIntoFileDialog(dialog, QString::fromStdString(written.string()));
        });
        if (sheet->isVisible()) sheet->reject();
    });
    ASSERT_TRUE(sheetCame);
    EXPECT_TRUE(saveDialogCame);
    EXPECT_TRUE(preview.contains(QStringLiteral("Preview: Day Two Sc 12A"))) << preview.toStdString();
    ASSERT_TRUE(fs::exists(written));

    const fs::path settings = folders_.root() / "settings.json";
    std::ofstream(settings) << R"({"eventName": "Day Two", "export.splitEventsByScene": true,)"
                            << R"( "export.eventNamePattern": "{eventName} Sc {scene:3}", "generateMulticam": false})";
    const fs::path cli = folders_.root() / "cli.fcpxml";
    const fs::path shoot = testing::sampleShoot();
    QString errors;
    ASSERT_EQ(testing::runCli({QStringLiteral("export"), QStringLiteral("--video"),
                               QString::fromStdString((shoot / "camera").string()), QStringLiteral("--audio"),
                               QString::fromStdString((shoot / "sound").string()), QStringLiteral("--settings"),
                               QString::fromStdString(settings.string()), QStringLiteral("--out"),
                               QString::fromStdString(cli.string())},
                              &errors),
              0)
        << errors.toStdString();
    const std::string document = readFile(written);
    for (const char* event : {"<event name=\"Day Two Sc 12A\"", "<event name=\"Day Two Sc 12B\""})
        EXPECT_NE(document.find(event), std::string::npos) << event;
    EXPECT_EQ(document.find("<mc-clip"), std::string::npos);
    EXPECT_EQ(document, readFile(cli));
}

// The save dialogs open where the run last saved a file: the day's second export and its
// project file go beside the first export. The first one of a run never opens in the folder the
// application happened to be started from.
TEST_F(ExportSheetInWindowTest, SaveDialogsOpenWhereTheLastFileWasSaved) {
    struct WorkingFolder {
        QString before = QDir::currentPath();
        ~WorkingFolder() { QDir::setCurrent(before); }
    } workingFolder;
    const QString startedIn = QString::fromStdString((folders_.root() / "started-here").string());
    ASSERT_TRUE(QDir().mkpath(startedIn) && QDir::setCurrent(startedIn));
    const fs::path exports = folders_.root() / "exports";
    fs::create_directories(exports);
    testing::scanSampleDayInto(services_->controller());
    window_->contentView()->selectTab(SidebarTab::results);

    // Exports from the sheet, answering its save dialog with `file` (none: Escape); the folder
    // the dialog opened in.
    auto exportFromTheSheet = [&](const std::optional<fs::path>& file) {
        QString openedIn;
        // Back in the window once the last sheet has gone, as a person's keys are.
        window_->activateWindow();
        EXPECT_TRUE(testing::waitUntil([&] { return window_->isActiveWindow(); }, 5));
        const bool sheetCame = testing::answerModal([&] { testing::pressKey(window_.get(), Qt::Key_E, Qt::ControlModifier); },
                                                    [&](QWidget& modal) {
            auto* sheet = qobject_cast<ExportSheet*>(&modal);
            ASSERT_NE(sheet, nullptr) << modal.metaObject()->className();
            ExportSheet::Platform platform = ExportSheet::desktopPlatform();
            platform.open = [](const fs::path&) { return true; };
            platform.alert = [](QWidget*, const QString&, const QString&) {};
            sheet->setPlatform(platform);
            QWidget* exportFile = testing::findShown(sheet, QStringLiteral("Export FCPXML file"));
            ASSERT_NE(exportFile, nullptr);
            EXPECT_TRUE(testing::answerFileDialog([&] { EXPECT_TRUE(testing::click(exportFile)); }, [&](QFileDialog& dialog) {
                openedIn = dialog.directory().absolutePath();
                if (file) testing::typeIntoFileDialog(dialog, QString::fromStdString(file->string()));
                else testing::pressKey(&dialog, Qt::Key_Escape);
            }));
            if (sheet->isVisible()) sheet->close();
        });
        EXPECT_TRUE(sheetCame);
        return openedIn;
    };

    EXPECT_NE(exportFromTheSheet(exports / "Day One.fcpxml").toStdString(), startedIn.toStdString());
    ASSERT_TRUE(fs::exists(exports / "Day One.fcpxml"));
    EXPECT_EQ(exportFromTheSheet(std::nullopt).toStdString(), exports.string());

    QString projectOpenedIn;
    window_->activateWindow();
    EXPECT_TRUE(testing::waitUntil([&] { return window_->isActiveWindow(); }, 5));
    EXPECT_TRUE(testing::answerFileDialog([&] { testing::pressKey(window_.get(), Qt::Key_S, Qt::ControlModifier); },
                                          [&](QFileDialog& dialog) {
                                              projectOpenedIn = dialog.directory().absolutePath();
                                              testing::pressKey(&dialog, Qt::Key_Escape);
                                          }));
    EXPECT_EQ(projectOpenedIn.toStdString(), exports.string());
}

}  // namespace export_sheet_test

}  // namespace korvel::app
