#pragma once
// What the playback engine drives on the player of one clip. The player decodes the camera
// file with the recording mixed in at the sync offset (see the composition and the mixer);
// the engine only runs it: rate, exact seeks, volume, the audio plan. Times are seconds of the
// media file (0 = its first frame).
//
// Threading: every call comes from the engine's thread (the application's event loop, or a
// test). The player calls the completion and end-of-item handlers on that same thread too, and
// never inside the call that started the seek, so the engine can treat them like posted tasks.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/playback/audio_render_plan.h"

namespace korvel::playback {

class PlayerControl {
  public:
    using SeekCompletion = std::function<void(bool finished)>;

    virtual ~PlayerControl() = default;

    // The position the player shows and plays from.
    virtual double currentSeconds() const = 0;
    // Duration of the media; 0 while unknown.
    virtual double durationSeconds() const = 0;
    // False while the player has no media to play (nothing loaded, load failed).
    virtual bool hasCurrentItem() const = 0;

    // Plays at `rate` (negative runs backward); 0 pauses. At the end of the media in the
    // direction of play the player pauses itself and calls the end-of-item handler.
    virtual void setRate(double rate) = 0;
    virtual double rate() const = 0;
    // Starts at `rate` from `seconds` when the host clock (korvel::HostClock) reaches
    // `hostSeconds`: the lockstep start of several cameras.
    virtual void setRate(double rate, double seconds, double hostSeconds) = 0;

    // Seeks to the frame shown at `seconds`, exactly (no keyframe snapping). `completion`, when
    // given, runs once the frame is ready, with false when a later seek superseded this one.
    virtual void seekExactly(double seconds, SeekCompletion completion = {}) = 0;
    // A seek that may settle on a nearby frame; used to wrap shuttles at the media's ends.
    virtual void seek(double seconds) = 0;

    // Output gain of the player's audio, 0 … 1 (more amplifies).
    virtual void setVolume(float volume) = 0;
    virtual float volume() const = 0;
    // How the mixer renders the audio at the current rate (pitch algorithm, or silence).
    virtual void setAudioPlan(const AudioRenderPlan& plan) = 0;

    // Called on the engine's thread when playback reaches the end of the media.
    virtual void setEndOfItemHandler(std::function<void()> handler) = 0;
};

// What the engine asks to have loaded: the camera file with the recording placed at the offset
// (positive when the recording starts later than the picture).
struct ClipRequest {
    std::string videoPath;
    std::optional<std::string> audioPath;
    double syncOffsetSeconds = 0;
};

// A loaded clip: its player and what the engine learns of the media.
struct LoadedClip {
    std::shared_ptr<PlayerControl> player;
    double durationSeconds = 0;
    // The video track's frame rate; none when the file has no video track or none is known.
    std::optional<double> frameRate;
};

// Opens clips for the engine. The result arrives on the engine's thread, never inside `open`;
// none when the media cannot be played. The engine drops a result that arrives after it was
// asked for another clip, so a slow open never replaces a newer one.
class PlayerFactory {
  public:
    using Done = std::function<void(std::optional<LoadedClip>)>;
    virtual ~PlayerFactory() = default;
    virtual void open(const ClipRequest& request, Done done) = 0;
};

}  // namespace korvel::playback
