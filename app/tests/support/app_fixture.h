#pragma once
// A fresh application for one test: temporary XDG folders (settings, sessions, caches), the
// real services and controller, and helpers that wait on the event loop.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "shell/app_services.h"
#include "shell/main_window.h"
#include "playback/playback_services.h"
#include "core/models/match_status.h"
#include "core/platform/user_defaults.h"

namespace korvel::app::testing {

// Temporary XDG folders, set for this process while the object lives.
class XdgFolders {
  public:
    XdgFolders();
    ~XdgFolders();
    std::filesystem::path root() const { return std::filesystem::path(dir_.path().toStdString()); }
    std::filesystem::path configFolder() const { return root() / "config"; }
    std::filesystem::path sessionsFolder() const { return root() / "data" / "KorvelSync" / "Korvel Plintar" / "Sessions"; }

  private:
    QTemporaryDir dir_;
    QByteArray saved_[3];
};

// Services as the application makes them, over the settings file of `folders` (with the
// controller on `clock` when given).
std::unique_ptr<AppServices> makeServices(const XdgFolders& folders, std::unique_ptr<korvel::UserDefaults>& defaults,
                                          const korvel::Clock* clock = nullptr);

// Runs the event loop until `done` holds or `seconds` pass; returns whether it held.
bool waitUntil(const std::function<bool()>& done, double seconds = 60);

// The sample shooting day (camera/ and sound/) made by the sample-media script, once per run.
const std::filesystem::path& sampleShoot();
// Scans the sample day in `controller` on the media players and waits until the scan is done.
void scanSampleDayInto(korvel::ImportController& controller);
// Scans the sample day's camera folder alone (its clips without their sound) and runs
// `whileReading` once, as the scan starts reading the files (an event loop turn of `context`);
// true when it ran and the scan then finished.
bool scanCameraFolderWith(AppServices& services, QObject* context, const std::function<void()>& whileReading);
// The sample day copied to `folder` with a take of scene 14 whose recording ends in seven
// seconds of room noise (camera/ and sound/); false when a tool failed.
bool makeShootWithRoomTone(const std::filesystem::path& folder);
// How many sync groups `korvelsync scan` finds in the sample day.
int cliGroupCount(const std::filesystem::path& video, const std::filesystem::path& audio);
// The match statuses of the groups `korvelsync scan` finds, in its order (empty when it fails).
std::vector<korvel::MatchStatus> cliMatchStatuses(const std::filesystem::path& video, const std::filesystem::path& audio);
// Runs `korvelsync` with the arguments in this process's environment (so with the XDG folders
// of the test); its exit code, with its standard error in `errors` when given.
int runCli(const QStringList& arguments, QString* errors = nullptr);

// Runs `korvelsync` with `arguments`: what it wrote to its standard output, its exit code in
// `exitCode` (-1 when it did not end normally).
QByteArray cliOutput(const QStringList& arguments, int* exitCode);
// What `korvelsync scan` of the sample day writes (its JSON), its exit code in `exitCode`.
QByteArray cliScanSampleDay(int* exitCode);

// Exports the sample day with `korvelsync export` and the settings in `settingsJson` (a settings
// file's text; empty: none) into `out`; its exit code, with its standard error in `errors`.
int cliExportSampleDay(const std::string& settingsJson, const std::filesystem::path& out, QString* errors = nullptr);

// Exports as a person does from `window`: Ctrl+E brings the export sheet, its Export button is
// clicked and `file` typed into the save dialog. The texts of alerts that came meanwhile go to
// `alerts` (each closed with its default button). Returns whether the sheet and the dialog came.
bool exportWithTheSheet(QWidget* window, const std::filesystem::path& file, QStringList* alerts = nullptr);

// A test with the real main window shown over fresh services and temporary XDG folders.
class MainWindowFixture : public ::testing::Test {
  protected:
    // The window's pages keep the player factory they are made with: a factory another test
    // left behind would be freed under them by a later useMediaPlayers().
    void SetUp() override {
        PlaybackServices::shared().useMediaPlayers();
        openWindow();
    }
    void TearDown() override {
        window_.reset();
        services_.reset();
    }
    // Opens the window as a start of the application does (the services made anew).
    void openWindow() {
        services_ = makeServices(folders_, defaults_, clock_);
        window_ = std::make_unique<MainWindow>(*services_);
        window_->rememberFrame();
        window_->show();
        // The most recent session is read in the background; tests start from it opened.
        waitUntil([this] { return !services_->isSessionLoading(); });
    }

    XdgFolders folders_;
    // The controller's clock (undo merge windows) when a test sets one before SetUp; the wall
    // clock otherwise.
    const korvel::Clock* clock_ = nullptr;
    std::unique_ptr<korvel::UserDefaults> defaults_;
    std::unique_ptr<AppServices> services_;
    std::unique_ptr<MainWindow> window_;
};

}  // namespace korvel::app::testing
