// The rescan as its user meets it: `korvelsync scan --audio FOLDER` of 1,000 and 10,000
// eight-channel Broadcast Wave recordings, each run a process of its own timed from its spawn to
// its exit, the scan result going to /dev/null:
//   cold  with an empty probe cache (every file probed, the cache written)
//   warm  with the caches a cold scan and a rescan of the same folder wrote: nothing changed, so
//         the result the rescan kept answers (nothing probed, matched or formatted)
//   warm_entries  the same with the kept result removed first: every file answered from the
//         probe cache, matched and formatted, and the result kept again (a rescan after a
//         change elsewhere does this much)
// The three kinds of run take turns, and which goes first turns too, so that a busy machine
// slows all alike; `cold_vs_warm` is the ratio of the cold and warm medians (goal: at least 3),
// `cold_vs_warm_entries` the same for the rescan from the probe cache's entries.
// The CPU time of each run (user and system, from the kernel) is reported beside it, as a
// figure that moves less with the load than the wall time.
//
// Unlike BM_RescanWarm of bench_probe, which probes in a process that has everything loaded,
// every run here pays what a run of the command line pays: starting the process and loading its
// libraries, reading the settings, starting the workers, reading the whole cache file, matching
// and writing the result.
//
// KORVEL_BENCH_CLI names another build's korvelsync to time instead of this build's.
//
// The recordings (iXML with scene, take and eight named tracks, bext with a time reference,
// three seconds of 24-bit audio declared as a sparse hole, so they cost the disk only their
// headers; a hundred a folder) are written once into $TMPDIR/korvel-cli-rescan-N and reused.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "bench_recordings.h"
#include "bench_size.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using korvel::bench::recordingHeader;
constexpr int kRecordingSeconds = 3;
// A warm rescan at least this many times faster than a cold scan.
constexpr double kWarmGoal = 3;

fs::path recordings(int count) {
    const fs::path folder =
        fs::temp_directory_path() / ("korvel-cli-rescan-" + std::to_string(count));
    if (fs::exists(folder / ".complete")) return folder;
    fs::remove_all(folder);
    const uint32_t dataBytes = korvel::bench::recordingDataBytes(kRecordingSeconds);
    for (int take = 0; take < count; ++take) {
        char sub[16], name[32];
        std::snprintf(sub, sizeof sub, "DAY%03d", take / 100);
        std::snprintf(name, sizeof name, "T%05d.WAV", take);
        fs::create_directories(folder / sub);
        const std::string header = recordingHeader(take, dataBytes, "24000/1001");
        const fs::path file = folder / sub / name;
        std::ofstream(file, std::ios::binary) << header;
        fs::resize_file(file, header.size() + dataBytes);
    }
    std::ofstream(folder / ".complete");
    return folder;
}

struct RunTimes {
    double wallMs = -1;
    double cpuMs = -1;
};

// Runs `argv` with `extraEnv` laid over this environment and its standard output to /dev/null;
// negative times when it did not start or did not exit with 0.
RunTimes timedRun(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& extra : extraEnv)
            replaced = replaced ||
                       entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp, args;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (std::string& arg : argCopy) args.push_back(arg.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {};
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return {};
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    const auto ms = [](const timeval& t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    return {std::chrono::duration<double, std::milli>(end - start).count(),
            ms(usage.ru_utime) + ms(usage.ru_stime)};
}

void BM_CliRescan(benchmark::State& state) {
    const int files = korvel::bench::sized(int(state.range(0)), 20);
    const int rounds = korvel::bench::sized(files <= 1000 ? 15 : 7, 1);
    const fs::path folder = recordings(files);
    const fs::path home =
        fs::temp_directory_path() / ("korvel-bench-cli-rescan-" + std::to_string(getpid()));
    fs::remove_all(home);
    // Settings and session folders shared by every run, both empty; a cache folder for each kind.
    for (const char* sub : {"config", "data", "cold-cache", "warm-cache"})
        fs::create_directories(home / sub);
    const char* other = std::getenv("KORVEL_BENCH_CLI");
    const std::string program = other != nullptr && *other != '\0' ? other : KORVEL_CLI_EXECUTABLE;
    const std::vector<std::string> scan = {program, "scan", "--audio", folder.string()};
    const auto environment = [&](const char* cache) {
        return std::vector<std::string>{"XDG_CONFIG_HOME=" + (home / "config").string(),
                                        "XDG_DATA_HOME=" + (home / "data").string(),
                                        "XDG_CACHE_HOME=" + (home / cache).string()};
    };
    const auto cold = [&] {
        fs::remove_all(home / "cold-cache");
        fs::create_directories(home / "cold-cache");
        return timedRun(scan, environment("cold-cache"));
    };
    const auto warm = [&] { return timedRun(scan, environment("warm-cache")); };
    const auto warmEntries = [&] {
        // The kept results, wherever in the caches folder they are.
        std::vector<fs::path> kept;
        for (const auto& entry : fs::recursive_directory_iterator(home / "warm-cache"))
            if (entry.is_directory() && entry.path().filename() == "ScanResults")
                kept.push_back(entry.path());
        for (const fs::path& folder : kept) fs::remove_all(folder);
        return timedRun(scan, environment("warm-cache"));
    };
    // The warm runs' cache, written by a cold scan; the page cache holds the files from then on.
    if (timedRun(scan, environment("warm-cache")).wallMs < 0) {
        state.SkipWithError("the scan failed");
        fs::remove_all(home);
        return;
    }
    // The rescan that keeps its result.
    if (timedRun(scan, environment("warm-cache")).wallMs < 0) {
        state.SkipWithError("the rescan failed");
        fs::remove_all(home);
        return;
    }
    for (auto _ : state) {
        std::vector<double> wall[3], cpu[3];
        bool failed = false;
        for (int round = 0; round < rounds && !failed; ++round) {
            for (int turn = 0; turn < 3; ++turn) {
                // 0 cold, 1 warm, 2 warm from the entries; the first of a round turns too. A
                // warm run right after the one from the entries finds the result it kept.
                const int kind = (round + turn) % 3;
                const RunTimes times = kind == 0 ? cold() : kind == 1 ? warm() : warmEntries();
                failed = failed || times.wallMs < 0;
                wall[kind].push_back(times.wallMs);
                cpu[kind].push_back(times.cpuMs);
            }
        }
        if (failed) {
            state.SkipWithError("the scan failed");
            break;
        }
        const double coldMs = korvel::bench::medianOf(wall[0]),
                     warmMs = korvel::bench::medianOf(wall[1]),
                     entriesMs = korvel::bench::medianOf(wall[2]);
        const double coldCpuMs = korvel::bench::medianOf(cpu[0]),
                     warmCpuMs = korvel::bench::medianOf(cpu[1]);
        state.counters["files"] = files;
        state.counters["cold_ms"] = coldMs;
        state.counters["warm_ms"] = warmMs;
        state.counters["cold_vs_warm"] = coldMs / warmMs;
        state.counters["cold_cpu_ms"] = coldCpuMs;
        state.counters["warm_cpu_ms"] = warmCpuMs;
        state.counters["cold_vs_warm_cpu"] = coldCpuMs / warmCpuMs;
        state.counters["warm_entries_ms"] = entriesMs;
        state.counters["cold_vs_warm_entries"] = coldMs / entriesMs;
        double load[3] = {};
        if (getloadavg(load, 3) < 1) load[0] = -1;
        std::printf(
            "%d files: cold %.1f ms, warm %.1f ms (medians of %d each, alternated): %.2f × "
            "(goal >= %g); CPU time %.1f against %.1f ms: %.2f ×; warm from the probe cache's "
            "entries %.1f ms: %.2f ×; load %.1f\n",
            files, coldMs, warmMs, rounds, coldMs / warmMs, kWarmGoal, coldCpuMs, warmCpuMs,
            coldCpuMs / warmCpuMs, entriesMs, coldMs / entriesMs, load[0]);
        std::fflush(stdout);
    }
    fs::remove_all(home);
}
BENCHMARK(BM_CliRescan)->Arg(1000)->Arg(10000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
