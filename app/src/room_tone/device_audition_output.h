#pragma once
// Room-tone auditions through the application's audio device: the mono segment is converted to
// the device's rate once, then played from memory on every output channel.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "core/playback/audio_device.h"
#include "room_tone/segment_player.h"

namespace korvel::app {

class DeviceAuditionOutput final : public AuditionOutput {
  public:
    // `makeDevice` defaults to the system's output (the silent real-time device where none exists).
    explicit DeviceAuditionOutput(std::function<std::unique_ptr<korvel::AudioDevice>()> makeDevice = {});
    ~DeviceAuditionOutput() override;

    void play(std::vector<float> samples, double sampleRate) override;
    void stop() override;

    // The device, once the first audition opened it (tests pump the null device through it).
    korvel::AudioDevice* device() const { return device_.get(); }

  private:
    class Source;
    std::function<std::unique_ptr<korvel::AudioDevice>()> makeDevice_;
    std::unique_ptr<korvel::AudioDevice> device_;
    std::unique_ptr<Source> source_;
};

}  // namespace korvel::app
