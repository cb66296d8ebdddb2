// The desktop application's memory with a shooting day of 10,000 clips against the command
// line's scan of the same folders. Each side is a process of its own, started in turn with fresh
// settings, session and cache folders, and its peak resident memory is what the kernel reports
// when it ends:
//   cli  korvelsync scan --video CAMERA --audio SOUND   (the scan JSON goes to /dev/null)
//   app  korvelsync-app --video CAMERA --audio SOUND --report-scan-shown
//        (the application scans the folders as a start with folders does, shows the results,
//        prints "scan-shown-ms N" and closes)
// BM_AppAgainstCliMemory reports both medians and their ratio, `app_vs_cli_memory` (goal: at
// most 1.5).
//
// The day is written once into $TMPDIR/korvel-app-memory-N and reused: N camera clips (copies
// of one tiny QuickTime clip made by ffmpeg, each with its own start timecode) and N eight-track
// Broadcast Wave recordings (headers with scene, take and time reference; the audio is a sparse
// hole, so they cost the disk only their headers), one recording around each clip.
// It paints on the X display named by DISPLAY (run it under scripts/with-xvfb.sh), else offscreen.
//   bench_app_memory [--benchmark_repetitions=N]

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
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
constexpr int kFramesPerSecond = 25;
using korvel::bench::kDayStartSeconds;
using korvel::bench::kTakesSecondsApart;

int run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, const char* out,
        long* peakKiB = nullptr, std::string* firstLine = nullptr);

// A one-second clip whose start timecode is `frames` from midnight, as a 4-byte big-endian frame
// number at `offset` in `clip`.
void writeClip(const fs::path& file, std::string clip, size_t offset, uint32_t frames) {
    for (int i = 0; i < 4; ++i) clip[offset + size_t(i)] = char((frames >> (24 - 8 * i)) & 0xff);
    std::ofstream(file, std::ios::binary) << clip;
}

// The clip every camera file is a copy of, and where its start timecode's frame number is.
std::pair<std::string, size_t> templateClip(const fs::path& folder) {
    const fs::path file = folder / "template.mov";
    const uint32_t frames = uint32_t(kDayStartSeconds + 1) * kFramesPerSecond;
    if (run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "color=c=black:s=64x36:r=25", "-t", "1", "-timecode", "08:00:01:00", "-c:v", "mpeg4", "-q:v", "8",
             file.string()},
            {}, "/dev/null") != 0)
        throw std::runtime_error("ffmpeg could not make the template clip");
    std::ifstream in(file, std::ios::binary);
    std::string clip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const char wanted[4] = {char(frames >> 24), char((frames >> 16) & 0xff), char((frames >> 8) & 0xff),
                            char(frames & 0xff)};
    const size_t offset = clip.find(std::string(wanted, 4));
    if (offset == std::string::npos || clip.find(std::string(wanted, 4), offset + 1) != std::string::npos)
        throw std::runtime_error("the template clip's timecode sample is not where it was expected");
    fs::remove(file);
    return {clip, offset};
}

fs::path shootingDay(int clips) {
    const fs::path folder = fs::temp_directory_path() / ("korvel-app-memory-" + std::to_string(clips));
    if (fs::exists(folder / ".complete")) return folder;
    fs::remove_all(folder);
    fs::create_directories(folder);
    const auto [clip, offset] = templateClip(folder);
    const uint32_t dataBytes = korvel::bench::recordingDataBytes(kRecordingSeconds);
    for (int take = 0; take < clips; ++take) {
        // A hundred files a folder, as a card holds a folder a day.
        char sub[16], name[32];
        std::snprintf(sub, sizeof sub, "DAY%03d", take / 100);
        const fs::path camera = folder / "camera" / sub, sound = folder / "sound" / sub;
        fs::create_directories(camera);
        fs::create_directories(sound);
        std::snprintf(name, sizeof name, "C%05d.MOV", take);
        writeClip(camera / name, clip, offset,
                  uint32_t(kDayStartSeconds + kTakesSecondsApart * take + 1) * kFramesPerSecond);
        std::snprintf(name, sizeof name, "T%05d.WAV", take);
        const fs::path recording = sound / name;
        const std::string header = recordingHeader(take, dataBytes, "25/1");
        std::ofstream(recording, std::ios::binary) << header;
        fs::resize_file(recording, header.size() + dataBytes);
    }
    std::ofstream(folder / ".complete");
    return folder;
}

// Runs `argv` with `extraEnv` added to this environment and its standard output to `out` (or,
// when `firstLine` is given, read up to the first line that starts with it). Returns the exit
// status (-1 when it did not exit normally); `peakKiB` gets its peak resident memory.
int run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, const char* out,
        long* peakKiB, std::string* firstLine) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& extra : extraEnv)
            replaced = replaced || entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp, args;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (std::string& arg : argCopy) args.push_back(arg.data());
    args.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (firstLine != nullptr) {
        if (pipe(pipeFds) != 0) return -1;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (firstLine != nullptr) close(pipeFds[1]);
    if (spawned != 0) {
        if (firstLine != nullptr) close(pipeFds[0]);
        return -1;
    }
    if (firstLine != nullptr) {
        const std::string prefix = *firstLine;
        firstLine->clear();
        FILE* stream = fdopen(pipeFds[0], "r");
        char line[256];
        while (stream != nullptr && std::fgets(line, sizeof line, stream) != nullptr)
            if (firstLine->empty() && std::strncmp(line, prefix.c_str(), prefix.size()) == 0) *firstLine = line;
        if (stream != nullptr) std::fclose(stream);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return -1;
    if (peakKiB != nullptr) *peakKiB = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Fresh settings, session and cache folders for one run.
std::vector<std::string> freshHome(const fs::path& home) {
    fs::remove_all(home);
    for (const char* sub : {"config", "data", "cache"}) fs::create_directories(home / sub);
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (home / "config").string(),
                                    "XDG_DATA_HOME=" + (home / "data").string(),
                                    "XDG_CACHE_HOME=" + (home / "cache").string()};
    if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr)
        env.push_back("QT_QPA_PLATFORM=offscreen");
    return env;
}

void BM_AppAgainstCliMemory(benchmark::State& state) {
    const int clips = korvel::bench::sized(10000, 50);
    const int rounds = korvel::bench::sized(5, 1);
    fs::path day;
    try {
        day = shootingDay(clips);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    const std::string camera = (day / "camera").string(), sound = (day / "sound").string();
    const fs::path home = fs::temp_directory_path() / ("korvel-bench-app-memory-" + std::to_string(getpid()));
    for (auto _ : state) {
        std::vector<double> app, cli;
        for (int round = 0; round < rounds; ++round) {
            // Which side goes first alternates, so that both meet the same load.
            for (int side = 0; side < 2; ++side) {
                const bool appTurn = (side == 0) == (round % 2 == 0);
                long peak = 0;
                int status = 0;
                if (appTurn) {
                    std::string report = "scan-shown-ms";
                    status = run({KORVEL_APP_EXECUTABLE, "--video", camera, "--audio", sound, "--report-scan-shown"},
                                 freshHome(home), nullptr, &peak, &report);
                    if (status == 0 && report.empty()) status = -2;
                } else {
                    status = run({KORVEL_CLI_EXECUTABLE, "scan", "--video", camera, "--audio", sound},
                                 freshHome(home), "/dev/null", &peak);
                }
                if (status != 0) {
                    state.SkipWithError(appTurn ? "the application did not show its scan" : "the scan failed");
                    fs::remove_all(home);
                    return;
                }
                (appTurn ? app : cli).push_back(double(peak) / 1024.0);
            }
        }
        const double appMB = korvel::bench::medianOf(app), cliMB = korvel::bench::medianOf(cli);
        state.counters["app_peak_MB"] = appMB;
        state.counters["cli_peak_MB"] = cliMB;
        state.counters["app_vs_cli_memory"] = appMB / cliMB;
        std::printf("application %.0f MiB, command line %.0f MiB (medians of %d each): %.2f × (goal <= 1.5)\n",
                    appMB, cliMB, rounds, appMB / cliMB);
    }
    fs::remove_all(home);
}
BENCHMARK(BM_AppAgainstCliMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
