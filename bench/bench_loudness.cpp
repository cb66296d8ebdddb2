// Integrated loudness against libebur128 on the same samples in memory: a minute of eight
// channels at 48 kHz (a recorder's polyphonic file: every channel weighted 1) and a minute of
// one channel (a routed recording), fed in portions of 8,192 frames. The goal (at most half of
// libebur128's time) is judged from the two run alternately (BM_LoudnessAgainstLibebur128,
// which prints the medians beside it); each is also timed alone.
//
//   build-release/bench/bench_loudness

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "bench_ratio.h"
#include "bench_size.h"
#include "core/services/smart_audio/lufs_meter.h"

namespace korvel {
namespace {

constexpr int kRate = 48000;
constexpr size_t kPortion = 8192;
constexpr double kGoal = 0.5;

struct Signal {
    int channels;
    std::vector<float> interleaved;
};

// Noise and tones at levels that change every few seconds, with a quiet stretch, so that both
// gates have work.
Signal sound(int channels, int seconds) {
    Signal signal{channels, std::vector<float>(static_cast<size_t>(channels) * kRate * seconds)};
    uint32_t state = 777;
    for (size_t f = 0; f < signal.interleaved.size() / static_cast<size_t>(channels); ++f) {
        const double t = static_cast<double>(f) / kRate;
        const double level = (static_cast<int>(t) % 7 == 3) ? 0.001 : 0.05 + 0.04 * std::sin(t);
        for (int c = 0; c < channels; ++c) {
            state = state * 1664525u + 1013904223u;
            const double hiss = static_cast<double>(static_cast<int32_t>(state)) / 2147483648.0;
            const double tone = std::sin(2 * M_PI * (220.0 * (c + 1)) * t);
            signal.interleaved[f * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                static_cast<float>(level * (0.6 * hiss + 0.4 * tone));
        }
    }
    return signal;
}

const std::vector<Signal>& signals() {
    static const int seconds = bench::sized(60, 5);
    static const std::vector<Signal> all = {sound(8, seconds), sound(1, seconds)};
    return all;
}

std::optional<double> measureOurs(const Signal& signal) {
    LUFSMeter::Accumulator meter(signal.channels, kRate);
    const size_t step = kPortion * static_cast<size_t>(signal.channels);
    for (size_t at = 0; at < signal.interleaved.size(); at += step) {
        meter.addInterleaved(std::span<const float>(signal.interleaved)
                                 .subspan(at, std::min(step, signal.interleaved.size() - at)));
    }
    return meter.integratedLoudness();
}

std::optional<double> measureLibebur128(const Signal& signal) {
    ebur128_state* state =
        ebur128_init(static_cast<unsigned>(signal.channels), kRate, EBUR128_MODE_I);
    // Every channel counts once, as ours weighs them (its default map leaves some out).
    for (int c = 0; c < signal.channels; ++c)
        ebur128_set_channel(state, static_cast<unsigned>(c), EBUR128_LEFT);
    const size_t frames = signal.interleaved.size() / static_cast<size_t>(signal.channels);
    for (size_t at = 0; at < frames; at += kPortion) {
        ebur128_add_frames_float(
            state, signal.interleaved.data() + at * static_cast<size_t>(signal.channels),
            std::min(kPortion, frames - at));
    }
    double loudness = 0;
    const int status = ebur128_loudness_global(state, &loudness);
    ebur128_destroy(&state);
    if (status != EBUR128_SUCCESS) return std::nullopt;
    return loudness;
}

void BM_LoudnessOurs(benchmark::State& state) {
    const Signal& signal = signals()[static_cast<size_t>(state.range(0))];
    for (auto _ : state) benchmark::DoNotOptimize(measureOurs(signal));
}
BENCHMARK(BM_LoudnessOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoudnessLibebur128(benchmark::State& state) {
    const Signal& signal = signals()[static_cast<size_t>(state.range(0))];
    for (auto _ : state) benchmark::DoNotOptimize(measureLibebur128(signal));
}
BENCHMARK(BM_LoudnessLibebur128)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

const char* const kNames[] = {"integrated loudness, 8 channels, 60 s, 48 kHz",
                              "integrated loudness, 1 channel, 60 s, 48 kHz"};

// The two meters alternately, round after round, so that a burst of load slows both alike: the
// ratio of their medians is the figure the goal is judged by.
void BM_LoudnessAgainstLibebur128(benchmark::State& state) {
    const size_t index = static_cast<size_t>(state.range(0));
    const Signal& signal = signals()[index];
    for (auto _ : state) {
        const bench::RatioResult result = bench::compareWithReference(
            kNames[index], "libebur128", kGoal, bench::sized(21, 1),
            [&] { benchmark::DoNotOptimize(measureOurs(signal)); },
            [&] { benchmark::DoNotOptimize(measureLibebur128(signal)); });
        state.SetIterationTime(result.oursSeconds);
        state.counters["ours_ms"] = result.oursSeconds * 1e3;
        state.counters["libebur128_ms"] = result.referenceSeconds * 1e3;
        state.counters["time_vs_libebur128"] = result.ratio();
    }
}
BENCHMARK(BM_LoudnessAgainstLibebur128)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvel

int main(int argc, char** argv) {
    using namespace korvel;
    for (const Signal& signal : signals()) {
        const auto ours = measureOurs(signal), theirs = measureLibebur128(signal);
        if (!ours || !theirs || std::abs(*ours - *theirs) > 0.01) {
            std::fprintf(stderr, "meters disagree: %.4f against %.4f LUFS\n", ours.value_or(NAN),
                         theirs.value_or(NAN));
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
