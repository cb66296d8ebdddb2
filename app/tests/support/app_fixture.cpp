#include "support/app_fixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QThread>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/tests/support/fixture_ffmpeg.h"
#include "core/controllers/import_controller.h"
#include "shell/controller_bridge.h"
#include "support/user_input.h"
#include "core/platform/user_defaults.h"

namespace fs = std::filesystem;

namespace korvel::app::testing {

namespace {
const char* const kVariables[3] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
const char* const kFolders[3] = {"config", "data", "cache"};
}  // namespace

XdgFolders::XdgFolders() {
    for (int i = 0; i < 3; ++i) {
        saved_[i] = qgetenv(kVariables[i]);
        const fs::path folder = root() / kFolders[i];
        fs::create_directories(folder);
        qputenv(kVariables[i], QByteArray::fromStdString(folder.string()));
    }
}

XdgFolders::~XdgFolders() {
    for (int i = 0; i < 3; ++i) {
        if (saved_[i].isNull())
            qunsetenv(kVariables[i]);
        else
            qputenv(kVariables[i], saved_[i]);
    }
}

std::unique_ptr<AppServices> makeServices(const XdgFolders& folders, std::unique_ptr<korvel::UserDefaults>& defaults,
                                          const korvel::Clock* clock) {
    defaults = std::make_unique<korvel::UserDefaults>(folders.configFolder() / "KorvelSync" / "defaults.json");
    return std::make_unique<AppServices>(AppServices::Options{
        .defaults = defaults.get(), .sessionsDirectory = folders.sessionsFolder(), .clock = clock});
}

bool waitUntil(const std::function<bool()>& done, double seconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > seconds * 1000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void scanSampleDayInto(korvel::ImportController& controller) {
    PlaybackServices::shared().useMediaPlayers();
    controller.videoFolderURL.set(sampleShoot() / "camera");
    controller.audioFolderURL.set(sampleShoot() / "sound");
    bool done = false;
    controller.startScan([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
}

bool scanCameraFolderWith(AppServices& services, QObject* context, const std::function<void()>& whileReading) {
    korvel::ImportController& controller = services.controller();
    bool ran = false;
    const QMetaObject::Connection during =
        QObject::connect(&services.controllerBridge(), &ControllerBridge::changed, context, [&] {
            if (ran || *controller.scanState != korvel::ScanState::probing) return;
            ran = true;
            whileReading();
        });
    controller.videoFolderURL.set(sampleShoot() / "camera");
    bool done = false;
    controller.startScan([&] { done = true; });
    const bool finished = waitUntil([&] { return done; });
    QObject::disconnect(during);
    return ran && finished;
}

namespace {
// The temporary folder as the program found it: a test may point TMPDIR at a folder of its own
// (removed when it ends) while it makes the sample day for the first time.
const fs::path kProgramTemp = fs::temp_directory_path();

// A folder of this process, removed with everything in it when the process ends; a child
// forked by a test that ends through exit() runs this too, and must leave it alone.
struct SampleShootFolder {
    fs::path path;
    pid_t owner = ::getpid();
    ~SampleShootFolder() {
        if (::getpid() != owner) return;
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};
}  // namespace

const fs::path& sampleShoot() {
    static const SampleShootFolder folder{[] {
        const fs::path out = kProgramTemp / ("korvel-app-tests-" + std::to_string(::getpid()));
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SAMPLE_MEDIA_TOOL"), QStringLiteral(KORVEL_SAMPLE_MEDIA_TOOL));
        script.setProcessEnvironment(env);
        script.start(QStringLiteral("bash"), {QStringLiteral(KORVEL_SAMPLE_MEDIA_SCRIPT), QString::fromStdString(out.string())});
        script.waitForFinished(120000);
        EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
        return out;
    }()};
    return folder.path;
}

bool makeShootWithRoomTone(const fs::path& folder) {
    fs::copy(sampleShoot(), folder, fs::copy_options::recursive);
    QProcess recording;
    recording.start(QStringLiteral(KORVEL_SAMPLE_MEDIA_TOOL),
                    {QString::fromStdString((folder / "sound" / "240315_T05_14-1.wav").string()), QStringLiteral("--start"),
                     QStringLiteral("10:04:00:00"), QStringLiteral("--seconds"), QStringLiteral("12"),
                     QStringLiteral("--scene"), QStringLiteral("14"), QStringLiteral("--take"), QStringLiteral("1"),
                     QStringLiteral("--channels"), QStringLiteral("2"), QStringLiteral("--quiet-from"),
                     QStringLiteral("5")});
    recording.waitForFinished(60000);
    QProcess camera;
    camera.start(QStringLiteral("bash"),
                 {QString::fromUtf8(korvel::testing::kFixtureFfmpegScript), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=160x90:rate=24000/1001"),
                  QStringLiteral("-t"), QStringLiteral("3"), QStringLiteral("-timecode"), QStringLiteral("10:04:01:00"),
                  QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                  QString::fromStdString((folder / "camera" / "A001C004_240315.mov").string())});
    camera.waitForFinished(60000);
    return recording.exitCode() == 0 && camera.exitCode() == 0;
}

namespace cli_scan {

nlohmann::json scanOutput(const fs::path& video, const fs::path& audio) {
    QProcess cli;
    cli.start(QStringLiteral(KORVEL_CLI_TOOL), {QStringLiteral("scan"), QStringLiteral("--video"),
                                               QString::fromStdString(video.string()), QStringLiteral("--audio"),
                                               QString::fromStdString(audio.string())});
    cli.waitForFinished(120000);
    return nlohmann::json::parse(cli.readAllStandardOutput().toStdString(), nullptr, false);
}

}  // namespace cli_scan

int cliGroupCount(const fs::path& video, const fs::path& audio) {
    const auto output = cli_scan::scanOutput(video, audio);
    if (output.is_discarded() || !output.contains("groups")) return -1;
    return static_cast<int>(output["groups"].size());
}

std::vector<korvel::MatchStatus> cliMatchStatuses(const fs::path& video, const fs::path& audio) {
    const auto output = cli_scan::scanOutput(video, audio);
    std::vector<korvel::MatchStatus> statuses;
    if (output.is_discarded() || !output.contains("groups")) return statuses;
    for (const auto& group : output["groups"]) statuses.push_back(korvel::MatchStatus::fromJson(group.at("matchStatus")));
    return statuses;
}

int runCli(const QStringList& arguments, QString* errors) {
    QProcess cli;
    cli.start(QStringLiteral(KORVEL_CLI_TOOL), arguments);
    cli.waitForFinished(300000);
    if (errors != nullptr) *errors = QString::fromUtf8(cli.readAllStandardError());
    return cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
}

QByteArray cliOutput(const QStringList& arguments, int* exitCode) {
    QProcess cli;
    cli.start(QStringLiteral(KORVEL_CLI_TOOL), arguments);
    cli.waitForFinished(300000);
    *exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    return cli.readAllStandardOutput();
}

QByteArray cliScanSampleDay(int* exitCode) {
    const fs::path shoot = sampleShoot();
    return cliOutput({QStringLiteral("scan"), QStringLiteral("--video"), QString::fromStdString((shoot / "camera").string()),
                      QStringLiteral("--audio"), QString::fromStdString((shoot / "sound").string())},
                     exitCode);
}

int cliExportSampleDay(const std::string& settingsJson, const fs::path& out, QString* errors) {
    const fs::path shoot = sampleShoot();
    QStringList arguments{QStringLiteral("export"), QStringLiteral("--video"), QString::fromStdString((shoot / "camera").string()),
                          QStringLiteral("--audio"), QString::fromStdString((shoot / "sound").string())};
    if (!settingsJson.empty()) {
        const fs::path settings = out.parent_path() / (out.stem().string() + "-settings.json");
        std::ofstream(settings) << settingsJson;
        arguments << QStringLiteral("--settings") << QString::fromStdString(settings.string());
    }
    arguments << QStringLiteral("--out") << QString::fromStdString(out.string());
    return runCli(arguments, errors);
}

bool exportWithTheSheet(QWidget* window, const fs::path& file, QStringList* alerts) {
    bool sheetCame = false;
    bool dialogCame = false;
    // Alerts are read and closed as they come, at any depth.
    QTimer alertCloser;
    alertCloser.setInterval(20);
    QObject::connect(&alertCloser, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        if (alerts) *alerts << box->text() + QLatin1Char('|') + box->informativeText();
        box->done(QMessageBox::Ok);
    });
    alertCloser.start();
    answerModal([&] { pressKey(window, Qt::Key_E, Qt::ControlModifier); },
                [&](QWidget& sheet) {
                    if (sheet.objectName() != QStringLiteral("ExportSheet")) return;
                    sheetCame = true;
                    QWidget* exportFile = findShown(&sheet, QStringLiteral("Export FCPXML file"));
                    if (!exportFile) {
                        ADD_FAILURE() << "the sheet shows no Export FCPXML button";
                        sheet.close();
                        return;
                    }
                    dialogCame = answerFileDialog([&] { click(exportFile); }, [&](QFileDialog& dialog) {
                        typeIntoFileDialog(dialog, QString::fromStdString(file.string()));
                    });
                    if (sheet.isVisible()) sheet.close();
                });
    alertCloser.stop();
    return sheetCame && dialogCame;
}

}  // namespace korvel::app::testing
