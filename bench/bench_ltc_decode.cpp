// Linear timecode decoding against libltc on the same signal: a minute of LTC at 29.97 and at
// 25 frames per second, 48 kHz, as written by libltc's encoder with a little noise over it,
// fed to each decoder in blocks of 4,096 samples and every frame read back. The goal (at most
// half of libltc's time) is judged from the two run alternately (BM_LtcDecodeAgainstLibltc,
// which prints the medians beside it); each is also timed alone.
//
//   build-release/bench/bench_ltc_decode

#include <benchmark/benchmark.h>
#include <ltc.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "bench_size.h"
#include "core/services/probe/ltc_decoder.h"

namespace korvel {
namespace {

constexpr double kRate = 48000;
constexpr size_t kBlock = 4096;
constexpr double kGoal = 0.5;

struct Signal {
    double fps;
    std::vector<float> samples;
};

Signal ltcSignal(double fps, LTC_TV_STANDARD standard, int seconds) {
    std::unique_ptr<LTCEncoder, void (*)(LTCEncoder*)> encoder(
        ltc_encoder_create(kRate, fps, standard, 0), ltc_encoder_free);
    SMPTETimecode start{};
    start.hours = 10;
    ltc_encoder_set_timecode(encoder.get(), &start);
    Signal signal{fps, {}};
    uint32_t noise = 12345;
    const int frames = static_cast<int>(seconds * fps);
    for (int i = 0; i < frames; ++i) {
        ltc_encoder_encode_frame(encoder.get());
        ltcsnd_sample_t* buffer = nullptr;
        const int count = ltc_encoder_get_bufferptr(encoder.get(), &buffer, 1);
        for (int s = 0; s < count; ++s) {
            noise = noise * 1664525u + 1013904223u;
            const float hiss = static_cast<float>(static_cast<int32_t>(noise)) / 2147483648.0f;
            signal.samples.push_back(0.5f * (static_cast<float>(buffer[s]) - 128.0f) / 128.0f +
                                     0.01f * hiss);
        }
        ltc_encoder_inc_timecode(encoder.get());
    }
    return signal;
}

const std::vector<Signal>& signals() {
    static const std::vector<Signal> all = {ltcSignal(30000.0 / 1001.0, LTC_TV_525_60, 60),
                                            ltcSignal(25, LTC_TV_625_50, 60)};
    return all;
}

size_t decodeOurs(const Signal& signal) {
    LTCDecoder decoder(kRate);
    size_t frames = 0;
    const std::span<const float> samples(signal.samples);
    for (size_t at = 0; at < samples.size(); at += kBlock) {
        decoder.write(samples.subspan(at, std::min(kBlock, samples.size() - at)));
        while (decoder.read()) ++frames;
    }
    return frames;
}

size_t decodeLibltc(const Signal& signal) {
    std::unique_ptr<::LTCDecoder, void (*)(::LTCDecoder*)> decoder(
        ltc_decoder_create(static_cast<int>(kRate / signal.fps), 64),
        [](::LTCDecoder* d) { ltc_decoder_free(d); });
    size_t frames = 0;
    LTCFrameExt frame;
    std::vector<float> block(kBlock);
    for (size_t at = 0; at < signal.samples.size(); at += kBlock) {
        const size_t count = std::min(kBlock, signal.samples.size() - at);
        // libltc takes a writable buffer.
        std::copy_n(signal.samples.begin() + static_cast<std::ptrdiff_t>(at), count, block.begin());
        ltc_decoder_write_float(decoder.get(), block.data(), count, static_cast<ltc_off_t>(at));
        while (ltc_decoder_read(decoder.get(), &frame)) ++frames;
    }
    return frames;
}

void BM_LtcDecodeOurs(benchmark::State& state) {
    for (auto _ : state) {
        for (const Signal& signal : signals()) benchmark::DoNotOptimize(decodeOurs(signal));
    }
}
BENCHMARK(BM_LtcDecodeOurs)->Unit(benchmark::kMillisecond);

void BM_LtcDecodeLibltc(benchmark::State& state) {
    for (auto _ : state) {
        for (const Signal& signal : signals()) benchmark::DoNotOptimize(decodeLibltc(signal));
    }
}
BENCHMARK(BM_LtcDecodeLibltc)->Unit(benchmark::kMillisecond);

// The two decoders alternately, round after round, so that a burst of load slows both alike:
// the ratio of their medians is the figure the goal is judged by.
void BM_LtcDecodeAgainstLibltc(benchmark::State& state) {
    for (auto _ : state) {
        const bench::RatioResult result = bench::compareWithReference(
            "LTC decode, 2 x 60 s at 48 kHz", "libltc", kGoal, bench::sized(21, 1),
            [] {
                for (const Signal& signal : signals()) benchmark::DoNotOptimize(decodeOurs(signal));
            },
            [] {
                for (const Signal& signal : signals()) benchmark::DoNotOptimize(decodeLibltc(signal));
            });
        state.SetIterationTime(result.oursSeconds);
        state.counters["ours_ms"] = result.oursSeconds * 1e3;
        state.counters["libltc_ms"] = result.referenceSeconds * 1e3;
        state.counters["time_vs_libltc"] = result.ratio();
    }
}
BENCHMARK(BM_LtcDecodeAgainstLibltc)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvel

int main(int argc, char** argv) {
    using namespace korvel;
    for (const Signal& signal : signals()) {
        const size_t ours = decodeOurs(signal), theirs = decodeLibltc(signal);
        if (ours + 2 < theirs) {
            std::fprintf(stderr, "decoders disagree at %.3f fps: %zu frames against %zu\n",
                         signal.fps, ours, theirs);
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
