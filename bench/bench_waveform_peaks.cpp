// Waveform peaks of a one-hour, eight-channel, 48 kHz, 24-bit recording (4.1 GB) on one core,
// with the file in the page cache (the second read of a recording the probe just opened), and
// reading the stored peaks back on a later run. Target: the computation under 1.5 s.
//
// The recording is written once to $TMPDIR/korvel-bench-peaks-<minutes>.wav and kept for later
// runs. KORVEL_PEAKS_BENCH_MINUTES shortens it (default 60) on a machine whose page cache cannot
// hold the whole hour: the time then scales with the length.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/audio/waveform_peaks.h"

namespace fs = std::filesystem;
using namespace korvel;

namespace {

constexpr int kChannels = 8;
constexpr int kRate = 48000;
int minutes() {
    const char* text = std::getenv("KORVEL_PEAKS_BENCH_MINUTES");
    const int value = text ? std::atoi(text) : 60;
    return value > 0 ? value : 60;
}
const int64_t kFrames = int64_t{kRate} * 60 * minutes();
constexpr int kBytesPerSample = 3;

void putLE(std::ofstream& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

fs::path recording() {
    const fs::path file =
        fs::temp_directory_path() / ("korvel-bench-peaks-" + std::to_string(minutes()) + ".wav");
    const uint64_t dataBytes = static_cast<uint64_t>(kFrames) * kChannels * kBytesPerSample;
    std::error_code error;
    if (fs::file_size(file, error) == dataBytes + 44) return file;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write("RIFF", 4);
    putLE(out, dataBytes + 36, 4);
    out.write("WAVEfmt ", 8);
    putLE(out, 16, 4);
    putLE(out, 1, 2);
    putLE(out, kChannels, 2);
    putLE(out, kRate, 4);
    putLE(out, uint64_t{kRate} * kChannels * kBytesPerSample, 4);
    putLE(out, kChannels * kBytesPerSample, 2);
    putLE(out, 24, 2);
    out.write("data", 4);
    putLE(out, dataBytes, 4);
    // Noise from a linear congruential generator, quieter on the higher channels.
    std::vector<char> block(static_cast<std::size_t>(kRate) * kChannels * kBytesPerSample);
    uint32_t state = 12345;
    for (int64_t second = 0; second < kFrames / kRate; ++second) {
        for (std::size_t i = 0; i < block.size(); i += 3) {
            state = state * 1664525u + 1013904223u;
            const auto channel = static_cast<int>((i / 3) % kChannels);
            const int32_t sample = static_cast<int32_t>(state) >> (8 + channel);
            block[i] = static_cast<char>(sample & 0xff);
            block[i + 1] = static_cast<char>((sample >> 8) & 0xff);
            block[i + 2] = static_cast<char>((sample >> 16) & 0xff);
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    return file;
}

void BM_PeaksOfOneHourEightChannels(benchmark::State& state) {
    const fs::path file = recording();
    // Warm the page cache once, as the probe's read of the file does.
    (void)WaveformPeaks::compute(file);
    for (auto _ : state) {
        auto peaks = WaveformPeaks::compute(file);
        benchmark::DoNotOptimize(peaks);
        if (!peaks) state.SkipWithError("the recording could not be read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrames * kChannels *
                            kBytesPerSample);
}
BENCHMARK(BM_PeaksOfOneHourEightChannels)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StoredPeaksOfOneHourEightChannels(benchmark::State& state) {
    const fs::path file = recording();
    const fs::path folder = fs::temp_directory_path() / "korvel-bench-peaks-cache";
    fs::remove_all(folder);
    WaveformPeaksCache cache(folder);
    (void)cache.loadOrCompute(file);
    state.counters["stored MB"] =
        static_cast<double>(fs::file_size(cache.fileFor(file))) / 1e6;
    for (auto _ : state) {
        auto peaks = WaveformPeaksCache(folder).loadOrCompute(file);
        benchmark::DoNotOptimize(peaks);
    }
}
BENCHMARK(BM_StoredPeaksOfOneHourEightChannels)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
