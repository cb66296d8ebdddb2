#include "clip_playback_media.h"

#include "qt_audio_device.h"
#include "video_surface.h"

namespace korvel::app {

class ClipPlaybackMedia::MeterTap final : public korvel::playback::RecordingTap {
  public:
    MeterTap(korvel::playback::AudioLevelProvider& meters, uint64_t generation)
        : meters_(meters), generation_(generation) {}
    void read(const float* interleaved, int frames, int channels) noexcept override {
        meters_.process(generation_, interleaved, frames, channels);
    }

  private:
    korvel::playback::AudioLevelProvider& meters_;
    uint64_t generation_;
};

ClipPlaybackMedia::ClipPlaybackMedia(korvel::playback::PlaybackScheduler& scheduler,
                                     std::unique_ptr<korvel::AudioDevice> device)
    : device_(device ? std::move(device) : std::make_unique<QtAudioDevice>()),
      output_(device_->format()), factory_(output_, scheduler) {
    device_->start(output_);
}

ClipPlaybackMedia::~ClipPlaybackMedia() { device_->stop(); }

QImage ClipPlaybackMedia::frameOf(korvel::playback::PlayerControl& player) {
    auto* clip = dynamic_cast<korvel::playback::ClipPlayer*>(&player);
    return clip ? imageOf(clip->currentFrame()) : QImage();
}

void ClipPlaybackMedia::connectMeters(korvel::playback::PlayerControl& player,
                                      korvel::playback::AudioLevelProvider& meters,
                                      uint64_t generation) {
    auto* clip = dynamic_cast<korvel::playback::ClipPlayer*>(&player);
    if (!clip) return;
    auto tap = std::make_unique<MeterTap>(meters, generation);
    clip->mixer().setTap(tap.get());
    taps_[&player] = std::move(tap);  // the replaced tap is no longer called
}

}  // namespace korvel::app
