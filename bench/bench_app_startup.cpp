// Start-up of the desktop application to its first painted main window (goal: under 1 s in a
// Release build). Each iteration starts `korvelsync-app --report-first-paint` with fresh
// settings and session folders; the application prints the milliseconds from the start of its
// `main` to the first paint of its window and closes. The time recorded is the process's own
// start (exec and library loading) up to that report, measured here from the spawn.
// It paints on the X display named by DISPLAY (run it under xvfb-run), else offscreen.
//   bench_app_startup [--benchmark_repetitions=N]

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_size.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Start {
    double spawnToPaintMs = -1;  // measured here
    double mainToPaintMs = -1;   // reported by the application
};

Start startOnce(const fs::path& app, const fs::path& home) {
    fs::remove_all(home);
    for (const char* sub : {"config", "data", "cache"}) fs::create_directories(home / sub);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        if (entry.rfind("XDG_", 0) != 0) env.push_back(entry);
    }
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr)
        env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string exe = app.string();
    std::string flag = "--report-first-paint";
    char* argv[] = {exe.data(), flag.data(), nullptr};
    const auto began = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    Start start;
    if (spawned != 0) {
        close(out[0]);
        return start;
    }
    FILE* stream = fdopen(out[0], "r");
    char line[256];
    while (stream != nullptr && std::fgets(line, sizeof line, stream) != nullptr) {
        double ms = 0;
        if (std::sscanf(line, "first-paint-ms %lf", &ms) == 1) {
            start.spawnToPaintMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
            start.mainToPaintMs = ms;
            break;
        }
    }
    if (stream != nullptr) std::fclose(stream);
    int status = 0;
    waitpid(pid, &status, 0);
    return start;
}

void BM_AppStartToFirstPaint(benchmark::State& state) {
    const fs::path app = KORVEL_APP_EXECUTABLE;
    const fs::path home = fs::temp_directory_path() / ("korvel-bench-app-" + std::to_string(getpid()));
    double mainToPaint = 0;
    for (auto _ : state) {
        const Start start = startOnce(app, home);
        if (start.spawnToPaintMs < 0) {
            state.SkipWithError("the application did not report its first paint");
            break;
        }
        state.SetIterationTime(start.spawnToPaintMs / 1000.0);
        mainToPaint += start.mainToPaintMs;
    }
    if (state.iterations() > 0)
        state.counters["main_to_paint_ms"] = mainToPaint / static_cast<double>(state.iterations());
    fs::remove_all(home);
}
BENCHMARK(BM_AppStartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(korvel::bench::sized(10, 1));

}  // namespace

BENCHMARK_MAIN();
