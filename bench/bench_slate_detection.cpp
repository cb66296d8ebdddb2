// Slate detection over 20 generated clips (4 s each, a slate written from 2 s on) on a machine
// whose cores are all busy: one spinning thread per core, started by the benchmark. The clips
// are read by a process of their own, once as the product runs (every OpenMP setting taken out
// of its environment) and once with OpenMP held to one thread before the process starts
// (`OMP_THREAD_LIMIT=1`), the two in turn. Text recognition with the library's default thread
// team spun against the busy cores and took 20 to 60 times as long. The same comparison on an
// idle machine is reported beside it.
//
// Each run checks what it read: a clip whose scene and take are not read fails the run.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_ratio.h"
#include "bench_size.h"
#include "core/services/detection/slate_detector.h"

extern char** environ;

using namespace korvel;
namespace fs = std::filesystem;

namespace {

constexpr const char* kClipsVariable = "KORVEL_SLATE_BENCH_CLIPS";
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

std::string sceneOf(int clip) { return std::to_string(10 + clip) + "A"; }
std::string takeOf(int clip) { return std::to_string(1 + clip % 9); }

int clipCount() { return bench::sized(20, 2); }

// The clips, written once into a folder of their own under the temporary folder.
fs::path slateClips() {
    const fs::path folder = fs::temp_directory_path() /
                            ("korvel-bench-slates-" + std::to_string(clipCount()));
    fs::create_directories(folder);
    for (int clip = 0; clip < clipCount(); ++clip) {
        const fs::path file = folder / ("clip" + std::to_string(clip) + ".mp4");
        if (fs::exists(file)) continue;
        std::string filters;
        int y = 60;
        for (const std::string& line :
             {"SCENE\\: " + sceneOf(clip), "TAKE " + takeOf(clip), std::string("ROLL A012")}) {
            if (!filters.empty()) filters += ",";
            filters += "drawtext=fontfile=" + std::string(kFont) +
                       ":fontcolor=black:fontsize=56:x=60:y=" + std::to_string(y) + ":text='" +
                       line + "':enable='gte(t,2)'";
            y += 90;
        }
        const fs::path partial = folder / ("partial" + std::to_string(clip) + ".mp4");
        const std::string command =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=white:s=640x360:r=24:d=4 "
            "-vf \"" + filters + "\" -c:v libx264 -g 12 -pix_fmt yuv420p \"" + partial.string() +
            "\"";
        if (std::system(command.c_str()) != 0) return {};
        fs::rename(partial, file);
    }
    return folder;
}

// The child's work: every clip detected by one detector, as the product runs it. Exits with 1
// when a clip's slate is not read.
int detectSlatesIn(const fs::path& folder) {
    SlateDetector detector;
    int wrong = 0;
    for (int clip = 0; clip < clipCount(); ++clip) {
        const auto result =
            detector.detect(folder / ("clip" + std::to_string(clip) + ".mp4"), std::nullopt);
        if (result.ocrScene != sceneOf(clip) || result.ocrTake != takeOf(clip)) {
            std::fprintf(stderr, "clip %d: read scene %s, take %s\n", clip,
                         result.ocrScene.value_or("(none)").c_str(),
                         result.ocrTake.value_or("(none)").c_str());
            ++wrong;
        }
    }
    return wrong == 0 ? 0 : 1;
}

// Runs this program on the clips in a process of its own, with no OpenMP setting from this
// environment and, with `oneThread`, OpenMP held to one thread. True when every slate was read.
bool detectInAProcess(const fs::path& folder, bool oneThread) {
    std::vector<std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string variable = *e;
        if (variable.rfind("OMP_", 0) == 0 || variable.rfind("GOMP_", 0) == 0) continue;
        if (variable.rfind(std::string(kClipsVariable) + "=", 0) == 0) continue;
        variables.push_back(variable);
    }
    variables.push_back(std::string(kClipsVariable) + "=" + folder.string());
    if (oneThread) variables.push_back("OMP_THREAD_LIMIT=1");
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One thread per core spinning for as long as it lives.
class BusyCores {
  public:
    BusyCores() {
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
            threads_.emplace_back([this] {
                uint64_t x = 1;
                while (spinning_.load(std::memory_order_relaxed)) {
                    for (int k = 0; k < 10000; ++k) x = x * 6364136223846793005ull + 1;
                    benchmark::DoNotOptimize(x);
                }
            });
        }
    }
    ~BusyCores() {
        spinning_ = false;
        for (auto& thread : threads_) thread.join();
    }

  private:
    std::atomic<bool> spinning_{true};
    std::vector<std::thread> threads_;
};

void compareWithOneThread(benchmark::State& state, bool busy) {
    const fs::path folder = slateClips();
    if (folder.empty()) {
        state.SkipWithError("could not write the clips");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<BusyCores> load;
        if (busy) load = std::make_unique<BusyCores>();
        bool read = true;
        const auto result = bench::compareWithReference(
            std::to_string(clipCount()) + (busy ? " clips, every core busy" : " clips, idle"),
            "one thread", 1.1, bench::sized(3, 1),
            [&] { read = detectInAProcess(folder, false) && read; },
            [&] { read = detectInAProcess(folder, true) && read; });
        load.reset();
        if (!read) {
            state.SkipWithError("a slate was not read");
            return;
        }
        state.SetIterationTime(result.oursSeconds);
        state.counters["vs_one_thread"] = result.ratio();
        state.counters["ours_s"] = result.oursSeconds;
        state.counters["one_thread_s"] = result.referenceSeconds;
    }
}

void BM_SlateDetectionUnderLoad(benchmark::State& state) { compareWithOneThread(state, true); }
BENCHMARK(BM_SlateDetectionUnderLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SlateDetectionIdle(benchmark::State& state) { compareWithOneThread(state, false); }
BENCHMARK(BM_SlateDetectionIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (const char* folder = std::getenv(kClipsVariable)) return detectSlatesIn(folder);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
