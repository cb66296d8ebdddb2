#pragma once
// The media side of playback in the application: the system's audio output (or its silent
// stand-in), the one output bus every player's mixer plays into, and the factory that opens
// clips as FFmpeg players for the playback engine. Views get a player's picture and its
// recording's levels from here.

#include <QImage>
#include <map>
#include <memory>

#include "core/playback/audio_device.h"
#include "core/playback/channel_meters.h"
#include "core/playback/clip_player.h"

namespace korvel::app {

class ClipPlaybackMedia {
  public:
    // With no device given, the system's default output (QtAudioDevice).
    explicit ClipPlaybackMedia(korvel::playback::PlaybackScheduler& scheduler,
                               std::unique_ptr<korvel::AudioDevice> device = nullptr);
    // Stops the device first: no render reaches the output while it goes. Players made by the
    // factory must be gone before this.
    ~ClipPlaybackMedia();
    ClipPlaybackMedia(const ClipPlaybackMedia&) = delete;
    ClipPlaybackMedia& operator=(const ClipPlaybackMedia&) = delete;

    korvel::playback::PlayerFactory& factory() { return factory_; }
    korvel::AudioDevice& device() { return *device_; }

    // The picture `player` shows now; null for a player of another kind or while decoding.
    static QImage frameOf(korvel::playback::PlayerControl& player);
    // Feeds the levels of the recording `player` reads into `meters` for attachment
    // `generation`, replacing what fed them from this player before.
    void connectMeters(korvel::playback::PlayerControl& player,
                       korvel::playback::AudioLevelProvider& meters, uint64_t generation);

  private:
    class MeterTap;
    std::unique_ptr<korvel::AudioDevice> device_;
    korvel::playback::PlaybackOutput output_;
    korvel::playback::ClipPlayerFactory factory_;
    std::map<const korvel::playback::PlayerControl*, std::unique_ptr<MeterTap>> taps_;
};

}  // namespace korvel::app
