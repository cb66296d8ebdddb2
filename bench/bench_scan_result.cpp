// Writing a large scan result: 10,000 eight-channel recordings as a warm rescan of a recording day
// finds them (bext, iXML with scene, take and eight named tracks, start timecode), every one also
// a wild track, written whole to a sink that keeps nothing. The same records built as JSON trees
// and dumped one by one are timed beside it for comparison. Target: the result in at most 15 ms.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_size.h"
#include "core/platform/json_file.h"
#include "core/services/scan/scan_pipeline.h"
#include "core/services/scan/scan_result_writer.h"

using namespace korvel;

namespace {

const int kRecordings = korvel::bench::sized(10000, 100);

ScanOutcome recordings(int count) {
    ScanOutcome made;
    for (int take = 0; take < count; ++take) {
        char name[64];
        std::snprintf(name, sizeof name, "/media/day/DAY%03d/T%05d.WAV", take / 100, take);
        MediaAsset asset(Uuid::random(), name, AssetKind::audio);
        const uint64_t reference = (8ull * 3600 + 40ull * take) * 48000;
        asset.startTimecode = StartTimecode::of(
            Timecode::fromSeconds(static_cast<double>(reference) / 48000, TimecodeRate::fps23_976));
        asset.durationSeconds = 3.0;
        asset.contentCreatedDate = dateFromReferenceSeconds(795'268'800.0 + take);
        asset.channelCount = 8;
        asset.sampleRate = 48000;
        asset.bextTimeReference = reference;
        asset.bextOriginator = "BENCH RECORDER";
        IXMLData ixml;
        ixml.project = "BENCH";
        ixml.scene = std::to_string(1 + take / 8) + "A";
        ixml.take = std::to_string(1 + take % 8);
        ixml.tape = "DAY01";
        ixml.timecodeRate = "24000/1001";
        for (int c = 1; c <= 8; ++c) ixml.tracks.push_back({c, "Track " + std::to_string(c)});
        asset.ixmlData = ixml;
        made.result.audioAssets.push_back(asset);
    }
    made.matches.emplace();
    made.matches->wildTracks = ScanPipeline::wildTracks({}, made.result.audioAssets, {});
    return made;
}

const ScanOutcome& dayOfRecordings() {
    static const ScanOutcome outcome = recordings(kRecordings);
    return outcome;
}

// Writes the result of `outcome` once an iteration, counting its bytes.
void writeResultOf(benchmark::State& state, const ScanOutcome& outcome) {
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        writeScanResult(outcome, [&](std::string_view piece) { bytes += piece.size(); });
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_ScanResult(benchmark::State& state) { writeResultOf(state, dayOfRecordings()); }
BENCHMARK(BM_ScanResult)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(korvel::bench::sized(2.0, 0.01));

// A thousand recordings, as a warm rescan of a thousand files writes them (on three threads).
void BM_ThousandRecordingsResult(benchmark::State& state) {
    static const ScanOutcome outcome = recordings(korvel::bench::sized(1000, 100));
    writeResultOf(state, outcome);
}
BENCHMARK(BM_ThousandRecordingsResult)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A hundred recordings: few enough to be formatted on the calling thread alone.
void BM_SmallScanResult(benchmark::State& state) {
    static const ScanOutcome outcome = recordings(100);
    for (auto _ : state) {
        size_t bytes = 0;
        writeScanResult(outcome, [&](std::string_view piece) { bytes += piece.size(); });
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_SmallScanResult)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The recordings alone as trees dumped one by one, on one thread.
void BM_RecordsAsTrees(benchmark::State& state) {
    const ScanOutcome& outcome = dayOfRecordings();
    std::string text;
    for (auto _ : state) {
        text.clear();
        for (const MediaAsset& asset : outcome.result.audioAssets)
            appendPrettyJson(text, asset.toJson(), 4);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_RecordsAsTrees)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(korvel::bench::sized(2.0, 0.01));

}  // namespace

BENCHMARK_MAIN();
