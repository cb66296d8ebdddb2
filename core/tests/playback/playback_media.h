#pragma once
// Media and a hand-pumped audio device for the playback tests.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <span>
#include <thread>
#include <vector>

#include "core/audio/audio_file.h"
#include "core/playback/audio_device.h"
#include "core/playback/audio_mixer.h"
#include "probe/probe_test_media.h"
#include "support/scoped_temp_folder.h"

namespace korvel::playback::testing {

using korvel::testing::quoted;
using korvel::testing::runFfmpeg;

// A float WAV with `channels` channels whose samples come from `sample(frame, channel)`.
inline void writeRecording(const std::filesystem::path& file, int rate, int channels,
                           int64_t frames, const std::function<float(int64_t, int)>& sample) {
    auto writer = AudioFileWriter::create(file, rate, channels);
    ASSERT_TRUE(writer.has_value());
    std::vector<float> block;
    for (int64_t start = 0; start < frames; start += 4096) {
        const int64_t count = std::min<int64_t>(4096, frames - start);
        block.resize(size_t(count) * size_t(channels));
        for (int64_t i = 0; i < count; ++i) {
            for (int c = 0; c < channels; ++c) block[size_t(i * channels + c)] = sample(start + i, c);
        }
        ASSERT_TRUE(writer->write(block));
    }
    ASSERT_TRUE(writer->commit());
}

// Pumps `frames` frames through `device` in device blocks, each only once `mixer` has it ready
// (the pace a real device would give the feeder), and returns what was played.
inline std::vector<float> playThrough(NullAudioDevice& device, PlaybackMixer& mixer, int64_t frames) {
    std::vector<float> played;
    device.setTap([&](std::span<const float> block) {
        played.insert(played.end(), block.begin(), block.end());
    });
    for (int64_t done = 0; done < frames; done += device.blockFrames()) {
        // A partly played block counts whole: wait for one block more than the device takes.
        const int wanted = device.blockFrames() + PlaybackMixer::blockFrames;
        for (int i = 0; i < 5000 && mixer.rate() != 0 && mixer.framesReady() < wanted; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        device.pump(std::min<int64_t>(device.blockFrames(), frames - done));
    }
    device.setTap({});
    return played;
}

// Zero crossings per second of one channel of interleaved audio.
inline double crossingsPerSecond(const std::vector<float>& audio, int channels, int channel,
                                 int rate, size_t fromFrame) {
    int crossings = 0;
    size_t frames = audio.size() / size_t(channels);
    for (size_t i = fromFrame + 1; i < frames; ++i) {
        const float a = audio[(i - 1) * channels + channel], b = audio[i * channels + channel];
        crossings += (a < 0) != (b < 0) ? 1 : 0;
    }
    return crossings * double(rate) / double(frames - fromFrame);
}

}  // namespace korvel::playback::testing

namespace korvel::playback::testing {

// A 25 fps test pattern with a timecode track, as H.264 with B-frames and key frames a second
// apart, so that an exact seek has to decode on from a key frame.
inline bool makeTestPatternClip(const std::filesystem::path& file, double seconds,
                                const std::string& size = "320x240") {
    return runFfmpeg("-f lavfi -i testsrc2=size=" + size + ":rate=25 -t " + std::to_string(seconds) +
                     " -timecode 01:00:00:00 -c:v libx264 -preset ultrafast -g 25 -bf 2"
                     " -pix_fmt yuv420p " + quoted(file));
}

// Frame `index` of `clip` as BGRA bytes, decoded by the ffmpeg program (the reference).
inline std::vector<uint8_t> referenceFrame(const std::filesystem::path& clip, int index,
                                           const std::filesystem::path& scratch) {
    if (!runFfmpeg("-i " + quoted(clip) + " -vf 'select=eq(n\\," + std::to_string(index) +
                   ")' -vsync 0 -frames:v 1 -f rawvideo -pix_fmt bgra " + quoted(scratch))) {
        return {};
    }
    const std::string bytes = korvel::testing::readText(scratch);
    return {bytes.begin(), bytes.end()};
}

// Pixels whose colour differs by more than a rounding difference.
inline int differingPixels(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    if (a.size() != b.size()) return -1;
    int count = 0;
    for (size_t i = 0; i + 3 < a.size(); i += 4) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a[i + c]) - int(b[i + c])));
        count += worst > 24 ? 1 : 0;
    }
    return count;
}

}  // namespace korvel::playback::testing
