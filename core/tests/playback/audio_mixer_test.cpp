#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "core/playback/audio_mixer.h"
#include "core/playback/clip_player.h"
#include "playback/playback_media.h"
#include "support/scoped_temp_folder.h"

namespace korvel::playback::audio_mixer_test {

using namespace korvel::playback::testing;

// Second k of the recording holds the constant (k + 1) / 32 on every channel.
float secondsStep(int64_t frame, int rate) { return float(frame / rate + 1) / 32.0f; }

class AudioMixerTest : public ::testing::Test {
  protected:
    korvel::testing::ScopedTempFolder folder_;
};

TEST_F(AudioMixerTest, PlaysTheRecordingWhereTheOffsetPlacesIt) {
    constexpr int rate = 8000;
    const auto file = folder_.path() / "steps.wav";
    writeRecording(file, rate, 1, 20 * rate, [](int64_t f, int) { return secondsStep(f, rate); });
    NullAudioDevice device({rate, 2}, 400);
    PlaybackMixer mixer(device.format());
    device.start(mixer);
    // Offset −3 s, 10 s of media, 20 s of audio: audio 3–13 s at media 0–10 s.
    ASSERT_TRUE(mixer.setRecording(file, placeRecording(10, 20, -3)));
    mixer.setPlan(AudioRenderPlan{true, PitchAlgorithm::timeDomain, true});
    mixer.transport(0, 1);
    const auto played = playThrough(device, mixer, 11 * rate);
    auto at = [&](double seconds) { return played[size_t(seconds * rate) * 2]; };
    EXPECT_FLOAT_EQ(at(0.5), 4 / 32.0f);   // audio 3.5 s
    EXPECT_FLOAT_EQ(at(9.5), 13 / 32.0f);  // audio 12.5 s
    EXPECT_FLOAT_EQ(played[size_t(9.5 * rate) * 2 + 1], 13 / 32.0f);  // a mono file on both
    EXPECT_EQ(at(10.25), 0.0f);            // past the media: nothing placed
    EXPECT_NEAR(mixer.mediaSeconds(), 11.0, 1e-9);
    EXPECT_EQ(mixer.underruns(), 0);

    // A jump plays the new place at once; the clock restarts from it.
    mixer.transport(7.25, 1);
    const auto jumped = playThrough(device, mixer, rate / 4);
    EXPECT_FLOAT_EQ(jumped[100 * 2], 11 / 32.0f);  // audio 10.25 s
    EXPECT_NEAR(mixer.mediaSeconds(), 7.5, 1e-9);
}

TEST_F(AudioMixerTest, ARecordingOutsideTheMediaPlaysSilentWhileTheClockRuns) {
    constexpr int rate = 8000;
    const auto file = folder_.path() / "steps.wav";
    writeRecording(file, rate, 1, 20 * rate, [](int64_t f, int) { return secondsStep(f, rate); });
    NullAudioDevice device({rate, 1}, 400);
    PlaybackMixer mixer(device.format());
    device.start(mixer);
    ASSERT_FALSE(placeRecording(10, 20, 12).has_value());  // offset +12 s on 10 s of media
    ASSERT_TRUE(mixer.setRecording(file, placeRecording(10, 20, 12)));
    mixer.setPlan(AudioRenderPlan{true, PitchAlgorithm::timeDomain, true});
    mixer.transport(0, 1);
    const auto played = playThrough(device, mixer, 2 * rate);
    EXPECT_TRUE(std::all_of(played.begin(), played.end(), [](float v) { return v == 0.0f; }));
    EXPECT_NEAR(mixer.mediaSeconds(), 2.0, 1e-9);
}

TEST_F(AudioMixerTest, ReversePlayMirrorsTheRecording) {
    constexpr int rate = 8000;
    const auto file = folder_.path() / "steps.wav";
    writeRecording(file, rate, 1, 10 * rate, [](int64_t f, int) { return secondsStep(f, rate); });
    NullAudioDevice device({rate, 1}, 400);
    PlaybackMixer mixer(device.format());
    device.start(mixer);
    ASSERT_TRUE(mixer.setRecording(file, placeRecording(10, 10, 0)));
    mixer.setPlan(AudioRenderPlan{true, PitchAlgorithm::timeDomain, true});
    mixer.transport(5.5, -1);
    const auto played = playThrough(device, mixer, rate);
    EXPECT_FLOAT_EQ(played[size_t(0.2 * rate)], 6 / 32.0f);  // media 5.3 s
    EXPECT_FLOAT_EQ(played[size_t(0.8 * rate)], 5 / 32.0f);  // media 4.7 s
    EXPECT_NEAR(mixer.mediaSeconds(), 4.5, 1e-9);
}

// A 1 kHz tone through each plan: pitch-corrected stretching keeps the pitch while the clock runs
// at the rate, varispeed lowers the pitch with the rate, a silent plan mutes.
TEST_F(AudioMixerTest, EachPlanTreatsTheSoundAsItsAlgorithmSays) {
    constexpr int rate = 48000;
    const auto file = folder_.path() / "tone.wav";
    writeRecording(file, rate, 1, 30 * rate, [](int64_t f, int) {
        return 0.5f * float(std::sin(2 * std::numbers::pi * 1000.0 * double(f) / rate));
    });
    struct Case {
        double rate;
        AudioRenderPlan plan;
        double crossings;  // per second of output, 2 per cycle
    };
    const Case cases[] = {
        {1, planForShuttleRate(1), 2000},
        {2, planForShuttleRate(2), 2000},
        {-2, planForShuttleRate(-2), 2000},
        {1.5, AudioRenderPlan{true, PitchAlgorithm::timeDomain, true}, 2000},
        {0.25, planForSlowMotionRate(0.25), 500},
        {8, planForShuttleRate(8), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rate " << c.rate << " " << rawValue(c.plan.algorithm));
        NullAudioDevice device({rate, 2}, 512);
        PlaybackMixer mixer(device.format());
        device.start(mixer);
        ASSERT_TRUE(mixer.setRecording(file, placeRecording(30, 30, 0)));
        mixer.setPlan(c.plan);
        mixer.transport(15, c.rate);
        const auto played = playThrough(device, mixer, rate);
        // Skip the stretcher's start-up; both channels carry the same sound.
        const double measured = crossingsPerSecond(played, 2, 1, rate, rate / 4);
        EXPECT_NEAR(measured, c.crossings, c.crossings * 0.03 + 1);
        EXPECT_NEAR(mixer.mediaSeconds(), 15 + c.rate, 1e-9);
        EXPECT_EQ(mixer.underruns(), 0);
    }
}

TEST_F(AudioMixerTest, ChannelGainsMixTheRecordingToTheOutput) {
    constexpr int rate = 8000;
    const float level[] = {0.1f, 0.2f, 0.4f};
    const auto three = folder_.path() / "three.wav";
    writeRecording(three, rate, 3, rate, [&](int64_t, int c) { return level[c]; });
    const auto two = folder_.path() / "two.wav";
    writeRecording(two, rate, 2, rate, [&](int64_t, int c) { return level[c]; });
    struct Case {
        std::filesystem::path file;
        std::vector<float> gains;
        float left, right;
    };
    const Case cases[] = {
        {three, {}, 0.7f / 3, 0.7f / 3},              // summed, 1/N each by default
        {three, {1, 0, 1}, 0.5f, 0.5f},
        {two, {}, 0.1f, 0.2f},                        // channel to channel
        {two, {0.5f, 2}, 0.05f, 0.4f},
    };
    for (const auto& c : cases) {
        NullAudioDevice device({rate, 2}, 400);
        PlaybackMixer mixer(device.format());
        device.start(mixer);
        ASSERT_TRUE(mixer.setRecording(c.file, placeRecording(1, 1, 0)));
        mixer.setChannelGains(c.gains);
        mixer.setPlan(planForShuttleRate(1));
        mixer.transport(0, 1);
        const auto played = playThrough(device, mixer, rate / 2);
        EXPECT_NEAR(played[2000 * 2], c.left, 1e-6);
        EXPECT_NEAR(played[2000 * 2 + 1], c.right, 1e-6);
    }
}

// Meters see the recording's own channels, before the gains fold them to the output.
class ChannelPeaks final : public RecordingTap {
  public:
    void read(const float* interleaved, int frames, int channels) noexcept override {
        channels_ = channels;
        for (int i = 0; i < frames * channels; ++i) {
            peaks_[size_t(i % channels)] = std::max(peaks_[size_t(i % channels)], interleaved[i]);
        }
    }
    int channels_ = 0;
    std::array<float, 8> peaks_{};
};

TEST_F(AudioMixerTest, ATapSeesTheRecordingChannelsUntilItIsRemoved) {
    constexpr int rate = 8000;
    const float level[] = {0.1f, 0.2f, 0.4f};
    const auto three = folder_.path() / "three.wav";
    writeRecording(three, rate, 3, rate, [&](int64_t, int c) { return level[c]; });
    NullAudioDevice device({rate, 2}, 400);
    PlaybackMixer mixer(device.format());
    device.start(mixer);
    ChannelPeaks peaks;
    mixer.setTap(&peaks);
    ASSERT_TRUE(mixer.setRecording(three, placeRecording(1, 1, 0)));
    mixer.setChannelGains({0, 0, 0});
    mixer.setPlan(planForShuttleRate(1));
    mixer.transport(0, 1);
    playThrough(device, mixer, rate / 4);
    mixer.setTap(nullptr);  // the feeder reads on ahead: read the peaks once it has let go
    EXPECT_EQ(peaks.channels_, 3);
    EXPECT_FLOAT_EQ(peaks.peaks_[0], 0.1f);
    EXPECT_FLOAT_EQ(peaks.peaks_[2], 0.4f);
    peaks = ChannelPeaks();
    mixer.transport(0, 1);
    playThrough(device, mixer, rate / 4);
    EXPECT_EQ(peaks.channels_, 0);
}

// Eight channels of noise: every sample differs from its neighbours in time and channel.
float noiseSample(int64_t frame, int channel) {
    uint32_t x = uint32_t(frame * 8 + channel) * 2654435761u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return 0.5f * float(int32_t(x)) / 2147483648.0f;
}

// Blocks a feeder that reads the recording until it is let go: what a machine too busy to run
// the feeder for a while does to it.
class StallingTap final : public RecordingTap {
  public:
    void read(const float*, int, int) noexcept override {
        while (stalled_.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::atomic<bool> stalled_{true};
};

// What the device plays is the recording's own samples, weighted by the gains and summed, at
// the place the offset gives them: compared sample for sample with a plain mix of the file
// through plays, jumps and a pause. Once the feeder has filled its margin ahead of the device,
// the device plays on through a stall of the feeder shorter than that margin without a gap.
TEST_F(AudioMixerTest, PlaysTheSamplesOfAPlainMixAndRidesOutAStalledFeeder) {
    constexpr int rate = 48000, channels = 8;
    const std::vector<float> gains = {0.2f, 0.5f, 0.3f, 0.1f, 0.7f, 0.05f, 0.4f, 0.25f};
    const auto file = folder_.path() / "noise.wav";
    writeRecording(file, rate, channels, 12 * rate, noiseSample);
    // Offset +1.5 s: recording seconds 0–12 sit at media seconds 1.5–13.5.
    auto plainMix = [&](double mediaSeconds, int64_t frames) {
        std::vector<float> out;
        const int64_t first = std::llround((mediaSeconds - 1.5) * rate);
        for (int64_t f = first; f < first + frames; ++f) {
            float sum = 0;
            for (int c = 0; f >= 0 && f < 12 * rate && c < channels; ++c) sum += noiseSample(f, c) * gains[size_t(c)];
            out.push_back(sum);
            out.push_back(sum);
        }
        return out;
    };
    NullAudioDevice device({rate, 2}, 512);
    PlaybackMixer mixer(device.format());
    device.start(mixer);
    ASSERT_TRUE(mixer.setRecording(file, placeRecording(14, 12, 1.5)));
    mixer.setChannelGains(gains);
    mixer.setPlan(planForShuttleRate(1));
    mixer.transport(0, 1);
    playThrough(device, mixer, rate / 10);  // the volume glides in from silence once
    struct Stretch {
        double from;
        double seconds;
    };
    for (const Stretch& stretch : {Stretch{1.0, 0.75}, Stretch{6.3, 0.5}, Stretch{13.2, 0.5},
                                   Stretch{1.4999, 0.25}}) {
        SCOPED_TRACE(stretch.from);
        mixer.transport(stretch.from, 0);
        playThrough(device, mixer, 2048);  // a pause plays nothing
        mixer.transport(stretch.from, 1);
        const int64_t frames = std::llround(stretch.seconds * rate);
        const auto played = playThrough(device, mixer, frames);
        const auto expected = plainMix(stretch.from, frames);
        ASSERT_EQ(played.size(), expected.size());
        size_t differing = 0;
        for (size_t i = 0; i < played.size(); ++i) differing += played[i] != expected[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u);
    }
    EXPECT_EQ(mixer.underruns(), 0);

    // The feeder stops at its next read for 0.4 s of sound; the device goes on without it.
    const int64_t during = (rate * 4 / 10) / device.blockFrames() * device.blockFrames();
    mixer.transport(3.0, 1);
    for (int i = 0; i < 5000 && mixer.framesReady() < during; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    StallingTap stall;
    mixer.setTap(&stall);
    std::vector<float> played;
    device.setTap([&](std::span<const float> block) { played.insert(played.end(), block.begin(), block.end()); });
    device.pump(during);
    device.setTap({});
    stall.stalled_.store(false);
    mixer.setTap(nullptr);
    EXPECT_EQ(mixer.underruns(), 0);
    EXPECT_TRUE(played == plainMix(3.0, during));
}

TEST_F(AudioMixerTest, PausedAndMutedPlaysSilenceAndHoldsTheClock) {
    constexpr int rate = 8000;
    const auto file = folder_.path() / "steps.wav";
    writeRecording(file, rate, 1, 4 * rate, [](int64_t f, int) { return secondsStep(f, rate); });
    NullAudioDevice device({rate, 1}, 400);
    PlaybackMixer mixer(device.format());
    device.start(mixer);
    ASSERT_TRUE(mixer.setRecording(file, placeRecording(4, 4, 0)));
    mixer.setPlan(planForShuttleRate(1));
    mixer.transport(1.5, 0);
    auto played = playThrough(device, mixer, rate / 2);
    EXPECT_TRUE(std::all_of(played.begin(), played.end(), [](float v) { return v == 0.0f; }));
    EXPECT_DOUBLE_EQ(mixer.mediaSeconds(), 1.5);
    mixer.transport(1.5, 1);
    mixer.setVolume(0.5f);
    played = playThrough(device, mixer, rate / 2);
    EXPECT_FLOAT_EQ(played[1000], 0.5f * 2 / 32.0f);
    mixer.setPlan(AudioRenderPlan::silent());  // a mute keeps the clock running
    played = playThrough(device, mixer, rate / 2);
    EXPECT_EQ(played[1000], 0.0f);
    EXPECT_NEAR(mixer.mediaSeconds(), 2.5, 1e-9);
}

// A render fills its whole buffer, silent while the recording stands still; the mixer and the
// output tell how much of it the playing recording filled, which is what the level meters read.
TEST_F(AudioMixerTest, ARenderTellsHowMuchOfItThePlayingRecordingFilled) {
    constexpr int rate = 8000;
    const auto file = folder_.path() / "steps.wav";
    writeRecording(file, rate, 1, 4 * rate, [](int64_t f, int) { return secondsStep(f, rate); });
    NullAudioDevice device({rate, 1}, 400);
    PlaybackOutput output(device.format());
    PlaybackMixer mixer(device.format());
    ASSERT_TRUE(output.attach(mixer));
    device.start(output);
    ASSERT_TRUE(mixer.setRecording(file, placeRecording(4, 4, 0)));
    mixer.setPlan(planForShuttleRate(1));
    struct Step {
        double rate;
        int played;
    };
    for (const Step step : {Step{0, 0}, Step{1, 400}, Step{0, 0}, Step{-1, 400}}) {
        SCOPED_TRACE(step.rate);
        mixer.transport(1.5, step.rate);
        playThrough(device, mixer, rate / 4);
        EXPECT_EQ(device.lastBlock().size(), 400u);
        EXPECT_EQ(output.playedFrames(), step.played);
        EXPECT_EQ(mixer.playedFrames() > 0, step.played > 0);
    }
    device.stop();
    output.detach(mixer);
}

}  // namespace korvel::playback::audio_mixer_test
