// The room-tone builder: its texts, the starting selection, the audition of one channel, and a
// room tone equal to the one the command line builds.
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "shell/app_services.h"
#include "core/audio/audio_file.h"
#include "core/controllers/import_controller.h"
#include "group_list/group_list_pane.h"
#include "room_tone/room_tone_builder.h"
#include "shell/content_view.h"
#include "support/user_input.h"
#include "room_tone/segment_player.h"
#include "support/app_fixture.h"
#include "support/failing_writes.h"

namespace fs = std::filesystem;

namespace korvel::app {

namespace room_tone_test {

korvel::AtmoCandidate candidate(double seconds, const fs::path& file = "/shoot/take.wav", int channel = 0,
                                int64_t start = 0) {
    korvel::AtmoCandidate made;
    made.id = korvel::Uuid::random();
    made.url = file;
    made.channelIndex = channel;
    made.sampleRate = 48000;
    made.startSample = start;
    made.endSample = start + static_cast<int64_t>(seconds * 48000);
    return made;
}

// An output that keeps what it was asked to play.
struct RecordingOutput final : AuditionOutput {
    std::vector<float>* played;
    int* stops;
    RecordingOutput(std::vector<float>* p, int* s) : played(p), stops(s) {}
    void play(std::vector<float> samples, double) override { *played = std::move(samples); }
    void stop() override { ++*stops; }
};

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(RoomToneTexts, DurationsTimeRangesAndTheStartingSelection) {
    EXPECT_EQ(formatRoomToneDuration(30), QStringLiteral("0:30"));
    EXPECT_EQ(formatRoomToneDuration(600), QStringLiteral("10:00"));
    EXPECT_EQ(formatRoomToneDuration(95.9), QStringLiteral("1:35"));
    EXPECT_EQ(formatRoomToneDuration(90), QStringLiteral("1:30"));

    korvel::AtmoCandidate late = candidate(0.5);
    late.startSample = static_cast<int64_t>(75.5 * 48000);
    late.endSample = static_cast<int64_t>(3725.25 * 48000);
    EXPECT_EQ(candidateTimeRange(late), QStringLiteral("01:15.50 – 62:05.25"));
    EXPECT_EQ(candidateTimeRange(candidate(2)), QStringLiteral("00:00.00 – 00:02.00"));

    const std::vector<korvel::AtmoCandidate> four = {candidate(25), candidate(30), candidate(10), candidate(40)};
    EXPECT_EQ(preselectedCandidates(four), (std::set<korvel::Uuid>{four[0].id, four[1].id, four[2].id}));
    const std::vector<korvel::AtmoCandidate> longFirst = {candidate(90), candidate(20)};
    EXPECT_EQ(preselectedCandidates(longFirst), std::set<korvel::Uuid>{longFirst[0].id});
    const std::vector<korvel::AtmoCandidate> short40 = {candidate(15), candidate(25)};
    EXPECT_EQ(preselectedCandidates(short40).size(), 2u);
}

TEST(SegmentPlayerTest, PlaysTheCandidatesChannelAloneAndTogglesOff) {
    testing::XdgFolders folders;
    const fs::path file = folders.root() / "two.wav";
    {
        auto writer = korvel::AudioFileWriter::create(file, 48000, 2);
        ASSERT_TRUE(writer.has_value());
        std::vector<float> frames;
        for (int i = 0; i < 4800; ++i) {
            frames.push_back(0.1f);                  // channel 1: the boom
            frames.push_back(0.25f + i * 1e-5f);     // channel 2: the lav
        }
        ASSERT_TRUE(writer->write(frames));
        ASSERT_TRUE(writer->commit());
    }
    std::vector<float> played;
    int stops = 0;
    SegmentPlayer player(std::make_unique<RecordingOutput>(&played, &stops));
    korvel::AtmoCandidate lav = candidate(0.02, file, 1, 100);
    player.toggle(lav);
    EXPECT_EQ(player.playingID(), lav.id);
    ASSERT_EQ(played.size(), 960u);
    for (std::size_t i = 0; i < played.size(); ++i) EXPECT_FLOAT_EQ(played[i], 0.25f + (100 + i) * 1e-5f);
    player.toggle(lav);
    EXPECT_FALSE(player.playingID().has_value());
    // It stops by itself after the candidate's length.
    player.toggle(lav);
    ASSERT_TRUE(testing::waitUntil([&] { return !player.playingID().has_value(); }, 5));
    // A missing file plays nothing.
    played.clear();
    player.toggle(candidate(1, folders.root() / "missing.wav"));
    EXPECT_FALSE(player.playingID().has_value());
    EXPECT_TRUE(played.empty());
}

// Makes a day whose scene has quiet stretches in `shoot` and scans it to the end.
void scanShootWithRoomTone(korvel::ImportController& controller, const fs::path& shoot) {
    ASSERT_TRUE(testing::makeShootWithRoomTone(shoot));
    controller.videoFolderURL.set(shoot / "camera");
    controller.audioFolderURL.set(shoot / "sound");
    controller.startScan();
    ASSERT_TRUE(testing::waitUntil([&] { return *controller.scanState == korvel::ScanState::done; }, 300));
}

// The first scene with a quiet stretch and the section of its rows, once the section is on screen
// with its Generate button (a layout shows the widgets added to it in a later turn of the event
// loop than the one that adds them): the scene's Select all button, or null.
QPushButton* firstSceneOnScreen(RoomToneBuilder& builder, QWidget** section) {
    QPushButton* all = nullptr;
    const bool shown = testing::waitUntil([&] {
        for (const std::string& scene : builder.scenes()) {
            if (builder.candidates(scene).empty()) continue;
            all = builder.selectAllButton(scene);
            if (all == nullptr) return false;
            *section = all->parentWidget()->parentWidget();
            while (*section && !testing::findShown(*section, QStringLiteral("Generate")))
                *section = (*section)->parentWidget();
            return *section != nullptr && all->isVisible();
        }
        return false;
    }, 30);
    return shown ? all : nullptr;
}

class RoomToneBuilderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedTmp_ = qgetenv("TMPDIR");
        // The builder writes into the temporary folder: one of this test's own.
        fs::create_directories(folders_.root() / "tmp");
        qputenv("TMPDIR", QByteArray::fromStdString((folders_.root() / "tmp").string()));
        services_ = testing::makeServices(folders_, defaults_);
    }
    void TearDown() override {
        services_.reset();
        if (savedTmp_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp_);
    }

    testing::XdgFolders folders_;
    QByteArray savedTmp_;
    std::unique_ptr<korvel::UserDefaults> defaults_;
    std::unique_ptr<AppServices> services_;
};

// The settings stand above the scenes' sections, shown once quiet stretches were found.
TEST_F(RoomToneBuilderTest, TheRoomToneSettingsShowTheLengthAndReachTheSession) {
    ASSERT_NO_FATAL_FAILURE(scanShootWithRoomTone(services_->controller(), folders_.root() / "shoot"));
    RoomToneBuilder builder(*services_, std::make_unique<SilentAuditionOutput>());
    builder.show();
    ASSERT_TRUE(testing::waitUntil([&] { return !builder.isLoading(); }, 300));
    ASSERT_FALSE(builder.scenes().empty());
    auto* length = builder.findChild<QLabel*>(QStringLiteral("atmoLength"));
    ASSERT_NE(length, nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return length->isVisible(); }, 30));
    EXPECT_EQ(testing::shownText(length), QStringLiteral("3:00"));
    defaults_->set("atmo.duration", 95.9);
    EXPECT_EQ(testing::shownText(length), QStringLiteral("1:35"));
    EXPECT_EQ(testing::shownText(builder.findChild<QLabel*>(QStringLiteral("atmoOutputPath"))),
              QStringLiteral("Temp directory (default)"));
    EXPECT_TRUE(*services_->controller().atmo.includeInExport);
    auto* include = qobject_cast<QCheckBox*>(
        testing::findShown(&builder, QStringLiteral("Include in FCPXML export (as connected clip)")));
    ASSERT_NE(include, nullptr);
    // Scrolled to, as a person does, once the sections below it are laid out.
    auto* scroll = builder.findChild<QScrollArea*>();
    ASSERT_TRUE(testing::waitUntil([&] {
        scroll->ensureWidgetVisible(include);
        QApplication::processEvents();
        return testing::reachable(include);
    }, 30));
    ASSERT_TRUE(testing::click(include));
    EXPECT_FALSE(*services_->controller().atmo.includeInExport);
    EXPECT_FALSE(defaults_->boolValue("atmo.includeInExport", true));
}

// The last result's button opens the folder in the desktop's file manager and says so.
TEST_F(RoomToneBuilderTest, TheLastResultIsShownInItsFolder) {
    RoomToneBuilder builder(*services_, std::make_unique<SilentAuditionOutput>());
    ASSERT_TRUE(testing::waitUntil([&] { return !builder.isLoading(); }, 60));
    QPushButton* show = nullptr;
    for (auto* button : builder.findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->text().contains(QStringLiteral("Finder"))) << button->text().toStdString();
        EXPECT_FALSE(button->accessibleName().contains(QStringLiteral("Finder")))
            << button->accessibleName().toStdString();
        if (button->text() == QStringLiteral("Show in Folder")) show = button;
    }
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->accessibleName(), QStringLiteral("Show the atmo file's folder"));
}

TEST_F(RoomToneBuilderTest, ARoomToneBuiltInTheSheetIsTheCommandLinesFile) {
    const fs::path shoot = folders_.root() / "shoot";
    korvel::ImportController& controller = services_->controller();
    ASSERT_NO_FATAL_FAILURE(scanShootWithRoomTone(controller, shoot));

    std::vector<float> played;
    int stops = 0;
    RoomToneBuilder builder(*services_, std::make_unique<RecordingOutput>(&played, &stops));
    ASSERT_TRUE(testing::waitUntil([&] { return !builder.isLoading(); }, 300));
    ASSERT_FALSE(builder.scenes().empty());

    const fs::path out = folders_.root() / "cli" / "day.fcpxml";
    fs::create_directories(out.parent_path());
    QString errors;
    ASSERT_EQ(testing::runCli({QStringLiteral("export"), QStringLiteral("--video"),
                               QString::fromStdString((shoot / "camera").string()), QStringLiteral("--audio"),
                               QString::fromStdString((shoot / "sound").string()), QStringLiteral("--out"),
                               QString::fromStdString(out.string()), QStringLiteral("--room-tone")},
                              &errors),
              0)
        << errors.toStdString();

    int built = 0;
    for (const std::string& scene : builder.scenes()) {
        SCOPED_TRACE(scene);
        // A scene without quiet stretches has nothing to build, here as on the command line.
        if (builder.candidates(scene).empty()) {
            EXPECT_EQ(builder.summaryText(scene), QStringLiteral("0 candidates · 0 selected · 0.0 s of source material"));
            // Nor anything to select.
            ASSERT_NE(builder.selectAllButton(scene), nullptr);
            EXPECT_FALSE(builder.selectAllButton(scene)->isEnabled());
            continue;
        }
        ++built;
        ASSERT_TRUE(builder.selectAllButton(scene)->isEnabled());
        // The command line stitches from every candidate of the scene.
        if (builder.selection(scene).size() != builder.candidates(scene).size()) builder.toggleAll(scene);
        EXPECT_EQ(builder.summaryText(scene).section(QStringLiteral(" · "), 1, 1),
                  QStringLiteral("%1 selected").arg(builder.candidates(scene).size()));
        builder.generate(scene);
        EXPECT_TRUE(builder.isGenerating(scene));
        ASSERT_TRUE(testing::waitUntil([&] { return !builder.isGenerating(scene); }, 300));
        const QString status = builder.status(scene).value_or(QString());
        ASSERT_TRUE(status.startsWith(QStringLiteral("✓ Generated: "))) << status.toStdString();
        const std::string name = status.mid(13).toStdString();
        const fs::path sheetFile = folders_.root() / "tmp" / name;
        ASSERT_TRUE(fs::exists(sheetFile));
        ASSERT_TRUE(fs::exists(out.parent_path() / name)) << name;
        EXPECT_EQ(readFile(sheetFile), readFile(out.parent_path() / name));
    }
    EXPECT_EQ(built, 1);
    // The built room tone is a wild track of the session now.
    EXPECT_FALSE(controller.wildTracks->empty());
}

// A scene's rows as a person works them: an Include box takes its stretch in or out of the
// summary and of the room tone built, Select all and Clear take every row, Generate waits for a
// row to be chosen, the audition button plays its stretch and stops it, and the output folder
// chosen with Choose... is where the file is written until Reset to default; the length and the
// role set in the section below are what the export reads.
TEST_F(RoomToneBuilderTest, TheRowsChosenAreTheRoomToneBuiltInTheChosenFolder) {
    const fs::path shoot = folders_.root() / "shoot";
    ASSERT_NO_FATAL_FAILURE(scanShootWithRoomTone(services_->controller(), shoot));
    std::vector<float> played;
    int stops = 0;
    RoomToneBuilder builder(*services_, std::make_unique<RecordingOutput>(&played, &stops));
    builder.show();
    ASSERT_TRUE(testing::waitUntil([&] { return !builder.isLoading(); }, 300));
    QWidget* section = nullptr;
    QPushButton* all = firstSceneOnScreen(builder, &section);
    ASSERT_NE(all, nullptr) << "no scene with a quiet stretch on screen";
    std::string scene;
    for (const std::string& name : builder.scenes())
        if (!builder.candidates(name).empty() && builder.selectAllButton(name) == all) scene = name;
    ASSERT_FALSE(scene.empty());
    auto* scroll = builder.findChild<QScrollArea*>();
    auto clickSeen = [&](QWidget* control) {
        if (control == nullptr) return false;
        scroll->ensureWidgetVisible(control);
        QApplication::processEvents();
        return testing::click(control);
    };
    auto named = [&](const QString& name) {
        std::vector<QPushButton*> found;
        for (QPushButton* button : section->findChildren<QPushButton*>())
            if (button->isVisible() && button->accessibleName() == name) found.push_back(button);
        return found;
    };
    auto selected = [&] { return builder.summaryText(scene).section(QStringLiteral(" · "), 1, 1); };
    const std::size_t rows = builder.candidates(scene).size();
    QWidget* generate = testing::findShown(section, QStringLiteral("Generate"));

    // Every row, then none: Generate has nothing to build then.
    if (testing::shownText(all) == QStringLiteral("Select all")) {
        ASSERT_TRUE(clickSeen(all));
    }
    EXPECT_EQ(testing::shownText(all), QStringLiteral("Clear"));
    EXPECT_EQ(selected(), QStringLiteral("%1 selected").arg(rows));
    for (QPushButton* include : named(QStringLiteral("Include"))) EXPECT_TRUE(include->isChecked());
    ASSERT_TRUE(clickSeen(all));
    EXPECT_EQ(testing::shownText(all), QStringLiteral("Select all"));
    EXPECT_EQ(selected(), QStringLiteral("0 selected"));
    EXPECT_FALSE(generate->isEnabled());

    // The first row alone.
    const std::vector<QPushButton*> includes = named(QStringLiteral("Include"));
    ASSERT_EQ(includes.size(), rows);
    ASSERT_TRUE(clickSeen(includes.front()));
    EXPECT_TRUE(includes.front()->isChecked());
    EXPECT_EQ(selected(), QStringLiteral("1 selected"));
    EXPECT_TRUE(generate->isEnabled());
    const korvel::AtmoCandidate first = builder.candidates(scene).front();
    EXPECT_TRUE(builder.summaryText(scene).endsWith(QStringLiteral("%1 s of source material").arg(QString::asprintf("%.1f", first.durationSeconds()))));

    // The target length, moved with the slider's keys, is shown beside it in seconds.
    QSlider* target = nullptr;
    for (QSlider* slider : section->findChildren<QSlider*>())
        if (slider->isVisible() && slider->accessibleName() == QStringLiteral("Target")) target = slider;
    ASSERT_NE(target, nullptr);
    auto targetShown = [&] {
        for (QLabel* label : section->findChildren<QLabel*>())
            if (label->isVisible() && label->text().endsWith(QStringLiteral(" s")) && label->text().size() <= 5) return label->text();
        return QString();
    };
    ASSERT_TRUE(clickSeen(target));
    for (const auto& [key, text] : {std::pair{Qt::Key_End, "300 s"}, std::pair{Qt::Key_Left, "295 s"}, std::pair{Qt::Key_Home, "10 s"}}) {
        testing::pressKey(&builder, key);
        EXPECT_EQ(targetShown(), QString::fromUtf8(text));
    }

    // Its audition plays it, and a second click stops it.
    const std::vector<QPushButton*> auditions = named(QStringLiteral("Audition"));
    ASSERT_EQ(auditions.size(), rows);
    ASSERT_TRUE(clickSeen(auditions.front()));
    EXPECT_EQ(testing::accessibleName(auditions.front()), QStringLiteral("Stop audition"));
    EXPECT_EQ(static_cast<int64_t>(played.size()), first.endSample - first.startSample);
    ASSERT_TRUE(clickSeen(auditions.front()));
    EXPECT_EQ(testing::accessibleName(auditions.front()), QStringLiteral("Audition"));

    // The output folder, chosen in the dialog Choose... brings.
    const fs::path chosen = folders_.root() / "atmo out";
    fs::create_directories(chosen);
    QWidget* choose = testing::findShown(&builder, QStringLiteral("Choose atmo output directory"));
    ASSERT_TRUE(testing::answerFileDialog([&] { EXPECT_TRUE(clickSeen(choose)); }, [&](QFileDialog& dialog) {
        testing::typeIntoFileDialog(dialog, QString::fromStdString(chosen.string()));
    }));
    auto* folder = builder.findChild<QLabel*>(QStringLiteral("atmoOutputPath"));
    EXPECT_EQ(folder->text(), QString::fromStdString(chosen.string()));

    ASSERT_TRUE(clickSeen(generate));
    ASSERT_TRUE(testing::waitUntil([&] { return !builder.isGenerating(scene); }, 300));
    const QString status = builder.status(scene).value_or(QString());
    ASSERT_TRUE(status.startsWith(QStringLiteral("✓ Generated: "))) << status.toStdString();
    const fs::path file = chosen / status.mid(13).toStdString();
    const auto info = korvel::audioFileInfo(file);
    ASSERT_TRUE(info) << file;
    // The one stretch chosen, as long as its row says.
    EXPECT_NEAR(info->durationSeconds(), first.durationSeconds(), 0.01);
    EXPECT_FALSE(fs::exists(folders_.root() / "tmp" / file.filename()));

    // The length slider, moved with its keys, and a role chosen from the Presets menu are the
    // settings the export reads.
    QSlider* length = nullptr;
    for (QSlider* slider : builder.findChildren<QSlider*>())
        if (slider->isVisible() && slider->accessibleName() == QStringLiteral("Length")) length = slider;
    ASSERT_NE(length, nullptr);
    auto* shown = builder.findChild<QLabel*>(QStringLiteral("atmoLength"));
    ASSERT_TRUE(clickSeen(length));
    const struct {
        Qt::Key key;
        const char* text;
        double seconds;
    } presses[] = {{Qt::Key_End, "10:00", 600}, {Qt::Key_Left, "9:50", 590}, {Qt::Key_Home, "0:30", 30}};
    for (const auto& press : presses) {
        SCOPED_TRACE(press.text);
        testing::pressKey(&builder, press.key);
        EXPECT_EQ(shown->text(), QString::fromUtf8(press.text));
        EXPECT_EQ(defaults_->doubleValue("atmo.duration", 0), press.seconds);
    }

    auto* presets = qobject_cast<QToolButton*>(testing::findShown(&builder, QStringLiteral("Presets")));
    ASSERT_NE(presets, nullptr);
    scroll->ensureWidgetVisible(presets);
    ASSERT_TRUE(testing::chooseFromMenuButton(presets, QStringLiteral("effects.room-tone")));
    EXPECT_EQ(defaults_->stringValue("atmo.audioRole", ""), "effects.room-tone");
    QLineEdit* role = nullptr;
    for (QLineEdit* field : builder.findChildren<QLineEdit*>())
        if (field->isVisible() && field->placeholderText() == QStringLiteral("e.g. effects.atmosphere")) role = field;
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->text(), QStringLiteral("effects.room-tone"));

    QWidget* reset = testing::findShown(&builder, QStringLiteral("Reset to default"));
    ASSERT_TRUE(clickSeen(reset));
    EXPECT_EQ(folder->text(), QStringLiteral("Temp directory (default)"));
    EXPECT_FALSE(reset->isVisible());
}

// A disk that fills while the room tone is written: the scene's line says why under its
// Generate button, which can be pressed again, and no room tone, whole or cut, is left.
TEST_F(RoomToneBuilderTest, ARoomToneTheDiskRefusesSaysWhyUnderItsScene) {
    const fs::path shoot = folders_.root() / "shoot";
    ASSERT_NO_FATAL_FAILURE(scanShootWithRoomTone(services_->controller(), shoot));
    RoomToneBuilder builder(*services_, std::make_unique<SilentAuditionOutput>());
    builder.show();
    ASSERT_TRUE(testing::waitUntil([&] { return !builder.isLoading(); }, 300));
    QWidget* section = nullptr;
    QPushButton* all = firstSceneOnScreen(builder, &section);
    ASSERT_NE(all, nullptr) << "no scene with a quiet stretch on screen";
    if (testing::shownText(all) == QStringLiteral("Select all")) {
        ASSERT_TRUE(testing::click(all));
    }
    QWidget* generate = testing::findShown(section, QStringLiteral("Generate"));
    QString said;
    {
        const korvel::testing::FailingWrites full(1, ENOSPC, true);
        ASSERT_TRUE(testing::click(generate));
        ASSERT_TRUE(testing::waitUntil([&] {
            for (QLabel* label : section->findChildren<QLabel*>())
                if (label->isVisible() && label->text().startsWith(QStringLiteral("✗ "))) said = label->text();
            return !said.isEmpty();
        }, 300));
    }
    const QString folder = QString::fromStdString((folders_.root() / "tmp").string());
    EXPECT_TRUE(said.contains(QStringLiteral(" audio file %1/").arg(folder))) << said.toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral("=Atmo.wav: No space left on device"))) << said.toStdString();
    EXPECT_TRUE(generate->isEnabled());
    for (const auto& entry : fs::directory_iterator(folders_.root() / "tmp"))
        EXPECT_EQ(entry.path().filename().string().find("=Atmo.wav"), std::string::npos) << entry.path();
}

// The builder as a person uses it: chosen from the File menu, a scene's quiet stretches all
// selected and generated with its buttons, the sheet closed with Done; the result is said under
// the scene and joins the clip list as a wild track.
class RoomToneInWindowTest : public testing::MainWindowFixture {
  protected:
    RoomToneInWindowTest() : savedTmp_(qgetenv("TMPDIR")) {
        fs::create_directories(folders_.root() / "tmp");
        qputenv("TMPDIR", QByteArray::fromStdString((folders_.root() / "tmp").string()));
    }
    ~RoomToneInWindowTest() override {
        if (savedTmp_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp_);
    }
    QByteArray savedTmp_;
};

TEST_F(RoomToneInWindowTest, ARoomToneIsBuiltWithTheSheetsButtonsAndJoinsTheClipList) {
    const fs::path shoot = folders_.root() / "shoot";
    korvel::ImportController& controller = services_->controller();
    ASSERT_NO_FATAL_FAILURE(scanShootWithRoomTone(controller, shoot));
    // The day's own atmo recording is a wild track already.
    const std::size_t wildTracks = controller.wildTracks->size();

    QString said;
    const bool came = testing::answerModal(
        [&] { EXPECT_TRUE(testing::chooseFromMenuBar(window_.get(), QStringLiteral("File"), QStringLiteral("Room Tone Builder…"))); },
        [&](QWidget& modal) {
            auto* builder = qobject_cast<RoomToneBuilder*>(&modal);
            ASSERT_NE(builder, nullptr) << modal.metaObject()->className();
            ASSERT_TRUE(testing::waitUntil([&] { return !builder->isLoading(); }, 300));
            // The first scene with a quiet stretch, once its section is on screen with its button.
            QWidget* section = nullptr;
            QPushButton* all = firstSceneOnScreen(*builder, &section);
            ASSERT_NE(all, nullptr) << "no scene with a quiet stretch on screen";
            if (testing::shownText(all) == QStringLiteral("Select all")) {
                ASSERT_TRUE(testing::click(all));
            }
            EXPECT_EQ(testing::shownText(all), QStringLiteral("Clear"));
            QWidget* generate = testing::findShown(section, QStringLiteral("Generate"));
            ASSERT_TRUE(testing::click(generate));
            QLabel* status = nullptr;
            ASSERT_TRUE(testing::waitUntil([&] {
                for (QLabel* label : section->findChildren<QLabel*>())
                    if (label->isVisible() && label->text().startsWith(QStringLiteral("✓ Generated: "))) status = label;
                return status != nullptr;
            }, 300));
            said = status->text();
            EXPECT_TRUE(generate->isEnabled());
            ASSERT_TRUE(testing::click(testing::findShown(builder, QStringLiteral("Done"))));
        });
    ASSERT_TRUE(came);
    const QString name = said.mid(13);
    EXPECT_TRUE(fs::exists(folders_.root() / "tmp" / name.toStdString())) << name.toStdString();
    EXPECT_EQ(controller.wildTracks->size(), wildTracks + 1);
    GroupListModel& list = *window_->contentView()->groupList()->model();
    QStringList shown;
    for (int row = 0; row < list.rowCount(); ++row)
        if (list.entry(row).kind == GroupListEntry::Kind::wildTrack) shown << list.entry(row).label;
    EXPECT_TRUE(shown.contains(QFileInfo(name).completeBaseName()) || shown.contains(name)) << shown.join(", ").toStdString();
}

}  // namespace room_tone_test

}  // namespace korvel::app
