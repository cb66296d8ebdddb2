#include "room_tone/device_audition_output.h"

#include <algorithm>
#include <cmath>

#include "core/audio/resampler.h"
#include "playback/qt_audio_device.h"

namespace korvel::app {

// Reads the prepared samples; the audio thread only copies and counts.
class DeviceAuditionOutput::Source final : public korvel::AudioRenderSource {
  public:
    explicit Source(std::vector<float> samples) : samples_(std::move(samples)) {}

    void render(float* out, int frames, const korvel::AudioFormat& format) noexcept override {
        std::size_t position = position_.load(std::memory_order_relaxed);
        for (int frame = 0; frame < frames; ++frame) {
            const float value = position < samples_.size() ? samples_[position++] : 0.0f;
            std::fill_n(out + static_cast<std::ptrdiff_t>(frame) * format.channels, format.channels, value);
        }
        position_.store(position, std::memory_order_relaxed);
    }

  private:
    const std::vector<float> samples_;
    std::atomic<std::size_t> position_{0};
};

DeviceAuditionOutput::DeviceAuditionOutput(std::function<std::unique_ptr<korvel::AudioDevice>()> makeDevice)
    : makeDevice_(makeDevice ? std::move(makeDevice) : [] { return std::make_unique<QtAudioDevice>(); }) {}

DeviceAuditionOutput::~DeviceAuditionOutput() { stop(); }

void DeviceAuditionOutput::play(std::vector<float> samples, double sampleRate) {
    stop();
    if (!device_) device_ = makeDevice_();
    if (!device_) return;
    const int deviceRate = device_->format().sampleRate;
    const int sourceRate = static_cast<int>(std::lround(sampleRate));
    if (sourceRate > 0 && sourceRate != deviceRate) {
        try {
            korvel::MonoResampler resampler(sourceRate, deviceRate);
            std::vector<float> converted;
            resampler.push(samples, converted);
            resampler.flush(converted);
            samples = std::move(converted);
        } catch (const std::exception&) {
            return;  // no converter: nothing is played rather than the wrong pitch
        }
    }
    source_ = std::make_unique<Source>(std::move(samples));
    device_->start(*source_);
}

void DeviceAuditionOutput::stop() {
    if (device_) device_->stop();
    source_.reset();
}

}  // namespace korvel::app
