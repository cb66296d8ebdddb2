#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <thread>

#include "playback/qt_audio_device.h"

namespace korvel::app::qt_audio_device_test {

class ToneSource final : public korvel::AudioRenderSource {
  public:
    void render(float* out, int frames, const korvel::AudioFormat& format) noexcept override {
        for (size_t i = 0; i < size_t(frames) * size_t(format.channels); ++i) {
            out[i] = 0.0f;
        }
        rendered.fetch_add(frames);
    }
    std::atomic<int64_t> rendered{0};
};

// Whatever output the machine has (none under the offscreen platform in CI), the device starts
// without an error, pulls the source at about real-time pace and stops pulling on stop().
TEST(QtAudioDevice, PlaysThroughTheOutputOrTheSilentFallback) {
    ToneSource source;
    {
        QtAudioDevice device;
        EXPECT_GT(device.format().sampleRate, 0);
        EXPECT_GT(device.format().channels, 0);
        ASSERT_TRUE(device.start(source));
        EXPECT_TRUE(device.isRunning());
        for (int i = 0; i < 3000 && device.framesPlayed() < device.format().sampleRate / 10; ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_GE(device.framesPlayed(), device.format().sampleRate / 10);
        device.stop();
        EXPECT_FALSE(device.isRunning());
    }
    const int64_t afterStop = source.rendered.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(source.rendered.load(), afterStop);
}

}  // namespace korvel::app::qt_audio_device_test
