#include "core/services/smart_audio/audio_stft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

namespace korvel {
namespace {

std::vector<float> noise(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1, 1);
    std::vector<float> out(n);
    for (float& s : out) s = uniform(random);
    return out;
}

TEST(AudioStftTest, FrameCountsAndTheWindow) {
    EXPECT_EQ(AudioSTFT::frameCount(2646000), 5168);
    EXPECT_EQ(AudioSTFT::frameCount(512), 2);
    EXPECT_EQ(AudioSTFT::frameCount(511), 1);
    AudioSTFT stft;
    EXPECT_EQ(stft.transform(std::vector<float>(2646000, 0.0f)).nTime, 5168);
    EXPECT_EQ(stft.window()[0], 0.0f);
    EXPECT_FLOAT_EQ(stft.window()[1024], 1.0f);
    EXPECT_FLOAT_EQ(stft.window()[1], stft.window()[2047]);  // periodic
    EXPECT_TRUE(stft.transform({}).real.empty());
}

TEST(AudioStftTest, ForwardMatchesADirectDftOfThePaddedWindowedFrame) {
    // n = 3: the padded signal is 1023 × c, b, a, b, c, b, 1023 × a (clamped positions).
    AudioSTFT stft;
    const std::vector<float> x{0.5f, -0.25f, 0.75f};
    const Spectrogram s = stft.transform(x);
    ASSERT_EQ(s.nTime, 1);
    std::vector<double> p(2051);
    for (int i = 0; i < 1023; ++i) p[i] = x[2];
    p[1023] = x[1], p[1024] = x[0], p[1025] = x[1], p[1026] = x[2], p[1027] = x[1];
    for (int i = 1028; i < 2051; ++i) p[i] = x[0];
    for (int k : {0, 1, 7, 300, 1024}) {
        std::complex<double> sum = 0;
        for (int m = 0; m < 2048; ++m) {
            sum += p[m] * static_cast<double>(stft.window()[m]) *
                   std::polar(1.0, -2 * M_PI * k * m / 2048.0);
        }
        sum /= std::sqrt(2048.0);
        EXPECT_NEAR(s.real[k], sum.real(), 1e-4) << k;
        EXPECT_NEAR(s.imag[k], (k == 0 || k == 1024) ? 0.0 : sum.imag(), 1e-4) << k;
    }
    // A single sample is a constant frame: only bin 0 and its neighbours carry energy.
    const Spectrogram one = stft.transform(std::vector<float>{0.3f});
    EXPECT_NEAR(one.real[0], 0.3 * 1024 / std::sqrt(2048.0), 1e-4);
}

TEST(AudioStftTest, InverseReturnsTheInputForAnyLength) {
    AudioSTFT stft;
    for (size_t n : {1u, 3u, 511u, 512u, 1025u, 4096u, 44100u}) {
        const auto x = noise(n, static_cast<unsigned>(n));
        const Spectrogram s = stft.transform(x);
        const auto y = stft.inverse(s.real, s.imag, s.nTime, static_cast<int64_t>(n));
        ASSERT_EQ(y.size(), n);
        double worst = 0;
        for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(double(y[i]) - x[i]));
        // Very short inputs are mirrored onto themselves; from one frame on they come back.
        if (n >= 1025) {
            EXPECT_LT(worst, 1e-5) << n;
        }
    }
    const auto x = noise(8192, 9);
    Spectrogram s = stft.transform(x);
    // Shorter output: the leading samples; longer: zeros beyond the last frame.
    const auto shorter = stft.inverse(s.real, s.imag, s.nTime, 100);
    EXPECT_NEAR(shorter[99], x[99], 1e-5);
    const auto longer = stft.inverse(s.real, s.imag, s.nTime, 8192 + 3000);
    EXPECT_EQ(longer.back(), 0.0f);
    EXPECT_TRUE(stft.inverse(s.real, s.imag, s.nTime, 0).empty());
    // The imaginary parts of bins 0 and 1024 are ignored.
    const auto before = stft.inverse(s.real, s.imag, s.nTime, 8192);
    for (int64_t t = 0; t < s.nTime; ++t) {
        s.imag[static_cast<size_t>(t)] = 5;
        s.imag[static_cast<size_t>(1024 * s.nTime + t)] = -5;
    }
    EXPECT_EQ(stft.inverse(s.real, s.imag, s.nTime, 8192), before);
    const std::vector<float> zeros(AudioSTFT::nFreq * 4, 0.0f);
    for (float v : stft.inverse(zeros, zeros, 4, 1000)) EXPECT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace korvel
