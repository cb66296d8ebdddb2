// Smart Audio analysis speed and memory on long recordings: 8-channel 48 kHz 24-bit Broadcast
// Wave files of 10 minutes and one hour (boom, mix and lavs with speech-like bursts over room
// noise), analysed end to end with routing on one core. Reported: the real-time factor over the
// file's duration, per second of wall time and per second of CPU time (goal: 1,000× per core),
// the peak resident memory of a process that runs one analysis, and how much more memory the hour needs than the ten
// minutes, per hour of take (goal: flat). The integrated loudness meter streams the same hour
// for comparison.
//
// The recordings are written once into $TMPDIR and reused by later runs.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_memory.h"
#include "bench_size.h"
#include "core/audio/bwf_writer.h"
#include "core/services/smart_audio/lufs_meter.h"
#include "core/services/smart_audio/smart_audio_router.h"

namespace fs = std::filesystem;
using namespace korvel;
using korvel::bench::peakResidentBytes;
using korvel::bench::resetPeakResident;

namespace {

constexpr int kChannels = 8;
constexpr int kRate = 48000;

// A small fast generator: the fixture is large and its content only needs to look like sound.
struct Noise {
    uint32_t state;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int32_t>(state)) / 2147483648.0f;
    }
};

fs::path recording(int seconds) {
    const char* tmp = std::getenv("TMPDIR");
    const fs::path file = fs::path(tmp ? tmp : "/tmp") /
                          ("korvel-bench-smart-audio-" + std::to_string(seconds) + "s.wav");
    const auto expected = static_cast<uintmax_t>(seconds) * kRate * kChannels * 3;
    std::error_code error;
    if (fs::exists(file, error) && fs::file_size(file, error) > expected) return file;

    std::string names;
    const char* roles[kChannels] = {"Mix L",     "Mix R",       "Boom",      "Lav - Anna",
                                    "Lav - Bob", "Lav - Carol", "Lav - Dan", "Radio"};
    for (int c = 0; c < kChannels; ++c) {
        names += "<TRACK><CHANNEL_INDEX>" + std::to_string(c + 1) + "</CHANNEL_INDEX><NAME>" +
                 roles[c] + "</NAME></TRACK>";
    }
    BwfFormat format;
    format.sampleRate = kRate;
    format.channelCount = kChannels;
    format.bitsPerSample = 24;
    format.ixml = "<BWFXML><TRACK_LIST>" + names + "</TRACK_LIST></BWFXML>";
    const fs::path partial = file.string() + ".partial";
    BwfWriter writer(partial, format);
    Noise noise{12345};
    std::vector<float> block(static_cast<size_t>(kRate / 4) * kChannels);
    for (int64_t window = 0; window < int64_t{seconds} * 4; ++window) {
        // One speaker at a time, changing every few seconds; the mix and boom hear everyone.
        const int speaker = static_cast<int>((window / 14) % 4);
        const bool talking = (window % 14) < 10;
        for (size_t f = 0; f < block.size() / kChannels; ++f) {
            const float voice = talking ? 0.2f * noise.next() : 0.0f;
            const float room = 0.001f * noise.next();
            float* frame = &block[f * kChannels];
            frame[0] = frame[1] = voice + room;
            frame[2] = 0.3f * voice + room;
            for (int lav = 0; lav < 4; ++lav) {
                frame[3 + lav] = (lav == speaker ? voice : 0.02f * voice) + 0.3f * room;
            }
            frame[7] = 0;
        }
        writer.write(block);
    }
    writer.close();
    fs::rename(partial, file);
    return file;
}

constexpr double kGoalRealtimePerCPUSecond = 1000;
constexpr double kGoalGrowthMBPerHour = 0;

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

SmartAudioRouter::Request analysisRequest(const fs::path& file) {
    SmartAudioRouter::Request request;
    request.audioURL = file;
    request.channelCount = kChannels;
    request.mode = SmartAudioMode::standard;
    request.blockSettings = SmartAudioBlockSettings{};
    return request;
}

// The memory of an analysis run in a child process of this one, in bytes: the peak resident
// memory of the child, and the part of it the analysis added. Every run starts from the same
// memory, with what earlier runs left to the allocator handed back.
struct AnalysisMemory {
    int64_t peak = 0;
    int64_t added = 0;
};

AnalysisMemory analysisMemory(const fs::path& file) {
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        // Free memory the allocator still holds goes back first, so the run has to ask anew.
        malloc_trim(0);
        resetPeakResident();
        const int64_t before = korvel::bench::residentBytes();
        const SmartAudioRouter router(std::nullopt);
        benchmark::DoNotOptimize(router.analyze(analysisRequest(file)));
        AnalysisMemory memory;
        memory.peak = peakResidentBytes();
        memory.added = memory.peak - before;
        (void)!write(channel[1], &memory, sizeof memory);
        _exit(0);
    }
    close(channel[1]);
    AnalysisMemory memory;
    if (read(channel[0], &memory, sizeof memory) != static_cast<ssize_t>(sizeof memory)) memory = {};
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return memory;
}

void BM_AnalyzeRecording(benchmark::State& state) {
    const int seconds = static_cast<int>(state.range(0));
    const fs::path file = recording(seconds);
    const SmartAudioRouter::Request request = analysisRequest(file);
    const SmartAudioRouter router(std::nullopt);
    size_t blocks = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        const SmartAudioResult result = router.analyze(request);
        cpu += cpuSeconds() - start;
        blocks = result.blocks.size();
        benchmark::DoNotOptimize(result);
    }
    const double analysed = seconds * static_cast<double>(state.iterations());
    state.counters["file_x_realtime"] = benchmark::Counter(analysed, benchmark::Counter::kIsRate);
    state.counters["x_realtime_per_cpu_s"] = cpu > 0 ? analysed / cpu : 0;
    state.counters["goal_x_realtime_per_cpu_s"] = kGoalRealtimePerCPUSecond;
    // The peak of a process that runs one analysis: the peak of this one would carry what the
    // allocator kept from earlier runs.
    state.counters["peak_rss_MB"] = static_cast<double>(analysisMemory(file).peak) / 1e6;
    state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_AnalyzeRecording)
    ->Arg(korvel::bench::sized(600, 5))
    ->Arg(korvel::bench::sized(3600, 10))
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(korvel::bench::sized(2, 1));

// The memory the hour needs beyond the ten minutes, per hour of take.
void BM_AnalysisMemoryGrowth(benchmark::State& state) {
    const fs::path shortTake = recording(600), longTake = recording(3600);
    double growth = 0;
    for (auto _ : state) {
        const int64_t tenMinutes = analysisMemory(shortTake).added;
        const int64_t hour = analysisMemory(longTake).added;
        growth = static_cast<double>(hour - tenMinutes) / 1e6 * 3600.0 / 3000.0;
    }
    state.counters["growth_MB_per_hour"] = growth;
    state.counters["goal_growth_MB_per_hour"] = kGoalGrowthMBPerHour;
}
BENCHMARK(BM_AnalysisMemoryGrowth)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_IntegratedLoudness(benchmark::State& state) {
    const int seconds = static_cast<int>(state.range(0));
    const fs::path file = recording(seconds);
    resetPeakResident();
    for (auto _ : state) benchmark::DoNotOptimize(LUFSMeter().measureIntegratedLUFS(file));
    state.counters["file_x_realtime"] = benchmark::Counter(
        seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MB"] = static_cast<double>(peakResidentBytes()) / 1e6;
}
BENCHMARK(BM_IntegratedLoudness)
    ->Arg(korvel::bench::sized(600, 5))
    ->Arg(korvel::bench::sized(3600, 10))
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
