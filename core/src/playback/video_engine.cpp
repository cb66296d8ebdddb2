#include "core/playback/video_engine.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

namespace korvel::playback {

namespace {
// Offsets closer than this are the same placement: no rebuild.
constexpr double offsetRebuildThreshold = 0.0001;
// Seeks and offsets travel at this timescale, as the player's times do.
constexpr double timescale = 600.0;

double onTimescale(double seconds) { return std::round(seconds * timescale) / timescale; }

// One frame at the clip's rate, as the stepping counts it: 1000 units at a timescale of
// min(rate, 1000) × 1000, so 23.976 fps steps by exactly 1001/24000 s.
double frameSeconds(double frameRate) {
    if (!std::isfinite(frameRate) || frameRate <= 0) return 1000.0 / 24000.0;
    return 1000.0 / std::round(std::min(frameRate, 1000.0) * 1000.0);
}

const AudioRenderPlan normalSpeedPlan{true, PitchAlgorithm::timeDomain, true};
}  // namespace

VideoEngine::VideoEngine(PlaybackScheduler& scheduler, PlayerFactory& factory)
    : scheduler_(scheduler), factory_(factory) {
    // Views watch the engine for its transport and loop; the playhead is watched directly.
    for (ObservableObject* state : {static_cast<ObservableObject*>(&transport),
                                    static_cast<ObservableObject*>(&loop)}) {
        forwards_.push_back(state->objectWillChange().subscribe(
            [this](std::string_view field) { objectWillChange().send(field); }));
        forwards_.push_back(state->objectDidChange().subscribe(
            [this](std::string_view field) { objectDidChange().send(field); }));
    }
}

VideoEngine::~VideoEngine() {
    if (timeObserver_) scheduler_.cancel(*timeObserver_);
    if (blipTask_) scheduler_.cancel(*blipTask_);
}

std::string VideoEngine::shuttleLabel(double rate) {
    if (rate == 0) return "STOP";
    if (rate == 1) return "\u25B6";
    if (rate == -1) return "\u25C0";
    const auto whole = static_cast<long long>(std::fabs(rate));
    return std::string(rate > 0 ? "\u25B6 " : "\u25C0 ") + std::to_string(whole) + "\u00D7";
}

double VideoEngine::timeObserverInterval() const {
    // One tick per whole frame; below 1 fps still one tick a second, never a zero interval.
    const double perSecond = std::isfinite(playhead.frameRate)
                                 ? std::max(1.0, std::trunc(playhead.frameRate))
                                 : 24.0;
    return 1.0 / perSecond;
}

// Loading -------------------------------------------------------------------------------

void VideoEngine::loadClip(const std::string& videoPath,
                           const std::optional<std::string>& audioPath, double syncOffset,
                           double initialSeekSeconds) {
    cleanup();
    // A clap-check loop belongs to the clip it was set on.
    if (loop.isLooping.get()) loop.isLooping.set(false);
    transport.isLoading.set(true);
    userHasMovedPlayhead = false;
    videoPath_ = videoPath;
    audioPath_ = audioPath;
    if (mediaGone.get()) mediaGone.set(false);
    playhead.seconds.set(initialSeekSeconds >= 0 ? initialSeekSeconds : 0.0);
    // The load below builds with this offset, so no separate rebuild is started.
    syncOffsetSeconds.set(syncOffset);
    const uint64_t generation = ++loadGeneration_;
    std::weak_ptr<bool> alive = weakSelf();
    factory_.open(ClipRequest{videoPath, playbackAudio(), syncOffset},
                  [this, alive, generation, initialSeekSeconds](std::optional<LoadedClip> clip) {
                      if (alive.expired() || generation != loadGeneration_) return;
                      if (clip) install(std::move(*clip));
                      transport.isLoading.set(false);
                      const double limit = playhead.clipDuration.get();
                      seek(std::max(0.0, std::min(initialSeekSeconds, limit)));
                  });
}

void VideoEngine::build(uint64_t generation, bool keepPosition, bool resumePlaying) {
    if (!videoPath_) return;
    std::weak_ptr<bool> alive = weakSelf();
    factory_.open(ClipRequest{*videoPath_, playbackAudio(), syncOffsetSeconds.get()},
                  [this, alive, generation, keepPosition, resumePlaying](std::optional<LoadedClip> clip) {
                      if (alive.expired() || generation != loadGeneration_) return;
                      if (!clip) {
                          // The player built before plays on; a file gone since is told.
                          noticeMissingMedia();
                          return;
                      }
                      install(std::move(*clip));
                      // Where the playhead is now: a seek asked for while the player was rebuilt
                      // (the one that follows a nudge) is kept, not the place it was before.
                      if (keepPosition) seek(playhead.seconds.get());
                      if (resumePlaying) play();
                  });
}

void VideoEngine::install(LoadedClip clip) {
    if (!clip.player) return;
    if (clip.frameRate) {
        const double rate = *clip.frameRate;
        playhead.frameRate = (std::isfinite(rate) && rate > 0) ? rate : 24.0;
    }
    transport.durationSeconds.set(clip.durationSeconds);
    playhead.clipDuration.set(clip.durationSeconds);
    const auto audio = playbackAudio();
    scrubAudio_.load(audio ? std::optional<std::filesystem::path>(*audio) : std::nullopt);
    const bool rebuild = transport.player.get() != nullptr;
    if (rebuild) {
        transport.player.get()->setEndOfItemHandler({});
        transport.player.get()->setRate(0);
    }
    auto player = clip.player;
    player->setVolume(isDucking_ ? 0.0f : volume.get());
    std::weak_ptr<bool> alive = weakSelf();
    player->setEndOfItemHandler([this, alive] {
        scheduler_.post([this, alive] {
            if (alive.expired()) return;
            // The player has paused itself at the end. As a pause does, the playhead shows the
            // frame that stays on screen, not the last tick before it, so a step starts there.
            if (auto* current = this->player(); current && !isSkimming) playhead.seconds.set(current->currentSeconds());
            transport.isPlaying.set(false);
            if (loop.isLooping.get()) {
                seek(loop.loopStartSeconds.get());
                play();
            }
        });
    });
    transport.player.set(std::move(player));
    if (!timeObserver_) startTimeObserver();
    transport.isLoaded.set(true);
}

bool mediaFileGone(const std::filesystem::path& file) {
    std::error_code error;
    return !file.empty() && !std::filesystem::exists(file, error);
}

void VideoEngine::noticeMissingMedia() {
    auto gone = [](const std::optional<std::string>& path) { return path && mediaFileGone(*path); };
    const bool missing = gone(videoPath_) || gone(audioPath_);
    if (missing != mediaGone.get()) mediaGone.set(missing);
}

void VideoEngine::startTimeObserver() {
    std::weak_ptr<bool> alive = weakSelf();
    timeObserver_ = scheduler_.every(timeObserverInterval(), [this, alive] {
        if (alive.expired() || isSkimming) return;
        PlayerControl* current = player();
        // A paused player publishes nothing: the playhead may stand before the picture.
        if (!current || current->rate() == 0) return;
        const double now = current->currentSeconds();
        playhead.seconds.set(now);
        if (loop.isLooping.get() && loop.loopEndSeconds.get() <= now) {
            seek(loop.loopStartSeconds.get());
        }
    });
}

void VideoEngine::setMixdownAudio(const std::optional<std::string>& path) {
    if (path == mixdownAudioPath_) return;
    mixdownAudioPath_ = path;
    const bool wasPlaying = transport.isPlaying.get();
    if (!player()) return;
    pause(true);
    build(++loadGeneration_, true, wasPlaying);
}

void VideoEngine::setSyncOffset(double seconds) {
    const double previous = syncOffsetSeconds.get();
    syncOffsetSeconds.set(seconds);
    if (!(std::fabs(seconds - previous) > offsetRebuildThreshold) || !player()) return;
    const bool wasPlaying = transport.isPlaying.get();
    pause(true);
    build(++loadGeneration_, true, wasPlaying);
}

void VideoEngine::setVolume(float value) {
    volume.set(value);
    if (!isDucking_) userVolume_ = value;
    if (auto* current = player()) current->setVolume(value);
}

void VideoEngine::cleanup() {
    // A load still on its way belongs to the clip being dropped.
    ++loadGeneration_;
    if (timeObserver_) {
        scheduler_.cancel(*timeObserver_);
        timeObserver_.reset();
    }
    if (blipTask_) {
        scheduler_.cancel(*blipTask_);
        blipTask_.reset();
    }
    scrubAudio_.shutdown();
    if (auto* current = player()) {
        current->setEndOfItemHandler({});
        current->setRate(0);
    }
    transport.player.set(nullptr);
    transport.isPlaying.set(false);
    transport.isLoaded.set(false);
    isSlowMotionScrubbing_ = false;
    jklSpeedIndex_ = stopIndex;
    updateJKLLabel();
}

// Transport -------------------------------------------------------------------------------

void VideoEngine::play() {
    noticeMissingMedia();
    isSlowMotionScrubbing_ = false;
    scrubAudio_.silence();
    if (auto* current = player()) {
        // Play where the media has ended starts it again from the beginning, as a shuttle
        // forward does; else the player would stop again at once and the press would do nothing.
        const double duration = transport.durationSeconds.get();
        if (duration > 0 && current->currentSeconds() >= duration) seek(0);
        current->setRate(1.0);
    }
    transport.isPlaying.set(true);
    jklSpeedIndex_ = stopIndex + 1;
    applyAudioPlan(normalSpeedPlan);
    updateJKLLabel();
}

void VideoEngine::pause(bool silenceAudio) {
    isSlowMotionScrubbing_ = false;
    // A lockstep start still waiting for its host time has rate 0 but plays once the time comes:
    // a pause right after Play must call it off too.
    if (auto* current = player(); current && (current->rate() != 0 || transport.isPlaying.get())) {
        current->setRate(0);
        // The player's clock reports once more when it stops, so the playhead shows the frame
        // that stays on screen rather than the last tick before it.
        if (!isSkimming) playhead.seconds.set(current->currentSeconds());
    }
    transport.isPlaying.set(false);
    jklSpeedIndex_ = stopIndex;
    if (silenceAudio) applyAudioPlan(AudioRenderPlan::silent());
    updateJKLLabel();
}

void VideoEngine::seek(double seconds) {
    // The exact time: a seek rounded to the timescale can land before a frame's start (at 23.976
    // about half of them) and show the frame before it.
    if (auto* current = player()) current->seekExactly(seconds >= 0 ? seconds : 0.0);
    noticeMissingMedia();
    // The request itself is published, also before the picture or past the end.
    playhead.seconds.set(seconds);
}

bool VideoEngine::correctInitialSeek(double seconds) {
    if (userHasMovedPlayhead) return false;
    const double duration = playhead.clipDuration.get();
    const double target =
        duration > 0 ? std::clamp(seconds, 0.0, duration) : std::max(seconds, 0.0);
    if (!(std::fabs(target - playhead.seconds.get()) > 0.001)) return false;
    seek(target);
    return true;
}

void VideoEngine::markPlayingForward() {
    noticeMissingMedia();
    isSlowMotionScrubbing_ = false;
    transport.isPlaying.set(true);
    jklSpeedIndex_ = stopIndex + 1;
    // A pause muted the player; the synchronised start makes it audible again.
    applyAudioPlan(normalSpeedPlan);
    updateJKLLabel();
}

void VideoEngine::applyAudioPlan(const AudioRenderPlan& plan) {
    PlayerControl* current = player();
    if (current && current->hasCurrentItem()) current->setAudioPlan(plan);
    if (!plan.isAudible && !isDucking_) {
        isDucking_ = true;
        if (current) current->setVolume(0);
    } else if (plan.isAudible && isDucking_) {
        isDucking_ = false;
        if (current) current->setVolume(userVolume_);
    }
}

void VideoEngine::updateJKLLabel() { loop.jklLabel.set(shuttleLabel(jklSpeeds[jklSpeedIndex_])); }

// Shuttle ---------------------------------------------------------------------------------

void VideoEngine::pressL() {
    if (!player()) return;
    userHasMovedPlayhead = true;
    jklSpeedIndex_ =
        jklSpeedIndex_ >= stopIndex ? std::min(jklSpeedIndex_ + 1, lastIndex) : stopIndex + 1;
    applyJKLSpeed();
}

void VideoEngine::pressJ() {
    if (!player()) return;
    userHasMovedPlayhead = true;
    jklSpeedIndex_ = jklSpeedIndex_ <= stopIndex ? std::max(jklSpeedIndex_ - 1, 0) : stopIndex - 1;
    applyJKLSpeed();
}

void VideoEngine::applyJKLSpeed() {
    noticeMissingMedia();
    PlayerControl* current = player();
    isSlowMotionScrubbing_ = false;
    scrubAudio_.silence();
    const double rate = jklSpeeds[jklSpeedIndex_];
    if (rate != 0) {
        const double now = current->currentSeconds();
        // A shuttle started against the end of the media first jumps to the other end.
        if (rate > 0 && now >= transport.durationSeconds.get()) current->seek(0);
        if (rate < 0 && now <= 0) current->seek(transport.durationSeconds.get());
        applyAudioPlan(planForShuttleRate(rate));
        current->setRate(rate);
        transport.isPlaying.set(true);
    } else {
        current->setRate(0);
        transport.isPlaying.set(false);
        applyAudioPlan(AudioRenderPlan::silent());
    }
    updateJKLLabel();
}

void VideoEngine::slowMotionScrub(bool forward) {
    PlayerControl* current = player();
    if (!current) return;
    noticeMissingMedia();
    userHasMovedPlayhead = true;
    isSlowMotionScrubbing_ = true;
    scrubAudio_.silence();
    const double now = current->currentSeconds();
    if (forward && now >= transport.durationSeconds.get()) current->seek(0);
    if (!forward && now <= 0) current->seek(transport.durationSeconds.get());
    applyAudioPlan(planForSlowMotionRate(slowMotionRate));
    current->setRate(forward ? slowMotionRate : -slowMotionRate);
    transport.isPlaying.set(true);
    jklSpeedIndex_ = stopIndex;
    loop.jklLabel.set(forward ? "\u25B6 SLOW" : "\u25C0 SLOW");
}

// Frame steps, blips, loop ---------------------------------------------------------------

void VideoEngine::stepFrames(int64_t frames, bool playBlip) {
    PlayerControl* current = player();
    if (!current || frames == 0) return;
    noticeMissingMedia();
    userHasMovedPlayhead = true;
    // A blip played on the player itself needs the player's audio left as it is.
    pause(!(playBlip && !scrubAudio_.hasFile()));
    double start = current->currentSeconds();
    if (playhead.seconds.get() < 0) start = onTimescale(playhead.seconds.get());
    const double lowerBound = onTimescale(std::min(syncOffsetSeconds.get(), 0.0));
    const auto count = std::clamp<int64_t>(frames, std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max());
    double target = start + static_cast<double>(count) * frameSeconds(playhead.frameRate);
    target = std::max(target, lowerBound);
    const double duration = transport.durationSeconds.get();
    if (duration > 0) target = std::min(target, duration);
    std::weak_ptr<bool> alive = weakSelf();
    current->seekExactly(std::max(target, 0.0), [this, alive, target, playBlip](bool) {
        scheduler_.post([this, alive, target, playBlip] {
            if (alive.expired()) return;
            playhead.seconds.set(target);
            if (playBlip) playFrameBlip(target);
        });
    });
}

void VideoEngine::playFrameBlip(double timelineSeconds) {
    if (!scrubAudio_.hasFile()) {
        playLegacyBlipOnPlayer();
        return;
    }
    scrubAudio_.playBlip(
        ScrubBlipAudio::sourceSeconds(timelineSeconds, syncOffsetSeconds.get()),
        ScrubBlipAudio::blipSeconds(playhead.frameRate, blipCeilingSeconds), volume.get());
}

void VideoEngine::playLegacyBlipOnPlayer() {
    PlayerControl* current = player();
    if (!current || !current->hasCurrentItem()) return;
    if (blipTask_) scheduler_.cancel(*blipTask_);
    const uint64_t token = ++blipToken_;
    const double start = current->currentSeconds();
    applyAudioPlan(normalSpeedPlan);
    current->setRate(1.0);
    std::weak_ptr<bool> alive = weakSelf();
    blipTask_ = scheduler_.after(legacyBlipHoldSeconds, [this, alive, token, start] {
        if (alive.expired()) return;
        blipTask_.reset();
        // Only the newest blip returns, and never over playback the user started meanwhile.
        if (token != blipToken_ || transport.isPlaying.get()) return;
        PlayerControl* now = player();
        if (!now) return;
        now->setRate(0);
        applyAudioPlan(AudioRenderPlan::silent());
        now->seekExactly(start);
        playhead.seconds.set(start);
    });
}

void VideoEngine::setLoopRegion(double centreSeconds, int64_t frames) {
    userHasMovedPlayhead = true;
    const double halfWidth = (1.0 / playhead.frameRate) * static_cast<double>(frames);
    // A clap before the picture starts (the recorder rolled first) or after it ends loops the
    // frames of the clip nearest to it, not a region that ends before it begins.
    const double duration = playhead.clipDuration.get();
    const double centre = duration > 0 ? std::clamp(centreSeconds, 0.0, duration) : std::max(centreSeconds, 0.0);
    const double start = centre - halfWidth;
    loop.loopStartSeconds.set(start >= 0 ? start : 0.0);
    loop.loopEndSeconds.set(duration > 0 ? std::min(centre + halfWidth, duration) : centre + halfWidth);
    loop.isLooping.set(true);
    seek(loop.loopStartSeconds.get());
    play();
}

}  // namespace korvel::playback
