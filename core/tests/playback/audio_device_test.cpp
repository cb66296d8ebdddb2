#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/playback/audio_device.h"

namespace korvel::audio_device_test {

// Writes a running frame counter into the first channel and the channel index into the rest.
class CountingSource final : public AudioRenderSource {
  public:
    void render(float* out, int frames, const AudioFormat& format) noexcept override {
        for (int i = 0; i < frames; ++i) {
            for (int c = 0; c < format.channels; ++c) {
                out[size_t(i) * format.channels + c] = c == 0 ? float(next_) : float(c);
            }
            ++next_;
        }
        ++calls;
    }
    int64_t next_ = 0;
    int calls = 0;
};

TEST(NullAudioDevice, PumpRendersInBlocksAndAdvancesTheClock) {
    NullAudioDevice device({48000, 3}, 256);
    CountingSource source;
    std::vector<float> captured;
    device.setTap([&](std::span<const float> block) {
        captured.insert(captured.end(), block.begin(), block.end());
    });
    device.pump(100);  // the clock runs without a source: silence
    ASSERT_TRUE(device.start(source));
    device.pump(600);
    EXPECT_EQ(device.framesPlayed(), 700);
    EXPECT_DOUBLE_EQ(device.secondsPlayed(), 700.0 / 48000);
    EXPECT_EQ(source.calls, 3);  // 256 + 256 + 88
    EXPECT_EQ(device.lastBlock().size(), 88u * 3);
    ASSERT_EQ(captured.size(), 700u * 3);
    EXPECT_EQ(captured[99 * 3], 0.0f);
    for (int i = 0; i < 600; ++i) {
        ASSERT_EQ(captured[size_t(100 + i) * 3], float(i));
        ASSERT_EQ(captured[size_t(100 + i) * 3 + 2], 2.0f);
    }
    device.stop();
    device.pump(10);
    EXPECT_FALSE(device.isRunning());
    EXPECT_EQ(source.calls, 3);
    EXPECT_EQ(device.framesPlayed(), 710);
}

TEST(NullAudioDevice, PacingFollowsTheInjectedClock) {
    ManualHostClock clock(5.0);
    NullAudioDevice device({1000, 1}, 100);  // a block is 0.1 s
    CountingSource source;
    device.start(source);
    device.startPacing(clock);
    auto waitForFrames = [&](int64_t frames) {
        for (int i = 0; i < 2000 && device.framesPlayed() < frames; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return device.framesPlayed();
    };
    EXPECT_EQ(waitForFrames(100), 100);  // the first block is due at once
    clock.advance(0.35);
    EXPECT_EQ(waitForFrames(400), 400);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(device.framesPlayed(), 400);  // nothing more until the clock moves on
    device.stop();
    const int calls = source.calls;
    clock.advance(1.0);
    device.stopPacing();
    EXPECT_EQ(source.calls, calls);  // a stopped source is never called again
}

}  // namespace korvel::audio_device_test
