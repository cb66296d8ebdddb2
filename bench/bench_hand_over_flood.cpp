// A flood of second starts handed to the running application: `korvelsync-app` runs with fresh
// folders of its own, and 5,000 requests, each naming a project that cannot be opened, are handed
// to it one after the other as fast as a script can send them, as many second starts would. The
// application shows one alert and counts the rest; every request must be taken, and a request
// after the flood still is. The figure is the time a hand-over takes, from its connection to the
// answer that it was taken.
//   bench_hand_over_flood [--benchmark_repetitions=N]

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFileInfo>
#include <QString>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_size.h"
#include "shell/single_instance.h"
#include "shell/start_request.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The application with its own configuration, data, cache and runtime folders (this process
// takes the same runtime folder, so that it finds the application's socket).
class RunningApp {
  public:
    explicit RunningApp(const fs::path& home) : home_(home) {
        fs::remove_all(home_);
        for (const char* sub : {"config", "data", "cache", "runtime"}) fs::create_directories(home_ / sub);
        ::chmod((home_ / "runtime").c_str(), 0700);
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            if (entry.rfind("XDG_", 0) != 0) env.push_back(entry);
        }
        for (const auto& [name, sub] : {std::pair{"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
                                        {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "runtime"}}) {
            const std::string folder = (home_ / sub).string();
            env.push_back(std::string(name) + "=" + folder);
            ::setenv(name, folder.c_str(), 1);
        }
        if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr)
            env.push_back("QT_QPA_PLATFORM=offscreen");
        std::vector<char*> envp;
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string exe = KORVEL_APP_EXECUTABLE;
        char* argv[] = {exe.data(), nullptr};
        if (posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid_ = 0;
    }
    ~RunningApp() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        fs::remove_all(home_);
    }
    // The application's socket once it listens (within a minute); empty when it does not.
    QString serverName() const {
        const QString name = korvel::app::instanceServerName();
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (pid_ > 0 && !name.isEmpty() && std::chrono::steady_clock::now() < until) {
            if (QFileInfo::exists(name)) return name;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

  private:
    fs::path home_;
    pid_t pid_ = 0;
};

korvel::app::StartRequest missingProject(const fs::path& home, int i) {
    korvel::app::StartRequest request;
    request.projectFile = QString::fromStdString((home / ("missing-" + std::to_string(i) + ".korvelsync")).string());
    return request;
}

void BM_HandOverFlood(benchmark::State& state) {
    const int handOvers = static_cast<int>(state.range(0));
    const fs::path home = fs::temp_directory_path() / ("korvel-bench-flood-" + std::to_string(getpid()));
    for (auto _ : state) {
        state.PauseTiming();
        RunningApp app(home);
        const QString name = app.serverName();
        if (name.isEmpty()) {
            state.SkipWithError("the application did not listen for second starts");
            break;
        }
        state.ResumeTiming();
        int taken = 0;
        for (int i = 0; i < handOvers; ++i)
            if (korvel::app::handOverToRunningInstance(name, missingProject(home, i), 20000)) ++taken;
        state.PauseTiming();
        const bool answersAfter = korvel::app::handOverToRunningInstance(name, missingProject(home, handOvers));
        state.ResumeTiming();
        if (taken != handOvers || !answersAfter) {
            state.SkipWithError("a hand-over was not taken");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * handOvers);
}
BENCHMARK(BM_HandOverFlood)
    ->Arg(korvel::bench::sized(5000, 100))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
