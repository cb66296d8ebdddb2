// Decoding probe-cache entries: straight from their text against through a JSON tree, on
// entries like a recorder's eight-track Broadcast Wave files leave (iXML with named tracks, bext
// time reference, start timecode), one thread. And splitting the cache file's text into its
// entries, in the form the cache writes: the compact split against the general one.
//
//   build-release/bench/bench_probe_cache_decode

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/platform/json_coding.h"
#include "services/probe/probe_cache_entry.h"
#include "services/probe/probe_cache_text.h"

namespace korvel {
namespace {

std::vector<std::string> recordingEntries(int count) {
    std::vector<std::string> texts;
    for (int take = 0; take < count; ++take) {
        const std::string name = "T" + std::to_string(10000 + take).substr(1) + ".WAV";
        MediaAsset asset(Uuid::random(), "/Volumes/SOUND/DAY01/" + name, AssetKind::audio);
        asset.startTimecode = StartTimecode{"08:00:00:00", TimecodeRate::fps23_976};
        asset.durationSeconds = 3;
        asset.contentCreatedDate = dateFromReferenceSeconds(795268800);
        asset.channelCount = 8;
        asset.sampleRate = 48000;
        IXMLData ixml{"12A",
                      std::to_string(1 + take % 8),
                      "DAY01",
                      std::nullopt,
                      "BENCH",
                      std::nullopt,
                      std::nullopt,
                      "24000/1001",
                      {},
                      std::nullopt};
        for (int c = 1; c <= 8; ++c) ixml.tracks.push_back({c, "Track " + std::to_string(c)});
        asset.ixmlData = ixml;
        asset.bextTimeReference = uint64_t(8 * 3600 + 40 * take) * 48000;
        asset.bextOriginator = "BENCH RECORDER";
        const nlohmann::json entry = {{"asset", asset.toJson(JsonDateForm::referenceSeconds)},
                                      {"fileSize", 3457810},
                                      {"ltcChannelIndex", 0},
                                      {"ltcEnabled", false},
                                      {"modificationDate", 819004297.8332431}};
        texts.push_back(entry.dump());
    }
    return texts;
}

template <std::optional<ProbeCacheEntry> (*decode)(std::string_view)>
void BM_DecodeEntries(benchmark::State& state) {
    const std::vector<std::string> texts = recordingEntries(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (const std::string& text : texts) {
            std::optional<ProbeCacheEntry> entry = decode(text);
            if (!entry) state.SkipWithError("an entry did not decode");
            benchmark::DoNotOptimize(entry);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_DecodeEntries<decodeProbeCacheEntryText>)
    ->Name("BM_DecodeEntriesFromText")
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeEntries<decodeProbeCacheEntryTree>)
    ->Name("BM_DecodeEntriesThroughTree")
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

// The cache file of `count` such entries, as the cache writes it.
std::string cacheText(int count) {
    std::string text = "{";
    int take = 0;
    for (const std::string& entry : recordingEntries(count)) {
        if (take > 0) text += ',';
        text += "\"/Volumes/SOUND/DAY01/T" + std::to_string(10000 + take++).substr(1) + ".WAV\":";
        text += entry;
    }
    return text + "}\n";
}

template <std::optional<std::vector<ProbeCacheRawEntry>> (*split)(std::string_view)>
void BM_SplitCacheText(benchmark::State& state) {
    const std::string text = cacheText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto entries = split(text);
        if (!entries || entries->size() != static_cast<size_t>(state.range(0)))
            state.SkipWithError("the text did not split into its entries");
        benchmark::DoNotOptimize(entries);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_SplitCacheText<splitProbeCacheTextCompact>)
    ->Name("BM_SplitCacheTextCompact")
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplitCacheText<splitProbeCacheTextGeneral>)
    ->Name("BM_SplitCacheTextGeneral")
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvel

BENCHMARK_MAIN();
