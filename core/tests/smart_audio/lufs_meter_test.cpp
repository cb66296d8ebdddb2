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
// libebur128's integrated loudness of channels in memory (default channel map: L, R, C, LFE,
// Ls, Rs).
std::optional<double> referenceLoudness(const std::vector<std::vector<float>>& channels,
                                        double rate) {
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

std::optional<double> referenceLoudness(const std::filesystem::path& file) {
    double rate = 0;
    const auto channels = testing::readChannels(file, &rate);
    return referenceLoudness(channels, rate);
}
#endif

// A plain mono measurement from the definition with the standard's 48 kHz table: filter the
// whole signal, then every block.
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

std::vector<float> tone(double seconds, double frequency, double amplitude, int rate) {
    std::vector<float> out(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * frequency * i / rate));
    }
    return out;
}

std::vector<float> whiteNoise(double seconds, double amplitude, int rate, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(static_cast<float>(-amplitude),
                                                  static_cast<float>(amplitude));
    std::vector<float> out(static_cast<size_t>(seconds * rate));
    for (float& s : out) s = uniform(random);
    return out;
}

// Pink noise: white noise through Kellet's economy filter.
std::vector<float> pinkNoise(double seconds, double amplitude, int rate, unsigned seed) {
    std::vector<float> white = whiteNoise(seconds, 1.0, rate, seed);
    double b0 = 0, b1 = 0, b2 = 0;
    for (float& s : white) {
        b0 = 0.99765 * b0 + s * 0.0990460;
        b1 = 0.96300 * b1 + s * 0.2965164;
        b2 = 0.57000 * b2 + s * 1.0526913;
        s = static_cast<float>(amplitude * (b0 + b1 + b2 + s * 0.1848) / 4);
    }
    return white;
}

TEST(LufsMeterTest, AgreesWithLibebur128AtEveryRateOnTonesNoiseAndSpeech) {
#ifndef KORVEL_HAVE_EBUR128
    GTEST_SKIP() << "libebur128 is not installed";
#else
    ScopedTempFolder folder;
    const bool speech = testing::haveTool("espeak-ng") && testing::haveTool("sox");
    for (int rate : {44100, 48000, 88200, 96000, 192000}) {
        struct Signal {
            std::string name;
            std::vector<std::vector<float>> channels;
        };
        std::vector<Signal> signals;
        for (double frequency : {100.0, 1000.0, 10000.0}) {
            signals.push_back({"tone " + std::to_string(frequency) + " Hz",
                               {tone(1.2, frequency, 0.5, rate)}});
        }
        signals.push_back({"pink noise", {pinkNoise(1.5, 0.5, rate, 1)}});
        signals.push_back({"white noise, stereo",
                           {whiteNoise(1.5, 0.1, rate, 2), whiteNoise(1.5, 0.2, rate, 3)}});
        // A loud passage and a stretch 30 dB quieter: the relative gate drops the quiet blocks.
        std::vector<float> gated = pinkNoise(1, 0.5, rate, 4);
        const std::vector<float> quiet = pinkNoise(2, 0.0158, rate, 5);
        gated.insert(gated.end(), quiet.begin(), quiet.end());
        signals.push_back({"gated sequence", {gated}});
        if (speech) {
            const auto line = testing::synthesizeSpeech(
                folder.path(), "line" + std::to_string(rate), "Then pack the maps and the lamp",
                "en+m3", rate);
            ASSERT_TRUE(line);
            signals.push_back({"speech", {*line}});
        }
        for (const Signal& signal : signals) {
            const auto ours = LUFSMeter::measureBuffer(
                signal.channels, static_cast<int64_t>(signal.channels.front().size()),
                static_cast<int>(signal.channels.size()), rate);
            const auto reference = referenceLoudness(signal.channels, rate);
            ASSERT_TRUE(ours && reference) << signal.name << " at " << rate;
            EXPECT_NEAR(*ours, *reference, 0.1) << signal.name << " at " << rate;
        }
    }
    // Through a file: a 100 Hz tone at 96 kHz, made by sox.
    const auto file = folder / "tone-96k.wav";
    ASSERT_TRUE(runSox("-n -r 96000 -e floating-point -b 32 -c 1 " + quotedPath(file) +
                       " synth 2 sine 100 vol 0.5"));
    const auto ours = LUFSMeter().measureIntegratedLUFS(file);
    const auto reference = referenceLoudness(file);
    ASSERT_TRUE(ours && reference);
    EXPECT_NEAR(*ours, *reference, 0.1);
#endif
}

TEST(LufsMeterTest, ARoutedRecordingReadsAsWhatPlays) {
    ScopedTempFolder folder;
    const int rate = 48000;
    // Eight tracks carrying one line: the sum of the tracks reads 9 LU louder than the line.
    const std::vector<float> line = pinkNoise(4, 0.3, rate, 9);
    const std::vector<std::vector<float>> eight(8, line);
    const auto file = folder / "eight.wav";
    ASSERT_TRUE(testing::writeChannels(file, eight, rate));
    const auto single = LUFSMeter::measureBuffer({line}, static_cast<int64_t>(line.size()), 1, rate);
    const auto whole = LUFSMeter().measureIntegratedLUFS(file);
    ASSERT_TRUE(single && whole);
    EXPECT_NEAR(*whole - *single, 10 * std::log10(8.0), 0.01);

    // Routed: track 3 for two seconds, then track 6 at half the level; after 4 s, nothing.
    const std::vector<BlockDecision> blocks{
        {0, 2, 3, std::nullopt, BlockKind::lav, 1.0, 0, "a"},
        {2, 4, 6, std::nullopt, BlockKind::lav, 0.5, 0, "b"}};
    std::vector<float> played(line.size());
    for (size_t i = 0; i < line.size(); ++i) played[i] = line[i] * (i < 2u * rate ? 1.0f : 0.5f);
    const auto routed = LUFSMeter().measureRoutedLUFS(file, blocks);
    const auto expected =
        LUFSMeter::measureBuffer({played}, static_cast<int64_t>(played.size()), 1, rate);
    ASSERT_TRUE(routed && expected);
    EXPECT_NEAR(*routed, *expected, 0.001);
    // Where no block is, nothing plays.
    for (size_t i = 2u * rate; i < played.size(); ++i) played[i] = 0;
    EXPECT_NEAR(*LUFSMeter().measureRoutedLUFS(file, {blocks[0]}),
                *LUFSMeter::measureBuffer({played}, static_cast<int64_t>(played.size()), 1, rate),
                0.001);
    EXPECT_FALSE(LUFSMeter().measureRoutedLUFS(file, {}));  // nothing plays
    EXPECT_FALSE(LUFSMeter().measureRoutedLUFS(folder / "missing.wav", blocks));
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
    for (int rate : {11025, 48000, 96000}) {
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
        // At 48 kHz the weighting designed for the rate is the standard's table.
        if (rate == 48000) {
            EXPECT_NEAR(*whole, referenceLoudness48k(samples, rate), 1e-6);
        }
    }
}

// Channels of every count, fed in portions of uneven size, measure as libebur128 measures them
// with the same weights, and at 48 kHz as the plain definition does: every channel filtered on
// its own with the standard's table, the weighted energies summed over each block.
TEST(LufsMeterTest, EveryChannelCountInUnevenPortionsAgreesWithTheReferences) {
    const int rate = 48000;
    const double pre[5] = {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
                           0.73248077421585};
    const double rlb[5] = {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
    std::mt19937 random(11);
    for (int count : {1, 2, 3, 4, 5, 6, 7, 8, 12}) {
        SCOPED_TRACE(count);
        // Each channel its own noise at its own level, louder in the first half.
        const size_t frames = static_cast<size_t>(rate) * 3 + 777;
        std::vector<std::vector<float>> channels;
        for (int c = 0; c < count; ++c) {
            auto noise = pinkNoise(static_cast<double>(frames) / rate, 0.05 + 0.05 * c, rate,
                                   static_cast<unsigned>(20 + c));
            noise.resize(frames);
            for (size_t i = frames / 2; i < frames; ++i) noise[i] *= 0.03f;
            channels.push_back(std::move(noise));
        }
        std::vector<float> interleaved(frames * static_cast<size_t>(count));
        for (size_t f = 0; f < frames; ++f)
            for (int c = 0; c < count; ++c)
                interleaved[f * count + c] = channels[static_cast<size_t>(c)][f];
        LUFSMeter::Accumulator meter(count, rate);
        std::uniform_int_distribution<size_t> portion(1, 6000);
        for (size_t at = 0; at < frames;) {
            const size_t size = std::min(portion(random), frames - at);
            meter.addInterleaved({interleaved.data() + at * count, size * count});
            at += size;
        }
        const auto ours = meter.integratedLoudness();
        ASSERT_TRUE(ours);

        // The plain definition.
        const std::vector<double> gains = LUFSMeter::channelGains(count);
        const auto hop = static_cast<size_t>(rate / 10), block = 4 * hop;
        std::vector<double> energy(frames, 0.0);
        for (int c = 0; c < count; ++c) {
            std::vector<double> y(channels[static_cast<size_t>(c)].begin(),
                                  channels[static_cast<size_t>(c)].end());
            for (const double* k : {pre, rlb}) {
                double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
                for (double& v : y) {
                    const double out = k[0] * v + k[1] * x1 + k[2] * x2 - k[3] * y1 - k[4] * y2;
                    x2 = x1, x1 = v, y2 = y1, y1 = out, v = out;
                }
            }
            for (size_t i = 0; i < frames; ++i)
                energy[i] += gains[static_cast<size_t>(c)] * y[i] * y[i];
        }
        std::vector<double> blocks;
        for (size_t start = 0; start + block <= frames; start += hop) {
            double sum = 0;
            for (size_t i = start; i < start + block; ++i) sum += energy[i];
            if (sum > 0) blocks.push_back(-0.691 + 10 * std::log10(sum / block));
        }
        const auto gatedMean = [](const std::vector<double>& in, double threshold) {
            double sum = 0;
            size_t n = 0;
            for (double l : in) {
                if (l > threshold) sum += std::pow(10, (l + 0.691) / 10), ++n;
            }
            return -0.691 + 10 * std::log10(sum / static_cast<double>(n));
        };
        const double plain = gatedMean(blocks, gatedMean(blocks, -70) - 10);
        EXPECT_NEAR(*ours, plain, 1e-6);

#ifdef KORVEL_HAVE_EBUR128
        ebur128_state* state = ebur128_init(static_cast<unsigned>(count),
                                            static_cast<unsigned long>(rate), EBUR128_MODE_I);
        for (int c = 0; c < count; ++c) {
            const double gain = gains[static_cast<size_t>(c)];
            ebur128_set_channel(
                state, static_cast<unsigned>(c),
                gain == 0 ? EBUR128_UNUSED : (gain > 1 ? EBUR128_LEFT_SURROUND : EBUR128_LEFT));
        }
        ebur128_add_frames_float(state, interleaved.data(), frames);
        double reference = 0;
        ASSERT_EQ(ebur128_loudness_global(state, &reference), EBUR128_SUCCESS);
        ebur128_destroy(&state);
        EXPECT_NEAR(*ours, reference, 0.01);
#endif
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
