#pragma once
// What every player view of the application shares: the scheduler on the event loop, the
// factory that opens clips, the executor of waveform loads, and the way a view gets the
// picture of a player. One per application object, made on first use on the main thread and
// destroyed with the application, before its event loop's objects go.
#include <QImage>
#include <QObject>
#include <functional>
#include <memory>

#include "core/controllers/executor.h"
#include "core/playback/channel_meters.h"
#include "core/playback/player_control.h"
#include "core/playback/scrub_audio.h"
#include "core/playback/video_decoder.h"
#include "playback/qt_playback_scheduler.h"

namespace korvel::app {

// The picture a media player shows now; none for other players or while none is decoded.
std::shared_ptr<const korvel::playback::VideoFrame> currentFrameOf(korvel::playback::PlayerControl& player);

class PlaybackServices final : public QObject {
    Q_OBJECT
  public:
    using FrameOf = std::function<QImage(korvel::playback::PlayerControl&)>;

    static PlaybackServices& shared();

    QtPlaybackScheduler& scheduler() { return *scheduler_; }
    korvel::playback::PlayerFactory& factory() { return *factory_; }
    korvel::Executor& executor() { return *executor_; }
    // The picture the player shows now; null while it has none.
    QImage frameOf(korvel::playback::PlayerControl& player) const { return frameOf_ ? frameOf_(player) : QImage(); }

    // Feeds what the player renders into the meters, tagged with the attachment's generation;
    // nothing for a player that renders no audio of its own.
    void connectMeters(korvel::playback::PlayerControl& player, korvel::playback::AudioLevelProvider& meters,
                       uint64_t generation);
    // After this returns the audio thread no longer touches `meters`.
    void disconnectMeters(korvel::playback::AudioLevelProvider& meters);
    // Frame-step blips of `ring` are heard from now on (the engine shown or the audio source).
    void routeScrub(std::shared_ptr<korvel::playback::ScrubSliceRing> ring);
    // True when the system's audio output plays (false: the silent, real-time null device).
    int outputChannels() const;

    // Tests put fakes in place.
    void setFactory(std::shared_ptr<korvel::playback::PlayerFactory> factory) { factory_ = std::move(factory); }
    // Back to the media players of the application.
    void useMediaPlayers();

    ~PlaybackServices() override;

  private:
    explicit PlaybackServices(QObject* parent);
    std::unique_ptr<QtPlaybackScheduler> scheduler_;
    std::unique_ptr<korvel::Executor> executor_;
    struct Media;
    class OpenOnFirstUse;
    std::unique_ptr<Media> media_;  // the audio output and device the factory's players play into
    std::shared_ptr<korvel::playback::PlayerFactory> factory_;
    FrameOf frameOf_;
};

}  // namespace korvel::app
