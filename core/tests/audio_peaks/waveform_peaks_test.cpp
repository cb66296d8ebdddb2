// Waveform peaks against a plain reference read through libsndfile, for every sample layout the
// fast path reads and for a file only the decoder reads; and the cache across runs.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>
#include <random>
#include <thread>

#include "core/audio/waveform_peaks.h"
#include "core/controllers/executor.h"
#include "support/failing_writes.h"
#include "support/scoped_temp_folder.h"

namespace korvel::testing {
namespace waveform_peaks {

constexpr int rate = 48000;

// Noise with a loud burst, so bins differ from one another.
std::vector<float> signal(int channels, int64_t frames, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0, 0.1f);
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    for (int64_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            float v = noise(random) * static_cast<float>(c + 1) / static_cast<float>(channels);
            if (f > frames / 3 && f < frames / 3 + 2000) v *= 6;
            samples[static_cast<std::size_t>(f * channels + c)] = std::clamp(v, -1.f, 1.f);
        }
    }
    return samples;
}

void write(const std::filesystem::path& file, int format, int channels,
           const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
    sf_writef_float(out, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    sf_close(out);
}

// The finest bins as a plain loop computes them: integer files by the top 16 bits of each
// sample, everything else by its float value at 16-bit full scale.
std::vector<int16_t> referenceBins(const std::filesystem::path& file, bool integer) {
    SF_INFO info{};
    SNDFILE* in = sf_open(file.c_str(), SFM_READ, &info);
    std::vector<int16_t> values(static_cast<std::size_t>(info.frames * info.channels));
    if (integer) {
        std::vector<int> raw(values.size());
        sf_readf_int(in, raw.data(), info.frames);
        for (std::size_t i = 0; i < raw.size(); ++i) values[i] = static_cast<int16_t>(raw[i] >> 16);
    } else {
        std::vector<float> raw(values.size());
        sf_readf_float(in, raw.data(), info.frames);
        for (std::size_t i = 0; i < raw.size(); ++i) {
            values[i] = static_cast<int16_t>(std::lrint(std::clamp(raw[i], -1.f, 1.f) * 32767.f));
        }
    }
    sf_close(in);
    std::vector<int16_t> bins;
    for (int64_t start = 0; start < info.frames; start += WaveformPeaks::baseFramesPerBin) {
        const int64_t end = std::min<int64_t>(start + WaveformPeaks::baseFramesPerBin, info.frames);
        for (int c = 0; c < info.channels; ++c) {
            int16_t lo = 32767, hi = -32768;
            for (int64_t f = start; f < end; ++f) {
                lo = std::min(lo, values[static_cast<std::size_t>(f * info.channels + c)]);
                hi = std::max(hi, values[static_cast<std::size_t>(f * info.channels + c)]);
            }
            bins.push_back(lo);
            bins.push_back(hi);
        }
    }
    return bins;
}

TEST(WaveformPeaksTest, FinestBinsMatchAPlainReadOfEveryLayout) {
    ScopedTempFolder folder;
    const struct {
        const char* name;
        int format;
        int channels;
        bool integer;
    } layouts[] = {
        {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, true},
        {"pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 8, true},
        {"pcm32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 3, true},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, false},
        {"rf64.wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, 6, true},
        {"decoded.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 4, false},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const int64_t frames = 48000 * 2 + 77;  // a partial last bin
        const auto file = folder / layout.name;
        write(file, layout.format, layout.channels, signal(layout.channels, frames, 9));
        const auto peaks = WaveformPeaks::compute(file);
        ASSERT_TRUE(peaks);
        EXPECT_EQ(peaks->channels, layout.channels);
        EXPECT_EQ(peaks->frames, frames);
        EXPECT_EQ(peaks->sampleRate, rate);
        EXPECT_EQ(peaks->levels.front().minMax, referenceBins(file, layout.integer));
    }
}

TEST(WaveformPeaksTest, CoarserLevelsAndRangesAgreeWithTheFinest) {
    ScopedTempFolder folder;
    const auto file = folder / "take.wav";
    write(file, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, signal(2, 48000 * 30, 4));
    const auto peaks = WaveformPeaks::compute(file);
    ASSERT_TRUE(peaks);
    ASSERT_EQ(peaks->levels.size(), static_cast<std::size_t>(WaveformPeaks::levelCount));
    std::mt19937 random(1);
    std::uniform_int_distribution<int64_t> frame(0, peaks->frames);
    for (int i = 0; i < 200; ++i) {
        int64_t a = frame(random), b = frame(random);
        if (a > b) std::swap(a, b);
        // Ranges on whole coarse bins read the same at every resolution.
        const int64_t coarse = peaks->levels.back().framesPerBin;
        a = a / coarse * coarse;
        b = (b / coarse + 1) * coarse;
        const auto fine = peaks->range(i % 2, a, b, 1);
        for (const auto& level : peaks->levels) {
            ASSERT_EQ(peaks->range(i % 2, a, b, static_cast<double>(level.framesPerBin)), fine);
        }
    }
    EXPECT_EQ(peaks->levelFor(100).framesPerBin, WaveformPeaks::baseFramesPerBin);
    EXPECT_EQ(peaks->levelFor(5000).framesPerBin, 4096);
    EXPECT_EQ(peaks->range(0, peaks->frames, peaks->frames + 10, 1), (std::pair{0.f, 0.f}));
    EXPECT_EQ(peaks->range(7, 0, 10, 1), (std::pair{0.f, 0.f}));
}

TEST(WaveformPeaksTest, UnreadableFilesGiveNoPeaks) {
    ScopedTempFolder folder;
    std::ofstream(folder / "text.wav") << "not audio";
    EXPECT_FALSE(WaveformPeaks::compute(folder / "text.wav"));
    EXPECT_FALSE(WaveformPeaks::compute(folder / "missing.wav"));
}

TEST(WaveformPeaksCacheTest, StoredPeaksAreReusedUntilTheRecordingChanges) {
    ScopedTempFolder folder;
    const auto recording = folder / "take.wav";
    write(recording, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, signal(2, 48000, 2));
    WaveformPeaksCache cache(folder / "Waveforms");
    const auto first = cache.loadOrCompute(recording);
    ASSERT_TRUE(first);
    const auto stored = cache.fileFor(recording);
    ASSERT_TRUE(std::filesystem::exists(stored));

    // A later run reads the stored file: its content is what it answers.
    std::fstream patch(stored, std::ios::in | std::ios::out | std::ios::binary);
    patch.seekp(-2, std::ios::end);
    patch.write("\x11\x11", 2);
    patch.close();
    const auto second = WaveformPeaksCache(folder / "Waveforms").loadOrCompute(recording);
    ASSERT_TRUE(second);
    EXPECT_NE(second->levels.back().minMax, first->levels.back().minMax);

    // A changed recording is read again.
    write(recording, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, signal(2, 48000 * 2, 3));
    const auto third = cache.loadOrCompute(recording);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->frames, 48000 * 2);
    EXPECT_EQ(third->levels.front().minMax, referenceBins(recording, true));

    // A stored bin width of zero is not trusted (it would divide by zero when read).
    {
        const auto at = 8 + 8 + recording.native().size() + 16 + 4 + 8 + 8 + 4;
        std::fstream zero(stored, std::ios::in | std::ios::out | std::ios::binary);
        zero.seekp(static_cast<std::streamoff>(at));
        const int64_t nothing = 0;
        zero.write(reinterpret_cast<const char*>(&nothing), sizeof nothing);
    }
    EXPECT_EQ(cache.loadOrCompute(recording)->levels.front().framesPerBin,
              WaveformPeaks::baseFramesPerBin);

    // A damaged stored file is replaced, never trusted.
    std::ofstream(stored, std::ios::trunc) << "KSPEAKS1garbage";
    EXPECT_EQ(cache.loadOrCompute(recording)->levels.front().minMax, third->levels.front().minMax);
}

// A disk that refuses the stored file costs the cache that file only: the peaks are answered
// all the same, nothing torn or temporary is left, and the next write with room stores them.
// What killed writers left in the folder goes as the cache opens.
TEST(WaveformPeaksCacheTest, AStoreTheDiskRefusesLeavesNothingBehind) {
    namespace fs = std::filesystem;
    ScopedTempFolder folder;
    const auto recording = folder / "take.wav";
    write(recording, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, signal(2, 48000, 4));
    const fs::path stored = folder / "Waveforms";
    fs::create_directories(stored);
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    for (const std::string& leftover : {"9f.peaks.partial-" + std::to_string(gone) + "-0",
                                        ".9f.peaks.tmp-" + std::to_string(gone) + "-a1b2c3"})
        std::ofstream(stored / leftover) << "cut short";
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(stored)) found.push_back(entry.path().filename().string());
        return found;
    };
    WaveformPeaksCache cache(stored);
    EXPECT_EQ(names(), std::vector<std::string>{});
    {
        const FailingWrites full(1, ENOSPC, true);
        const auto peaks = cache.loadOrCompute(recording);
        ASSERT_TRUE(peaks);
        EXPECT_EQ(peaks->levels.front().minMax, referenceBins(recording, true));
        EXPECT_EQ(names(), std::vector<std::string>{});
    }
    ASSERT_TRUE(cache.loadOrCompute(recording));
    EXPECT_EQ(names(), std::vector<std::string>{cache.fileFor(recording).filename().string()});
}

TEST(WaveformPeaksCacheTest, RequestsShareOneComputationOnAWorker) {
    ScopedTempFolder folder;
    const auto recording = folder / "take.wav";
    write(recording, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 4, signal(4, 48000, 5));
    RunLoopExecutor executor;
    WaveformPeaksCache cache(folder / "Waveforms");
    std::vector<WaveformPeaksCache::Peaks> answers;
    const auto owner = std::this_thread::get_id();
    for (int i = 0; i < 3; ++i) {
        cache.request(executor, recording, [&](WaveformPeaksCache::Peaks peaks) {
            EXPECT_EQ(std::this_thread::get_id(), owner);
            answers.push_back(std::move(peaks));
        });
    }
    executor.runUntilIdle();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_TRUE(answers[0]);
    EXPECT_EQ(answers[0], answers[1]);
    EXPECT_EQ(answers[0], answers[2]);

    cache.request(executor, folder / "missing.wav",
                  [&](WaveformPeaksCache::Peaks peaks) { answers.push_back(std::move(peaks)); });
    executor.runUntilIdle();
    EXPECT_FALSE(answers.back());
}

}  // namespace waveform_peaks
}  // namespace korvel::testing
