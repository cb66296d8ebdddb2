// FCPXML export speed and memory: a shooting day of N matched groups built in memory (two
// cameras on every take, each take one 4-channel Broadcast Wave recording with iXML scene and
// take), exported with multicam clips on: N synchronized clips, N/2 multicam clips and the
// source-media event, as document text. Reported per size: the time of one export in a process
// that has exported before, the time of its first export, the peak resident memory of the run
// and its growth over the records themselves. Time and memory should grow linearly with N. With
// KORVEL_BENCH_EXPORT_OUT set to a folder, the document of each size is written there
// ("export-<N>.fcpxml"), to compare the output across changes.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_memory.h"
#include "core/platform/user_defaults.h"
#include "core/services/export/fcpxml_exporter.h"

namespace fs = std::filesystem;
using namespace korvel;

namespace {

std::string timecodeAt(int64_t seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld:00",
                  static_cast<long long>(seconds / 3600 % 24),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

// Take t of the day rolls at 08:00 + 40 s × t for 30 s; the sound rolls 2 s before.
std::vector<SyncGroup> shootingDay(int64_t groupCount) {
    std::vector<SyncGroup> groups;
    groups.reserve(static_cast<size_t>(groupCount));
    for (int64_t t = 0; t < groupCount / 2; ++t) {
        const int64_t start = 8 * 3600 + 40 * t;
        const std::string scene = std::to_string(1 + t / 8) + "A";
        const std::string take = std::to_string(1 + t % 8);
        MediaAsset audio(Uuid::random(), "/day/sound/T" + std::to_string(t) + ".WAV",
                         AssetKind::audio);
        audio.sampleRate = 48000;
        audio.channelCount = 4;
        audio.durationSeconds = 34;
        audio.bextTimeReference = static_cast<uint64_t>(start - 2) * 48000;
        IXMLData ixml;
        ixml.scene = scene;
        ixml.take = take;
        ixml.tape = "DAY1";
        audio.ixmlData = ixml;
        for (const char camera : {'A', 'B'}) {
            char name[32];
            std::snprintf(name, sizeof name, "%c001C%04lld.mov", camera, static_cast<long long>(t));
            MediaAsset video(Uuid::random(), fs::path("/day/camera") / name, AssetKind::video);
            video.frameRate = 24;
            video.projectFrameRate = 24;
            video.width = 3840;
            video.height = 2160;
            video.durationSeconds = 30;
            video.startTimecode = StartTimecode(timecodeAt(start));
            groups.emplace_back(Uuid::random(), video,
                                std::vector<AudioMatch>{AudioMatch(Uuid::random(), audio, -2.0, 30.0)},
                                MatchStatus::matched());
        }
    }
    return groups;
}

void BM_ExportShootingDay(benchmark::State& state) {
    const std::vector<SyncGroup> groups = shootingDay(state.range(0));
    const fs::path folder = fs::temp_directory_path() / "korvel-bench-export";
    fs::create_directories(folder);
    UserDefaults defaults(folder / "defaults.json");
    ExportSettings::DefaultsInput input;
    input.eventName = "Day 1";
    input.sourceVideo = groups.front().video;
    input.generateMulticam = true;
    input.groups = groups;
    const ExportSettings settings = ExportSettings::fromUserDefaults(defaults, input);

    const int64_t before = bench::residentBytes();
    bench::resetPeakResident();
    // The first export of a process also pays for the fresh memory it touches; it is reported
    // on its own ("first_export_ms": run one size per process to see it cold), and the timed
    // exports follow it.
    const auto firstStart = std::chrono::steady_clock::now();
    ExportResult last = FCPXMLExporter::exportDocument(groups, {}, settings, defaults);
    const std::chrono::duration<double, std::milli> firstExport =
        std::chrono::steady_clock::now() - firstStart;
    const size_t documentBytes = last.fcpxmlString.size();
    if (const char* outFolder = std::getenv("KORVEL_BENCH_EXPORT_OUT"); outFolder && *outFolder)
        std::ofstream(
            fs::path(outFolder) / ("export-" + std::to_string(state.range(0)) + ".fcpxml"),
            std::ios::binary)
            << last.fcpxmlString;
    last.fcpxmlString = std::string();
    for (auto _ : state) {
        ExportResult result = FCPXMLExporter::exportDocument(groups, {}, settings, defaults);
        benchmark::DoNotOptimize(result.fcpxmlString.data());
    }
    const int64_t peak = bench::peakResidentBytes();
    state.counters["sync_clips"] = static_cast<double>(last.syncClipCount);
    state.counters["multicam_clips"] = static_cast<double>(last.multicamCount);
    state.counters["first_export_ms"] = firstExport.count();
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
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
