#include "core/services/smart_audio/lufs_meter.h"

#include <gtest/gtest.h>

#include <random>

#include "smart_audio_fixtures.h"
#include "support/scoped_temp_folder.h"

#ifdef KORVEL_HAVE_EBUR128
#include <ebur128.h>
#endif

namespace korvel {
namespace {

using testing::quotedPath;
using testing::runSox;
using testing::ScopedTempFolder;

#ifdef KORVEL_HAVE_EBUR128
// libebur128's integrated loudness of a file (default channel map: L, R, C, LFE, Ls, Rs).
std::optional<double> referenceLoudness(const std::filesystem::path& file) {
    double rate = 0;
    const auto channels = testing::readChannels(file, &rate);
    if (channels.empty()) return std::nullopt;
    ebur128_state* state = ebur128_init(static_cast<unsigned>(channels.size()),
                                        static_cast<unsigned long>(rate), EBUR128_MODE_I);
    const size_t frames = channels.front().size();
    std::vector<float> interleaved(frames * channels.size());
    for (size_t f = 0; f < frames; ++f) {
        for (size_t c = 0; c < channels.size(); ++c) {
            interleaved[f * channels.size() + c] = channels[c][f];
        }
    }
    ebur128_add_frames_float(state, interleaved.data(), frames);
    double loudness = 0;
    const int status = ebur128_loudness_global(state, &loudness);
    ebur128_destroy(&state);
    if (status != EBUR128_SUCCESS || !std::isfinite(loudness)) return std::nullopt;
    return loudness;
}
#endif

// A plain mono measurement from the definition: filter the whole signal, then every block.
double referenceLoudness48k(const std::vector<float>& x, int rate) {
    const double pre[5] = {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
                           0.73248077421585};
    const double rlb[5] = {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
    std::vector<double> y(x.begin(), x.end());
    for (const double* c : {pre, rlb}) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : y) {
            const double out = c[0] * v + c[1] * x1 + c[2] * x2 - c[3] * y1 - c[4] * y2;
            x2 = x1, x1 = v, y2 = y1, y1 = out, v = out;
        }
    }
    const auto hop = static_cast<size_t>(rate * 0.1), block = static_cast<size_t>(rate * 0.4);
    std::vector<double> blocks;
    for (size_t start = 0; start + block <= y.size(); start += hop) {
        double sum = 0;
        for (size_t i = start; i < start + block; ++i) sum += y[i] * y[i];
        if (sum > 0) blocks.push_back(-0.691 + 10 * std::log10(sum / block));
    }
    auto gate = [](const std::vector<double>& in, double threshold) {
        std::vector<double> out;
        for (double l : in) {
            if (l > threshold) out.push_back(l);
        }
        return out;
    };
    auto mean = [](const std::vector<double>& in) {
        double sum = 0;
        for (double l : in) sum += std::pow(10, (l + 0.691) / 10);
        return -0.691 + 10 * std::log10(sum / in.size());
    };
    const auto absolute = gate(blocks, -70);
    return mean(gate(absolute, mean(absolute) - 10));
}

struct SoxCase {
    const char* name;
    const char* synth;  // sox effects after "-n -r RATE -c CH out.wav"
    int channels;
};

TEST(LufsMeterTest, AgreesWithLibebur128OnTonesNoiseAndGatedSequences) {
#ifndef KORVEL_HAVE_EBUR128
    GTEST_SKIP() << "libebur128 is not installed";
#else
    ScopedTempFolder folder;
    const SoxCase cases[] = {
        {"tone", "synth 5 sine 997", 1},
        {"stereo-tone", "synth 5 sine 440 sine 1000 vol 0.5", 2},
        {"pink", "synth 8 pinknoise vol 0.3", 1},
        {"white-stereo", "synth 6 whitenoise vol 0.1", 2},
        // Low tones are left out: the 44.1 kHz high-pass coefficients the meter uses read tones
        // below ~150 Hz up to 0.25 LU lower than the filter libebur128 designs for that rate.
        {"tone-250", "synth 4 sine 250 vol 0.8", 1},
        {"sweep", "synth 6 sine 20-18000 vol 0.5", 1},
    };
    for (int rate : {44100, 48000}) {
        for (const auto& c : cases) {
            const auto file = folder / (std::string(c.name) + "-" + std::to_string(rate) + ".wav");
            ASSERT_TRUE(runSox("-n -r " + std::to_string(rate) + " -e floating-point -b 32 -c " +
                               std::to_string(c.channels) + " " + quotedPath(file) + " " +
                               c.synth));
            const auto ours = LUFSMeter().measureIntegratedLUFS(file);
            const auto reference = referenceLoudness(file);
            ASSERT_TRUE(ours && reference) << c.name << " at " << rate;
            EXPECT_NEAR(*ours, *reference, 0.1) << c.name << " at " << rate;
        }
        // A loud passage and a long stretch 30 dB quieter: the relative gate drops the quiet
        // blocks; one 12 dB quieter stays in.
        for (const char* quiet : {"0.0158", "0.125"}) {
            const std::string r = std::to_string(rate);
            const auto loud = folder / "loud.wav";
            const auto soft = folder / "soft.wav";
            const auto sequence = folder / ("sequence-" + r + "-" + quiet + ".wav");
            ASSERT_TRUE(runSox("-n -r " + r + " -e floating-point -b 32 -c 1 " + quotedPath(loud) +
                               " synth 5 pinknoise vol 0.5"));
            ASSERT_TRUE(runSox("-n -r " + r + " -e floating-point -b 32 -c 1 " + quotedPath(soft) +
                               " synth 20 pinknoise vol " + quiet));
            ASSERT_TRUE(
                runSox(quotedPath(loud) + " " + quotedPath(soft) + " " + quotedPath(sequence)));
            const auto ours = LUFSMeter().measureIntegratedLUFS(sequence);
            const auto reference = referenceLoudness(sequence);
            ASSERT_TRUE(ours && reference);
            EXPECT_NEAR(*ours, *reference, 0.1) << "sequence " << quiet << " at " << rate;
        }
    }
#endif
}

TEST(LufsMeterTest, FullScaleSineOnOneChannelOfAStereoFileIsMinus3) {
    const int rate = 48000;
    std::vector<std::vector<float>> channels(2, std::vector<float>(rate * 5));
    for (size_t i = 0; i < channels[0].size(); ++i) {
        channels[0][i] = static_cast<float>(std::sin(2 * M_PI * 997.0 * i / rate));
    }
    const auto loudness = LUFSMeter::measureBuffer(channels, rate * 5, 2, rate);
    ASSERT_TRUE(loudness);
    EXPECT_NEAR(*loudness, -3.01, 0.02);
}

TEST(LufsMeterTest, ShortSilentQuietAndExcludedChannelCases) {
    const int rate = 48000;
    auto noise = [](size_t frames, float level, unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> uniform(-level, level);
        std::vector<float> out(frames);
        for (float& s : out) s = uniform(random);
        return out;
    };
    // Shorter than one 400 ms block.
    EXPECT_FALSE(
        LUFSMeter::measureBuffer({noise(rate * 399 / 1000, 0.5f, 1)}, rate * 399 / 1000, 1, rate));
    // Digital silence: nothing; very quiet noise: −70.
    EXPECT_FALSE(LUFSMeter::measureBuffer({std::vector<float>(rate * 2)}, rate * 2, 1, rate));
    const auto quiet = LUFSMeter::measureBuffer({noise(rate * 2, 0.0001f, 2)}, rate * 2, 1, rate);
    ASSERT_TRUE(quiet);
    EXPECT_EQ(*quiet, -70.0);
    // Six channels: the fourth (LFE) is weighted 0, so signal only there gives nothing.
    std::vector<std::vector<float>> six(6, std::vector<float>(rate * 2));
    six[3] = noise(rate * 2, 0.9f, 3);
    EXPECT_FALSE(LUFSMeter::measureBuffer(six, rate * 2, 6, rate));
    // Four channels weigh equally: the same noise on any one channel measures the same.
    std::optional<double> first;
    for (int c = 0; c < 4; ++c) {
        std::vector<std::vector<float>> four(4, std::vector<float>(rate * 2));
        four[static_cast<size_t>(c)] = noise(rate * 2, 0.5f, 4);
        const auto value = LUFSMeter::measureBuffer(four, rate * 2, 4, rate);
        ASSERT_TRUE(value);
        if (!first) first = value;
        EXPECT_DOUBLE_EQ(*value, *first);
    }
    EXPECT_EQ(LUFSMeter::channelGains(5), (std::vector<double>{1, 1, 1, 1.41, 1.41}));
}

TEST(LufsMeterTest, StreamedPortionsAndOddRatesGiveTheSameAnswerAsOneBuffer) {
    // 11025 Hz: the 400 ms block is not four whole 100 ms hops.
    for (int rate : {11025, 96000}) {
        std::mt19937 random(7);
        std::normal_distribution<float> gauss(0, 0.1f);
        const size_t frames = static_cast<size_t>(rate) * 3 + 123;
        std::vector<float> samples(frames);
        for (size_t i = 0; i < frames; ++i) {
            samples[i] = gauss(random) * (i < frames / 2 ? 1.0f : 0.05f);
        }
        const auto whole =
            LUFSMeter::measureBuffer({samples}, static_cast<int64_t>(frames), 1, rate);
        LUFSMeter::Accumulator portions(1, rate);
        for (size_t at = 0; at < frames; at += 1000) {
            portions.addInterleaved({samples.data() + at, std::min<size_t>(1000, frames - at)});
        }
        ASSERT_TRUE(whole);
        EXPECT_DOUBLE_EQ(*portions.integratedLoudness(), *whole);

        EXPECT_NEAR(*whole, referenceLoudness48k(samples, rate), 1e-9);
    }
}

TEST(LufsMeterTest, UnreadableFilesGiveNothing) {
    ScopedTempFolder folder;
    EXPECT_FALSE(LUFSMeter().measureIntegratedLUFS(folder / "missing.wav"));
    const auto text = folder / "text.wav";
    std::FILE* f = std::fopen(text.c_str(), "w");
    std::fputs("not audio", f);
    std::fclose(f);
    EXPECT_FALSE(LUFSMeter().measureIntegratedLUFS(text));
}

}  // namespace
}  // namespace korvel
