// FCPXML export speed and memory: a shooting day of N matched groups built in memory (two
// cameras on every take, each take one 4-channel Broadcast Wave recording with iXML scene and
// take), exported with multicam clips on: N synchronized clips, N/2 multicam clips and the
// source-media event, as document text. Reported per size: the time of one export in a process
// that has exported before, the time of the first export of a fresh process and the memory
// that export takes (its peak resident memory over what the process held before it; measured
// in a process of its own, started for each size, since a process that has exported before
// keeps the freed memory resident), the peak resident memory of the run and its growth over
// the records themselves. Each fresh process exports twice, its first export and then a warm
// one, and these processes alternate with the warm exports of this one, five of each. The
// first export against the warm one of the same process, the median over the processes, is
// printed beside its goal (first_vs_warm, first_vs_warm_goal); the ratio of the first
// exports' median to this process's warm median beside it (first_vs_this_warm). Time and
// memory should grow linearly with N. With
// KORVEL_BENCH_EXPORT_OUT set to a folder, the document of each size is written there
// ("export-<N>.fcpxml"), to compare the output across changes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "bench_memory.h"
#include "bench_ratio.h"
#include "bench_shooting_day.h"
#include "bench_size.h"
#include "core/platform/user_defaults.h"
#include "core/services/export/fcpxml_exporter.h"

namespace fs = std::filesystem;
using namespace korvel;

namespace {

// The export of one shooting day with the settings every run uses.
struct Day {
    std::vector<SyncGroup> groups;
    fs::path folder = fs::temp_directory_path() / "korvel-bench-export";
    UserDefaults defaults{(fs::create_directories(folder), folder / "defaults.json")};
    ExportSettings settings;

    explicit Day(int64_t groupCount) : groups(bench::shootingDay(groupCount)) {
        ExportSettings::DefaultsInput input;
        input.eventName = "Day 1";
        input.sourceVideo = groups.front().video;
        input.generateMulticam = true;
        input.groups = groups;
        settings = ExportSettings::fromUserDefaults(defaults, input);
    }
    ExportResult exportDocument() {
        return FCPXMLExporter::exportDocument(groups, {}, settings, defaults);
    }
};

constexpr std::string_view kFirstExportOption = "--first-export";

struct FirstExport {
    double ms = -1;
    double warmMs = -1;  // the export after it, in the same process
    double peakMB = -1;
};

// The first export of a fresh process: this program started again with --first-export N,
// which builds the day, exports it twice and prints the time of each in milliseconds and the
// growth of the peak resident memory over the first, in bytes. Negative figures when that run
// failed.
//
// The first export is compared with the warm one of its own process because, on a virtual
// machine, how fast a process reaches its memory depends on the processor the host gives it
// at the time: the same export takes from one to nearly two times as long from one process to
// the next (and the first and the second export of one process mostly alike), while
// arithmetic in registers runs at one speed. Set against the warm exports of this process
// alone, every first export would be set against one such draw, and a whole run would read
// fast or slow with it.
FirstExport firstExport(int64_t groupCount) {
    const std::string command = "/proc/" + std::to_string(::getpid()) + "/exe " +
                                std::string(kFirstExportOption) + " " + std::to_string(groupCount);
    std::FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr) return {};
    FirstExport first;
    double peakBytes = -1;
    const bool read = std::fscanf(child, "%lf %lf %lf", &first.ms, &first.warmMs, &peakBytes) == 3;
    if (::pclose(child) != 0 || !read) return {};
    first.peakMB = peakBytes / 1e6;
    return first;
}

// The goal for the first export of a fresh process: at most this many times a warm one.
constexpr double kFirstExportGoal = 1.5;

void BM_ExportShootingDay(benchmark::State& state) {
    Day day(state.range(0));

    const int64_t before = bench::residentBytes();
    bench::resetPeakResident();
    // The timed exports follow one untimed export, as in a process that has exported before.
    ExportResult last = day.exportDocument();
    const size_t documentBytes = last.fcpxmlString.size();
    if (const char* outFolder = std::getenv("KORVEL_BENCH_EXPORT_OUT"); outFolder && *outFolder)
        std::ofstream(
            fs::path(outFolder) / ("export-" + std::to_string(state.range(0)) + ".fcpxml"),
            std::ios::binary)
            << last.fcpxmlString;
    last.fcpxmlString = std::string();
    // Every iteration times a warm export here and, alternating with it, a fresh process's
    // first export and the warm one after it: a busy machine slows them alike.
    std::vector<double> warmMs, firstMs, firstWarmMs, firstOverWarm, firstPeakMB;
    for (auto _ : state) {
        state.PauseTiming();
        const FirstExport first = firstExport(state.range(0));
        firstMs.push_back(first.ms);
        firstWarmMs.push_back(first.warmMs);
        firstOverWarm.push_back(first.ms > 0 && first.warmMs > 0 ? first.ms / first.warmMs : -1);
        firstPeakMB.push_back(first.peakMB);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        ExportResult result = day.exportDocument();
        warmMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        benchmark::DoNotOptimize(result.fcpxmlString.data());
    }
    const int64_t peak = bench::peakResidentBytes();
    const double warm = bench::medianOf(warmMs), first = bench::medianOf(firstMs);
    state.counters["sync_clips"] = static_cast<double>(last.syncClipCount);
    state.counters["multicam_clips"] = static_cast<double>(last.multicamCount);
    state.counters["warm_export_ms"] = warm;
    state.counters["first_export_ms"] = first;
    state.counters["first_process_warm_ms"] = bench::medianOf(firstWarmMs);
    // A failed fresh process counts as the slowest, never as a fast one.
    for (double& ratio : firstOverWarm)
        if (ratio < 0) ratio = std::numeric_limits<double>::infinity();
    const double firstOverWarmMedian = bench::medianOf(firstOverWarm);
    state.counters["first_vs_warm"] =
        std::isfinite(firstOverWarmMedian) && firstOverWarmMedian > 0 ? firstOverWarmMedian : -1;
    state.counters["first_vs_this_warm"] = first > 0 && warm > 0 ? first / warm : -1;
    state.counters["first_vs_warm_goal"] = kFirstExportGoal;
    state.counters["first_export_peak_MB"] = bench::medianOf(firstPeakMB);
    state.counters["document_MB"] = static_cast<double>(documentBytes) / 1e6;
    state.counters["peak_rss_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["export_peak_MB"] = static_cast<double>(peak - before) / 1e6;
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExportShootingDay)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Iterations(korvel::bench::sized(5, 1))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && argv[1] == kFirstExportOption) {
        Day day(std::atoll(argv[2]));
        const int64_t before = bench::residentBytes();
        bench::resetPeakResident();
        const auto start = std::chrono::steady_clock::now();
        ExportResult result = day.exportDocument();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(result.fcpxmlString.data());
        const int64_t peakGrowth = bench::peakResidentBytes() - before;
        result = ExportResult();  // as the warm exports of the run: the last result let go
        const auto warmStart = std::chrono::steady_clock::now();
        const ExportResult warm = day.exportDocument();
        const std::chrono::duration<double, std::milli> warmTook =
            std::chrono::steady_clock::now() - warmStart;
        benchmark::DoNotOptimize(warm.fcpxmlString.data());
        std::printf("%.3f %.3f %lld\n", took.count(), warmTook.count(),
                    static_cast<long long>(peakGrowth));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
