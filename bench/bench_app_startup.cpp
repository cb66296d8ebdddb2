// Start-up of the desktop application to its first painted main window (goal: under 1 s in a
// Release build). Each iteration starts `korvelsync-app --report-first-paint` with fresh
// settings and session folders; the application prints the milliseconds from the start of its
// `main` to the first paint of its window and closes. The time recorded is the process's own
// start (exec and library loading) up to that report, measured here from the spawn.
// The reference is an empty Qt Widgets window of the same size (bench/empty_window.cpp), started
// the same way: BM_AppStartAgainstEmptyWindow starts the two in turn and reports the ratio of
// their medians (goal: at most 1.5).
// It paints on the X display named by DISPLAY (run it under scripts/with-xvfb.sh), else offscreen.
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

#include "bench_ratio.h"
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

fs::path benchHome(const char* name) {
    return fs::temp_directory_path() / (std::string("korvel-bench-") + name + "-" + std::to_string(getpid()));
}

void timeStarts(benchmark::State& state, const fs::path& executable, const char* name) {
    const fs::path home = benchHome(name);
    double mainToPaint = 0;
    for (auto _ : state) {
        const Start start = startOnce(executable, home);
        if (start.spawnToPaintMs < 0) {
            state.SkipWithError("the program did not report its first paint");
            break;
        }
        state.SetIterationTime(start.spawnToPaintMs / 1000.0);
        mainToPaint += start.mainToPaintMs;
    }
    if (state.iterations() > 0)
        state.counters["main_to_paint_ms"] = mainToPaint / static_cast<double>(state.iterations());
    fs::remove_all(home);
}

void BM_AppStartToFirstPaint(benchmark::State& state) { timeStarts(state, KORVEL_APP_EXECUTABLE, "app"); }
BENCHMARK(BM_AppStartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(korvel::bench::sized(10, 1));

void BM_EmptyWindowStartToFirstPaint(benchmark::State& state) {
    timeStarts(state, KORVEL_EMPTY_WINDOW_EXECUTABLE, "empty");
}
BENCHMARK(BM_EmptyWindowStartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(korvel::bench::sized(10, 1));

// The application and the empty window started in turn, so that both meet the same load; the
// figure is the ratio of their medians.
void BM_AppStartAgainstEmptyWindow(benchmark::State& state) {
    const fs::path home = benchHome("pair");
    const int pairs = korvel::bench::sized(9, 1);
    for (auto _ : state) {
        std::vector<double> app, empty;
        for (int i = 0; i < pairs; ++i) {
            const Start a = startOnce(KORVEL_APP_EXECUTABLE, home);
            const Start e = startOnce(KORVEL_EMPTY_WINDOW_EXECUTABLE, home);
            if (a.spawnToPaintMs < 0 || e.spawnToPaintMs < 0) {
                state.SkipWithError("a program did not report its first paint");
                fs::remove_all(home);
                return;
            }
            app.push_back(a.spawnToPaintMs);
            empty.push_back(e.spawnToPaintMs);
        }
        const double appMs = korvel::bench::medianOf(app), emptyMs = korvel::bench::medianOf(empty);
        state.SetIterationTime(appMs / 1000.0);
        state.counters["app_ms"] = appMs;
        state.counters["empty_window_ms"] = emptyMs;
        state.counters["vs_empty_window"] = appMs / emptyMs;
    }
    fs::remove_all(home);
}
BENCHMARK(BM_AppStartAgainstEmptyWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
