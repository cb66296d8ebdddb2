// Probing speed on a recording day: 1,000 eight-channel Broadcast Wave files with iXML and bext,
// a few seconds each, probed one by one and through the worker pool, against running
// `mediainfo --Output=JSON` once per file (timed on a sample and extrapolated). The probe reads
// headers only: the bytes it reads per file are reported beside the file size.
//
// Rescans: 10,000 such files probed with an empty probe cache (cold) and again with the cache
// file the cold scan wrote (warm), each from a fresh cache object that reads its file and writes
// its changes, as one run of the command line does. Target: warm at least three times as fast.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_size.h"
#include "core/audio/bwf_writer.h"
#include "core/platform/user_defaults.h"
#include "core/services/probe/media_probe_service.h"

namespace fs = std::filesystem;
using namespace korvel;

namespace {

const int kFileCount = korvel::bench::sized(1000, 25);
constexpr int kChannels = 8;
constexpr double kSeconds = 3;
constexpr int kMediaInfoSample = 25;

struct Corpus {
    fs::path folder;
    std::vector<fs::path> files;
    uint64_t fileBytes = 0;
};

std::string ixml(int take) {
    std::string tracks;
    for (int c = 1; c <= kChannels; ++c) {
        tracks += "<TRACK><CHANNEL_INDEX>" + std::to_string(c) +
                  "</CHANNEL_INDEX><INTERLEAVE_INDEX>" + std::to_string(c) +
                  "</INTERLEAVE_INDEX><NAME>Track " + std::to_string(c) + "</NAME></TRACK>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BWFXML><IXML_VERSION>1.61</IXML_VERSION>"
           "<PROJECT>BENCH</PROJECT><SCENE>42A</SCENE><TAKE>" +
           std::to_string(take) +
           "</TAKE><TAPE>DAY01</TAPE><SPEED><TIMECODE_RATE>24000/1001</TIMECODE_RATE>"
           "<TIMECODE_FLAG>NDF</TIMECODE_FLAG></SPEED><TRACK_LIST><TRACK_COUNT>8</TRACK_COUNT>" +
           tracks + "</TRACK_LIST></BWFXML>";
}

// Writes the headers through the Broadcast Wave writer with no audio, then declares and extends
// the data chunk to its full length as a sparse file: every file is a complete, valid recording
// of silence without costing the disk the samples.
void writeRecording(const fs::path& file, int take) {
    BwfFormat format;
    format.channelCount = kChannels;
    format.bitsPerSample = 24;
    format.bext = BwfBext{.originator = "Bench Recorder",
                          .originationDate = "2024-03-15",
                          .timeReference = 48000ull * (36000 + 60ull * take)};
    format.ixml = ixml(take);
    BwfWriter::writeFile(file, format, {});

    const uint32_t dataBytes = static_cast<uint32_t>(kSeconds * format.sampleRate) * kChannels * 3;
    const uint64_t headerBytes = fs::file_size(file);  // ends with the empty data chunk
    std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
    const auto putLE32 = [&](std::streamoff at, uint32_t value) {
        char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                         static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
        io.seekp(at);
        io.write(bytes, 4);
    };
    putLE32(4, static_cast<uint32_t>(headerBytes - 8 + dataBytes));
    putLE32(static_cast<std::streamoff>(headerBytes - 4), dataBytes);
    io.close();
    fs::resize_file(file, headerBytes + dataBytes);
}

const int kRescanFileCount = korvel::bench::sized(10000, 50);

// The corpus of `fileCount` recordings, made on first use and removed when the program ends.
const Corpus& corpus(int fileCount = kFileCount) {
    static std::map<int, Corpus> made;
    auto [found, isNew] = made.try_emplace(fileCount);
    Corpus& c = found->second;
    if (!isNew) return c;
    if (made.size() == 1) {
        std::atexit([] {
            for (const auto& [count, each] : made) fs::remove_all(each.folder);
        });
    }
    c.folder = fs::temp_directory_path() / ("korvel-bench-probe-" + std::to_string(::getpid()) +
                                            "-" + std::to_string(fileCount));
    fs::create_directories(c.folder);
    for (int i = 0; i < fileCount; ++i) {
        c.files.push_back(c.folder / ("T" + std::to_string(10000 + i) + ".WAV"));
        writeRecording(c.files.back(), i % 1000 + 1);
    }
    c.fileBytes = fs::file_size(c.files.front());
    return c;
}

// Bytes this process has read through system calls so far (page cache included).
uint64_t bytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return 0;
}

double gProbeSecondsPerFile = 0;
double gMediaInfoSecondsPerFile = 0;
double gColdSecondsPerFile = 0;
double gWarmSecondsPerFile = 0;

void BM_ProbeOneByOne(benchmark::State& state) {
    const Corpus& c = corpus();
    const IXMLReader reader;
    uint64_t readBefore = bytesRead();
    int64_t files = 0;
    for (auto _ : state) {
        for (const fs::path& file : c.files) {
            benchmark::DoNotOptimize(
                MediaProbeService::probeFile(file, AssetKind::audio, reader, {}));
        }
        files += static_cast<int64_t>(c.files.size());
    }
    state.SetItemsProcessed(files);
    state.counters["read_bytes_per_file"] =
        static_cast<double>(bytesRead() - readBefore) / static_cast<double>(files);
    state.counters["file_bytes"] = static_cast<double>(c.fileBytes);
}
BENCHMARK(BM_ProbeOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProbeAllWorkerPool(benchmark::State& state) {
    const Corpus& c = corpus();
    UserDefaults defaults(c.folder / "defaults.json");
    int run = 0;
    for (auto _ : state) {
        // A fresh cache each run, so that every file is read; its file is written untimed.
        state.PauseTiming();
        auto cache =
            std::make_unique<ProbeCache>(c.folder / ("cache-" + std::to_string(run++) + ".json"));
        const MediaProbeService service(*cache, defaults);
        state.ResumeTiming();
        benchmark::DoNotOptimize(service.probeAll(c.files, AssetKind::audio));
        state.PauseTiming();
        cache->clear();
        cache.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.files.size()));
}
BENCHMARK(BM_ProbeAllWorkerPool)->Unit(benchmark::kMillisecond)->UseRealTime();

// One scan's probing as the command line runs it: a cache object on `cacheFile` reads the file,
// the files are probed through the pool, and the cache writes what changed when it goes away.
void scanOnce(const Corpus& c, const fs::path& cacheFile, const UserDefaults& defaults) {
    ProbeCache cache(cacheFile);
    const MediaProbeService service(cache, defaults);
    benchmark::DoNotOptimize(service.probeAll(c.files, AssetKind::audio));
}

void BM_RescanCold(benchmark::State& state) {
    const Corpus& c = corpus(kRescanFileCount);
    UserDefaults defaults(c.folder / "defaults.json");
    const fs::path cacheFile = c.folder / "cold-cache.json";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(cacheFile);
        state.ResumeTiming();
        scanOnce(c, cacheFile, defaults);
    }
    state.counters["cache_file_bytes"] = static_cast<double>(fs::file_size(cacheFile));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.files.size()));
}
BENCHMARK(BM_RescanCold)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(korvel::bench::sized(3.0, 0.01));

void BM_RescanWarm(benchmark::State& state) {
    const Corpus& c = corpus(kRescanFileCount);
    UserDefaults defaults(c.folder / "defaults.json");
    const fs::path cacheFile = c.folder / "warm-cache.json";
    scanOnce(c, cacheFile, defaults);  // fills the cache, untimed
    for (auto _ : state) scanOnce(c, cacheFile, defaults);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.files.size()));
}
BENCHMARK(BM_RescanWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(korvel::bench::sized(3.0, 0.01));

void BM_MediaInfoPerFile(benchmark::State& state) {
    const Corpus& c = corpus();
    if (std::system("command -v mediainfo >/dev/null 2>&1") != 0) {
        state.SkipWithError("mediainfo is not installed");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kMediaInfoSample; ++i) {
            const fs::path& file =
                c.files[static_cast<size_t>(i * (kFileCount / kMediaInfoSample))];
            const std::string command =
                "mediainfo --Output=JSON '" + file.string() + "' >/dev/null";
            if (std::system(command.c_str()) != 0) state.SkipWithError("mediainfo failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kMediaInfoSample);
}
BENCHMARK(BM_MediaInfoPerFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's seconds per file for the comparison printed after the run.
class ComparingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto items = run.counters.find("items_per_second");
            if (items == run.counters.end() || items->second.value <= 0) continue;
            const double secondsPerFile = 1.0 / items->second.value;
            if (run.benchmark_name().rfind("BM_ProbeOneByOne", 0) == 0)
                gProbeSecondsPerFile = secondsPerFile;
            if (run.benchmark_name().rfind("BM_MediaInfoPerFile", 0) == 0)
                gMediaInfoSecondsPerFile = secondsPerFile;
            if (run.benchmark_name().rfind("BM_RescanCold", 0) == 0)
                gColdSecondsPerFile = secondsPerFile;
            if (run.benchmark_name().rfind("BM_RescanWarm", 0) == 0)
                gWarmSecondsPerFile = secondsPerFile;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ComparingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (gProbeSecondsPerFile > 0 && gMediaInfoSecondsPerFile > 0) {
        const double speedup = gMediaInfoSecondsPerFile / gProbeSecondsPerFile;
        std::cout << "\nProbe: " << 1.0 / gProbeSecondsPerFile
                  << " files/s; mediainfo: " << 1.0 / gMediaInfoSecondsPerFile
                  << " files/s (sample of " << kMediaInfoSample << ", extrapolated to "
                  << kFileCount << " files: " << gMediaInfoSecondsPerFile * kFileCount
                  << " s against " << gProbeSecondsPerFile * kFileCount
                  << " s)\nSpeed-up: " << speedup << "x (target: at least 20x)\n";
    }
    if (gColdSecondsPerFile > 0 && gWarmSecondsPerFile > 0) {
        std::cout << "\nRescan of " << kRescanFileCount << " files: cold "
                  << gColdSecondsPerFile * kRescanFileCount << " s, warm "
                  << gWarmSecondsPerFile * kRescanFileCount
                  << " s\nWarm speed-up: " << gColdSecondsPerFile / gWarmSecondsPerFile
                  << "x (target: at least 3x)\n";
    }
    benchmark::Shutdown();
    return 0;
}
