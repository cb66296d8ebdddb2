// A first start writes its settings and keyboard bindings once the window is on screen: it ends
// with the same files on disk as a start that writes them while the window is built, also when
// the application is closed right after its first paint.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QWidget>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/user_defaults.h"
#include "core/shortcuts/binding_store.h"
#include "playback/playback_services.h"
#include "sessions/session_test_support.h"
#include "shell/app_services.h"
#include "shell/first_paint.h"
#include "shell/main_window.h"
#include "support/app_fixture.h"
#include "support/scoped_temp_folder.h"

namespace korvel::app {
namespace {

namespace fs = std::filesystem;

// Every regular file below a folder with its contents, by path relative to it.
std::map<std::string, std::string> contentsBelow(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            contents[fs::relative(entry.path(), folder).string()] =
                korvel::testing::readText(entry.path());
    return contents;
}

// The settings and bindings files a first start writes, made the plain way: the settings with
// the application's defaults registered, the bindings read and written at once.
std::map<std::string, std::string> plainFirstStartFiles() {
    korvel::testing::ScopedTempFolder root;
    korvel::UserDefaults defaults(root / "config/KorvelSync/defaults.json");
    AppServices::registerDefaults(defaults);
    const korvel::BindingStore store(root / "data/KorvelSync/Korvel Plintar", defaults);
    EXPECT_FALSE(store.startProblem());
    return contentsBelow(root.path());
}

TEST(StartWrites, AFirstStartClosedAtItsFirstPaintLeavesThePlainFirstStartsFiles) {
    const std::map<std::string, std::string> expected = plainFirstStartFiles();
    ASSERT_EQ(expected.size(), 2u);

    testing::XdgFolders folders;
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The window closes in the turn after its first paint, and the run ends.
    app.start(QStringLiteral(KORVEL_DESKTOP_APP), {QStringLiteral("--report-first-paint")});
    ASSERT_TRUE(app.waitForFinished(120'000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(app.readAllStandardOutput().startsWith("first-paint-ms "));
    EXPECT_EQ(contentsBelow(folders.root()), expected);
}

TEST(StartWrites, TheWindowIsOnScreenBeforeTheFirstStartsFilesAndTheyAreThePlainOnes) {
    PlaybackServices::shared().useMediaPlayers();
    testing::XdgFolders folders;
    auto defaults = std::make_unique<korvel::UserDefaults>(folders.configFolder() / "KorvelSync" /
                                                           "defaults.json");
    auto services = std::make_unique<AppServices>(
        AppServices::Options{.defaults = defaults.get(),
                             .sessionsDirectory = folders.sessionsFolder(),
                             .deferStartWrites = true});
    auto window = std::make_unique<MainWindow>(*services);
    const fs::path settings = folders.configFolder() / "KorvelSync" / "defaults.json";
    const fs::path bindings =
        folders.sessionsFolder().parent_path() / korvel::BindingStore::kBindingsFileName;
    const auto written = [&] { return fs::exists(settings) || fs::exists(bindings); };
    // As the application wires it: the writes, then a watcher installed later, which runs first.
    std::vector<std::string> order;
    afterFirstPaint(*window, [&] {
        order.push_back(written() ? "writes, files there" : "writes, nothing on disk yet");
        services->finishStartWrites();
    });
    afterFirstPaint(*window, [&] { order.push_back("painted"); });
    // Built, with the bindings in the menus, and nothing written yet.
    EXPECT_FALSE(written());
    window->show();
    ASSERT_TRUE(testing::waitUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"painted", "writes, nothing on disk yet"}));
    EXPECT_EQ(korvel::testing::readText(settings),
              plainFirstStartFiles().at("config/KorvelSync/defaults.json"));
    EXPECT_EQ(korvel::testing::readText(bindings),
              plainFirstStartFiles().at("data/KorvelSync/Korvel Plintar/keyboard-bindings.json"));
}

}  // namespace
}  // namespace korvel::app
