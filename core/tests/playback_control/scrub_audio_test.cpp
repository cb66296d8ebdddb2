#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/playback/scrub_audio.h"
#include "playback_control/test_audio.h"
#include "support/scoped_temp_folder.h"

namespace korvel::scrub_audio_test {

using namespace korvel::playback;

// Renders `frames` frames of the left channel (the right one is checked equal).
std::vector<float> renderLeft(ScrubSliceRing& ring, int frames) {
    std::vector<float> left(frames), right(frames);
    ring.render(left.data(), right.data(), frames);
    EXPECT_EQ(left, right);
    return left;
}

void publishConstant(ScrubSliceRing& ring, float value, int frames, float volume = 1.0f) {
    const std::vector<float> samples(frames, value);
    ring.publish(samples, samples, volume);
}

TEST(ScrubSliceRing, ASwitchRampsFromTheLastSampleOverThirtyTwoFrames) {
    ScrubSliceRing ring(1000);
    publishConstant(ring, 0.5f, 1000);
    renderLeft(ring, 100);  // the output now sits at 0.5
    publishConstant(ring, -0.5f, 1000);
    const auto out = renderLeft(ring, 40);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.46875f);
    EXPECT_FLOAT_EQ(out[2], 0.4375f);
    for (int i = 0; i < 32; ++i) EXPECT_NEAR(out[i], -0.5f + (32 - i) / 32.0f, 1e-6) << i;
    for (int i = 32; i < 40; ++i) EXPECT_FLOAT_EQ(out[i], -0.5f) << i;
}

TEST(ScrubSliceRing, SilenceShortSlicesAndTails) {
    ScrubSliceRing ring(1000);
    publishConstant(ring, 0.5f, 1000);
    renderLeft(ring, 100);
    ring.silence();
    auto out = renderLeft(ring, 64);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[31], 0.5f / 32);
    for (int i = 32; i < 64; ++i) EXPECT_EQ(out[i], 0.0f);

    // A 10-frame slice: 10 ramped frames, then the rest of the ramp alone, then zeros.
    publishConstant(ring, 0.25f, 10);
    out = renderLeft(ring, 64);
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(out[i], 0.25f - 0.25f * (32 - i) / 32.0f, 1e-6);
    for (int i = 10; i < 32; ++i) EXPECT_NEAR(out[i], -0.25f * (32 - i) / 32.0f, 1e-6);
    for (int i = 32; i < 64; ++i) EXPECT_EQ(out[i], 0.0f);

    // 200 frames left in a 512-frame call: the slice, then the tail; then only silence.
    publishConstant(ring, 0.1f, 400);
    renderLeft(ring, 200);
    out = renderLeft(ring, 512);
    EXPECT_FLOAT_EQ(out[199], 0.1f);
    EXPECT_EQ(out[200], 0.0f);  // a slice that runs out drops to 0 at once
    EXPECT_EQ(renderLeft(ring, 16), std::vector<float>(16, 0.0f));
}

TEST(ScrubSliceRing, VolumeIsLimitedAndSlicesCutToTheCapacity) {
    ScrubSliceRing ring(8, 1);
    EXPECT_EQ(ring.slotCount(), 2);
    publishConstant(ring, 0.5f, 20, 1.7f);  // plays at 1.0, 8 frames only
    auto out = renderLeft(ring, 40);
    EXPECT_FLOAT_EQ(out[7], 0.5f - 0.5f * 25 / 32);
    EXPECT_FLOAT_EQ(out[8], -0.5f * 24 / 32);
    ScrubSliceRing wide(100);
    publishConstant(wide, 0.5f, 100, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(renderLeft(wide, 40)[35], 0.5f);  // a non-number volume counts as 1
}

TEST(ScrubSliceRing, ASliceOfAnotherRateKeepsItsPitchAtTheOutputRate) {
    // A ramp 0, 1, 2 … at 24 kHz played at 48 kHz: every second output sample falls halfway
    // between two of the slice's, and the slice lasts twice as many output frames.
    ScrubSliceRing ring(64);
    std::vector<float> ramp(50);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 64.0f;
    ring.publish(ramp, ramp, 1.0f, 24000);
    std::vector<float> left(120), right(120);
    ring.render(left.data(), right.data(), 120, 48000);
    for (int i = 0; i < 99; ++i) EXPECT_FLOAT_EQ(left[i], static_cast<float>(i) / 128.0f) << i;
    EXPECT_EQ(left, right);
    // 48 kHz played at 44.1 kHz: a 1 kHz tone stays a 1 kHz tone (a reference sine at the output rate).
    ScrubSliceRing tone(4800);
    std::vector<float> sine(4800);
    for (std::size_t i = 0; i < sine.size(); ++i) sine[i] = static_cast<float>(std::sin(2 * M_PI * 1000.0 * i / 48000.0));
    tone.publish(sine, sine, 1.0f, 48000);
    std::vector<float> out(4410), outRight(4410);
    tone.render(out.data(), outRight.data(), 4410, 44100);
    for (int i = 0; i < 4400; ++i) {
        EXPECT_NEAR(out[i], std::sin(2 * M_PI * 1000.0 * i / 44100.0), 0.01) << i;
    }
    // The same slice without a rate, or at the output's rate, plays sample for sample.
    ScrubSliceRing same(64);
    same.publish(ramp, ramp, 1.0f, 48000);
    const std::vector<float> asIs = [&] {
        std::vector<float> l(50), r(50);
        same.render(l.data(), r.data(), 50, 48000);
        return l;
    }();
    EXPECT_EQ(asIs, ramp);
}

TEST(ScrubBlipAudio, BlipLengthPerFrameRate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double fps, ceiling, seconds;
    };
    const Case cases[] = {{24, 0.12, 1.0 / 24}, {5, 0.12, 0.12},  {0, 0.12, 1.0 / 24},
                          {-1, 0.12, 1.0 / 24}, {inf, 0.12, 1.0 / 24}, {nan, 0.12, 1.0 / 24},
                          {2000, 0.12, 0.001},  {24, -1, 0},       {24, nan, 0}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ScrubBlipAudio::blipSeconds(c.fps, c.ceiling), c.seconds) << c.fps;
    }
}

TEST(ScrubBlipAudio, SlicesFoldToStereoAndStayInsideTheFile) {
    korvel::testing::ScopedTempFolder dir;
    // Six channels, channel c of frame i holds c + i / 1000.
    std::vector<float> six;
    for (int i = 0; i < 4800; ++i) {
        for (int c = 0; c < 6; ++c) six.push_back(static_cast<float>(c) + i / 1000.0f);
    }
    ASSERT_TRUE(playback_fakes::writeWav(dir.path() / "six.wav", 48000, 6, six));
    ASSERT_TRUE(playback_fakes::writeWav(dir.path() / "mono.wav", 48000, 1,
                                         std::vector<float>(4800, 0.25f)));
    auto file = AudioFileReader::open(dir.path() / "six.wav");
    ASSERT_TRUE(file);
    auto slice = ScrubBlipAudio::readStereoSlice(*file, 0.05, 0.01);  // frames 2400 … 2879
    ASSERT_TRUE(slice);
    ASSERT_EQ(slice->left.size(), 480u);
    EXPECT_FLOAT_EQ(slice->left[0], 2.4f);
    EXPECT_FLOAT_EQ(slice->right[0], 3.4f);
    EXPECT_EQ(ScrubBlipAudio::readStereoSlice(*file, -0.01, 0.01), std::nullopt);
    EXPECT_EQ(ScrubBlipAudio::readStereoSlice(*file, 0.1, 0.01), std::nullopt);  // the end
    EXPECT_EQ(ScrubBlipAudio::readStereoSlice(*file, 0.095, 0.12)->left.size(), 240u);

    auto mono = AudioFileReader::open(dir.path() / "mono.wav");
    auto monoSlice = ScrubBlipAudio::readStereoSlice(*mono, 0, 0.001);
    ASSERT_TRUE(monoSlice);
    EXPECT_EQ(monoSlice->right, monoSlice->left);
}

TEST(ScrubAudioPlayer, RingPerSampleRateAndSilentFailures) {
    korvel::testing::ScopedTempFolder dir;
    ASSERT_TRUE(playback_fakes::writeWav(dir.path() / "a.wav", 48000, 2, std::vector<float>(9600, 0.5f)));
    ASSERT_TRUE(playback_fakes::writeWav(dir.path() / "b.wav", 48000, 2, std::vector<float>(9600, 0.5f)));
    ASSERT_TRUE(playback_fakes::writeWav(dir.path() / "c.wav", 44100, 2, std::vector<float>(8820, 0.5f)));
    ScrubAudioPlayer player;
    player.load(dir.path() / "a.wav");
    auto ring = player.ring();
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->capacityFrames(), 5761);
    player.load(dir.path() / "b.wav");
    EXPECT_EQ(player.ring(), ring);
    player.load(dir.path() / "c.wav");
    EXPECT_NE(player.ring(), ring);
    EXPECT_EQ(player.ring()->capacityFrames(), 5293);
    EXPECT_FALSE(player.playBlip(0.01, 0.04, 0.0f));
    EXPECT_FALSE(player.playBlip(0.01, 0.04, -1.0f));
    EXPECT_TRUE(player.playBlip(0.01, 0.04, 1.0f));
    player.load(dir.path() / "missing.wav");
    EXPECT_FALSE(player.hasFile());
    EXPECT_FALSE(player.playBlip(0.01, 0.04, 1.0f));
    player.shutdown();
    EXPECT_EQ(player.loadedPath(), std::nullopt);
}

}  // namespace korvel::scrub_audio_test
