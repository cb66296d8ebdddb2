// Playback speed: decoding a 1080p25 camera clip on one decoder thread (how far ahead of real time
// it keeps, pictures converted for painting included), one minute of playback of that clip with
// an 8-channel recording mixed at an offset on the null device paced in real time (late pictures
// and audio underruns), and the cost of mixing an 8-channel 48 kHz recording to stereo as a share
// of one core.
//
// The media are written once into $TMPDIR and reused by later runs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_size.h"
#include "core/audio/audio_file.h"
#include "core/playback/audio_device.h"
#include "core/playback/clip_player.h"
#include "core/playback/video_decoder.h"

namespace fs = std::filesystem;
using namespace korvel;
using namespace korvel::playback;

namespace {

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

fs::path scratch(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    return fs::path(tmp ? tmp : "/tmp") / ("korvel-bench-playback-" + name);
}

// A 1080p25 H.264 clip as cameras write it (high profile, B-frames, key frame each second).
fs::path clip1080(int seconds) {
    const fs::path file = scratch(std::to_string(seconds) + "s-1080p25.mov");
    std::error_code error;
    if (fs::exists(file, error) && fs::file_size(file, error) > 0) return file;
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -t " +
        std::to_string(seconds) +
        " -timecode 01:00:00:00 -c:v libx264 -preset veryfast -profile:v high -g 25 -bf 2"
        " -b:v 20M -pix_fmt yuv420p '" + file.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    return file;
}

// An 8-channel 48 kHz recording: a tone on each channel over noise.
fs::path recording8(int seconds) {
    const fs::path file = scratch(std::to_string(seconds) + "s-8ch.wav");
    std::error_code error;
    if (fs::exists(file, error) && fs::file_size(file, error) > 0) return file;
    auto writer = AudioFileWriter::create(file, 48000, 8);
    if (!writer) return {};
    std::vector<float> block(4800 * 8);
    uint32_t noise = 1;
    for (int64_t start = 0; start < int64_t(seconds) * 48000; start += 4800) {
        for (int i = 0; i < 4800; ++i) {
            for (int c = 0; c < 8; ++c) {
                noise = noise * 1664525u + 1013904223u;
                block[size_t(i * 8 + c)] =
                    0.2f * float(std::sin(double(start + i) * 0.01 * (c + 1))) +
                    0.01f * float(int32_t(noise)) / 2147483648.0f;
            }
        }
        if (!writer->write(block)) return {};
    }
    return writer->commit() ? file : fs::path();
}

void decode1080p25OnOneThread(benchmark::State& state) {
    const fs::path clip = clip1080(bench::sized(10, 1));
    if (clip.empty()) {
        state.SkipWithError("ffmpeg could not write the clip");
        return;
    }
    double videoSeconds = 0, cpuSeconds = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        auto decoder = ClipVideoDecoder::open(clip, 1);
        decoder->seek(0);
        int frames = 0;
        while (auto frame = decoder->next()) {
            benchmark::DoNotOptimize(frame->bgra.data());
            ++frames;
        }
        videoSeconds += frames / 25.0;
        cpuSeconds += threadSeconds() - start;
    }
    // Over the processor time of the one thread that decoded: what one core of its own gives,
    // whatever else the machine runs; the wall-clock rate beside it.
    state.counters["x_real_time_one_core"] = videoSeconds / cpuSeconds;
    state.counters["x_real_time_wall"] =
        benchmark::Counter(videoSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(decode1080p25OnOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::sized(2, 1));

// The application's pace (the decoder's threads as FFmpeg chooses them): the device pulls 512-frame buffers in real time from its own thread,
// the picture is picked up at 60 Hz as a painter would. The minute starts as a viewer presses
// play on a picture they sought: once the seek has settled (the pictures the decode thread keeps
// ahead are there). Two seconds more start right as the sought picture appears, before any
// picture ahead is decoded: the pictures late there are counted apart
// (`late_pictures_right_after_seek`), since the clock starts at once and the decode thread has
// to catch up with it.
//
// With `busyThreads`, as many threads as the machine has cores spin meanwhile (a machine whose
// cores are all busy): the pictures shown, those not shown and the audio underruns say how the
// player keeps up.
void playAMinute(benchmark::State& state, bool busyThreads) {
    const int seconds = bench::sized(60, 2);  // of playback
    const fs::path clip = clip1080(seconds + 2);
    const fs::path sound = recording8(seconds + 10);
    if (clip.empty() || sound.empty()) {
        state.SkipWithError("could not write the media");
        return;
    }
    for (auto _ : state) {
        std::atomic<bool> spinning{busyThreads};
        std::vector<std::thread> busy;
        for (unsigned i = 0; busyThreads && i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
            busy.emplace_back([&spinning] {
                uint64_t x = 1;
                while (spinning.load(std::memory_order_relaxed)) {
                    for (int k = 0; k < 10000; ++k) x = x * 6364136223846793005ull + 1;
                    benchmark::DoNotOptimize(x);
                }
            });
        }
        NullAudioDevice device({48000, 2}, 512);
        PlaybackOutput output(device.format());
        ManualPlaybackScheduler scheduler;
        auto player = ClipPlayer::open(output, scheduler, clip, sound, -2.5);
        device.start(output);
        device.startPacing();
        player->setAudioPlan(planForShuttleRate(1));
        int shown = 0, missing = 0;
        // Plays from `from` for `length` seconds, ticking as a painter; counts the ticks that
        // found no picture.
        auto play = [&](double from, int length, bool settled) {
            player->setRate(0);
            player->seekExactly(from);
            const double frameRate = player->videoInfo().frameRate;
            player->video()->waitForFrame(
                settled ? from + ClipVideoStream::defaultFramesAhead / frameRate : from);
            player->setRate(1);
            const auto start = std::chrono::steady_clock::now();
            double last = -1;
            for (int tick = 1; tick <= length * 60; ++tick) {
                std::this_thread::sleep_until(start + std::chrono::microseconds(tick * 16667));
                player->tick();
                (void)player->currentSeconds();
                auto frame = player->currentFrame();
                if (!frame) {
                    ++missing;
                } else if (frame->seconds != last) {
                    ++shown;
                    last = frame->seconds;
                }
            }
            return player->currentSeconds() - from;
        };
        const double clock = play(0.5, seconds, true);
        state.counters["pictures_shown"] = shown;
        state.counters["late_pictures"] = double(player->video()->lateFrames());
        state.counters["ticks_without_picture"] = missing;
        state.counters["audio_underruns"] = double(player->mixer().underruns());
        state.counters["clock_seconds"] = clock;
        // Every picture whose time came: shown, or not (made too late or passed over to keep
        // up, or never asked for because the painting came late).
        const PictureCounts pictures = player->pictureCounts();
        state.counters["pictures_made"] = double(pictures.made);
        state.counters["pictures_not_shown"] = double(pictures.notShown());
        state.counters["pictures_missed"] = double(pictures.missed);
        state.counters["pictures_unpainted"] = double(pictures.unpainted);
        const int64_t lateBefore = player->video()->lateFrames();
        missing = 0;
        play(seconds / 3 + 0.5, 2, false);
        state.counters["late_pictures_right_after_seek"] =
            double(player->video()->lateFrames() - lateBefore);
        state.counters["ticks_without_picture_right_after_seek"] = missing;
        device.stopPacing();
        device.stop();
        spinning.store(false);
        for (auto& thread : busy) thread.join();
    }
}

void realTimePlaybackMinute(benchmark::State& state) { playAMinute(state, false); }
BENCHMARK(realTimePlaybackMinute)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void realTimePlaybackMinuteUnderLoad(benchmark::State& state) { playAMinute(state, true); }
BENCHMARK(realTimePlaybackMinuteUnderLoad)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The feeder and the real-time copy together: the processor time the process spends (the pump
// loop sleeps while it waits) over the audio played is the share of one core mixing at 1× costs.
void mix8ChannelRecording(benchmark::State& state) {
    const int seconds = bench::sized(60, 2);  // of audio mixed
    const fs::path sound = recording8(seconds + 10);
    if (sound.empty()) {
        state.SkipWithError("could not write the recording");
        return;
    }
    double audioSeconds = 0, busySeconds = 0;
    for (auto _ : state) {
        NullAudioDevice device({48000, 2}, 512);
        PlaybackMixer mixer(device.format());
        device.start(mixer);
        mixer.setRecording(sound, placeRecording(seconds + 10, seconds + 10, 0));
        mixer.setChannelGains({0.2f, 0.2f, 0.3f, 0.1f, 0.1f, 0.1f, 0.1f, 0.0f});
        mixer.setPlan(planForShuttleRate(1));
        mixer.transport(0, 1);
        const double start = processSeconds();
        for (int64_t frames = 0; frames < int64_t{seconds} * 48000; frames += 512) {
            while (mixer.framesReady() < 1024) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            device.pump(512);
        }
        busySeconds += processSeconds() - start;
        audioSeconds += seconds;
    }
    state.counters["share_of_one_core_percent"] = 100.0 * busySeconds / audioSeconds;
}
BENCHMARK(mix8ChannelRecording)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::sized(3, 1));

}  // namespace

BENCHMARK_MAIN();
