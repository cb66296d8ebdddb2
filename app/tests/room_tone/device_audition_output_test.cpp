#include "room_tone/device_audition_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korvel::app::device_audition_test {

// The audition reaches every output channel at the device's rate, then falls silent; a stop
// silences it at once.
TEST(DeviceAuditionOutput, PlaysTheSegmentOnEveryChannelAtTheDeviceRate) {
    korvel::NullAudioDevice* device = nullptr;
    DeviceAuditionOutput output([&device] {
        auto made = std::make_unique<korvel::NullAudioDevice>(korvel::AudioFormat{48000, 2}, 480);
        device = made.get();
        return made;
    });
    std::vector<float> heard;
    std::vector<float> segment(4800, 0.25f);  // 0.1 s at 48 kHz
    output.play(segment, 48000);
    ASSERT_NE(device, nullptr);
    device->setTap([&heard](std::span<const float> block) { heard.insert(heard.end(), block.begin(), block.end()); });
    device->pump(9600);
    ASSERT_EQ(heard.size(), 9600u * 2);
    for (std::size_t i = 0; i < 4800 * 2; ++i) ASSERT_FLOAT_EQ(heard[i], 0.25f) << i;
    for (std::size_t i = 4800 * 2; i < heard.size(); ++i) ASSERT_EQ(heard[i], 0.0f) << i;

    // A 24 kHz segment lasts as long at the device's 48 kHz: about twice as many frames.
    heard.clear();
    output.play(std::vector<float>(2400, 0.5f), 24000);
    device->pump(9600);
    std::size_t sounding = 0;
    for (std::size_t i = 0; i < heard.size(); i += 2) sounding += std::fabs(heard[i]) > 0.25f ? 1 : 0;
    EXPECT_NEAR(static_cast<double>(sounding), 4800.0, 48.0);

    output.stop();
    EXPECT_FALSE(device->isRunning());
}

}  // namespace korvel::app::device_audition_test
