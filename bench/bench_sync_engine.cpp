// Matching a shoot of camera clips against twice as many recordings. A shoot day holds 500 clips
// and two recorders of 500 takes each over ten hours; a larger shoot is more days at the same
// density, so time should grow with n log n, not n². Shoot days lie a month apart so
// that every clip meets the same number of recordings whatever the size (recordings of
// neighbouring days would also be candidates).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/services/sync/sync_engine.h"

namespace {

using korvel::AssetKind;
using korvel::MediaAsset;
using korvel::StartTimecode;
using korvel::Uuid;

constexpr int kClipsPerDay = 500;
constexpr double kTakeSpacingSeconds = 72;
constexpr double kDayStartSeconds = 8 * 3600;

std::string dayTag(int day) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d%02d%02d", 23 + day / 12, 1 + day % 12, 10);
    return text;
}

std::string timecode(double seconds) {
    const int whole = static_cast<int>(seconds);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:00", whole / 3600, whole / 60 % 60,
                  whole % 60);
    return text;
}

struct Shoot {
    std::vector<MediaAsset> videos;
    std::vector<MediaAsset> audios;
};

Shoot makeShoot(int clips) {
    Shoot shoot;
    for (int i = 0; i < clips; ++i) {
        const std::string day = dayTag(i / kClipsPerDay);
        const double takeStart = kDayStartSeconds + (i % kClipsPerDay) * kTakeSpacingSeconds;

        MediaAsset video(Uuid::random(), "/shoot/A" + std::to_string(i) + "_" + day + ".mov",
                         AssetKind::video);
        video.startTimecode = StartTimecode{timecode(takeStart + 5)};
        video.durationSeconds = 40;
        video.projectFrameRate = 24;
        shoot.videos.push_back(std::move(video));

        for (int recorder = 0; recorder < 2; ++recorder) {
            MediaAsset audio(Uuid::random(),
                             "/shoot/" + day + "_R" + std::to_string(recorder) + "_T" +
                                 std::to_string(i) + ".wav",
                             AssetKind::audio);
            audio.sampleRate = 48000;
            audio.bextTimeReference = static_cast<uint64_t>((takeStart + recorder * 30) * 48000);
            audio.durationSeconds = 60;
            audio.bextOriginator = "Recorder " + std::to_string(recorder);
            shoot.audios.push_back(std::move(audio));
        }
    }
    return shoot;
}

void BM_SyncEngineMatch(benchmark::State& state) {
    const auto clips = static_cast<int>(state.range(0));
    const Shoot shoot = makeShoot(clips);
    const korvel::SyncEngine engine;
    for (auto _ : state) {
        auto groups = engine.match(shoot.videos, shoot.audios);
        benchmark::DoNotOptimize(groups);
    }
    state.SetComplexityN(clips);
    state.counters["clips"] = clips;
    state.counters["recordings"] = static_cast<double>(shoot.audios.size());
}

BENCHMARK(BM_SyncEngineMatch)
    ->Arg(500)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace

BENCHMARK_MAIN();
