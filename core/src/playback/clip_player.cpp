#include "core/playback/clip_player.h"
#include "core/playback/camera_sound.h"
#include "core/utilities/app_storage_helper.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

#include "core/audio/audio_file.h"

namespace korvel::playback {

namespace {
// How often a playing player follows its clock: faster than any frame rate it shows.
constexpr double watchInterval = 1.0 / 120;
// How often the engine's thread looks whether the camera's sound has been decoded.
constexpr double ownSoundPollInterval = 0.05;
// Frames the device may ask for in one call before the output renders in portions.
constexpr int scratchFrames = 8192;
}  // namespace

// The output bus.

PlaybackOutput::PlaybackOutput(AudioFormat format)
    : format_(format), scratch_(size_t(scratchFrames) * size_t(std::max(1, format.channels))) {}

bool PlaybackOutput::attach(PlaybackMixer& mixer) {
    for (auto& slot : mixers_) {
        PlaybackMixer* empty = nullptr;
        if (slot.compare_exchange_strong(empty, &mixer)) return true;
    }
    return false;
}

void PlaybackOutput::detach(PlaybackMixer& mixer) {
    for (auto& slot : mixers_) {
        PlaybackMixer* expected = &mixer;
        slot.compare_exchange_strong(expected, nullptr);
    }
    // A render under way may still hold the mixer: wait until it has left.
    while (rendering_.load() != 0) std::this_thread::yield();
}

void PlaybackOutput::render(float* out, int frames, const AudioFormat& format) noexcept {
    rendering_.store(1);
    const size_t channels = size_t(format.channels);
    std::fill_n(out, size_t(frames) * channels, 0.0f);
    const bool fits = format.channels <= format_.channels;
    int played = 0;
    for (int done = 0; fits && done < frames;) {
        const int portion = std::min(frames - done, scratchFrames);
        float* target = out + size_t(done) * channels;
        for (auto& slot : mixers_) {
            PlaybackMixer* mixer = slot.load();
            if (mixer == nullptr) continue;
            mixer->render(scratch_.data(), portion, format);
            if (mixer->playedFrames() > 0) played = std::max(played, done + mixer->playedFrames());
            for (size_t i = 0; i < size_t(portion) * channels; ++i) target[i] += scratch_[i];
        }
        done += portion;
    }
    playedFrames_ = played;
    rendering_.store(0);
}

// The player.

namespace {
// Every player open now, and what the players gone had played.
struct Players {
    std::mutex mutex;
    std::vector<const ClipPlayer*> open;
    PlaybackTally gone;
};
Players& players() {
    static Players* all = new Players;  // outlives every player, also those of static objects
    return *all;
}
}  // namespace

PlaybackTally ClipPlayer::tallyOfAll() {
    auto& all = players();
    const std::lock_guard lock(all.mutex);
    PlaybackTally tally = all.gone;
    for (const ClipPlayer* player : all.open) {
        tally.pictures += player->pictureCounts();
        tally.audioUnderruns += player->audioUnderruns();
    }
    return tally;
}

std::shared_ptr<ClipPlayer> ClipPlayer::open(PlaybackOutput& output, PlaybackScheduler& scheduler,
                                             const std::filesystem::path& media,
                                             const std::optional<std::filesystem::path>& recording,
                                             double syncOffsetSeconds, int decodeThreads,
                                             const std::optional<std::filesystem::path>& cameraSoundFolder,
                                             Background background) {
    auto decoder = ClipVideoDecoder::open(media, decodeThreads);
    if (!decoder) {
        // A sound file without pictures plays its own sound from its start.
        const auto sound = audioFileInfo(media);
        if (!sound || sound->durationSeconds() <= 0) return nullptr;
        VideoStreamInfo info;
        info.durationSeconds = sound->durationSeconds();
        auto player = std::make_shared<ClipPlayer>(output, scheduler, nullptr, info);
        player->placement_ = placeRecording(info.durationSeconds, info.durationSeconds, 0);
        if (!player->mixer_.setRecording(media, player->placement_)) return nullptr;
        return player;
    }
    const VideoStreamInfo info = decoder->info();
    auto player = std::make_shared<ClipPlayer>(output, scheduler, std::move(decoder), info);
    if (recording) {
        // A recording of unknown length counts as long as the media (the placement's rule).
        const auto info = audioFileInfo(*recording);
        const double audioSeconds = info ? info->durationSeconds() : 0.0;
        player->placement_ = placeRecording(player->info_.durationSeconds, audioSeconds,
                                            syncOffsetSeconds);
        if (player->placement_ && !player->mixer_.setRecording(*recording, player->placement_)) {
            player->placement_.reset();
        }
    } else if (cameraSoundFolder) {
        // No recording: the camera's own sound, in step with its picture.
        if (const auto kept = keptCameraSound(media, *cameraSoundFolder)) {
            player->placeOwnSound(*kept);
        } else {
            player->decodeOwnSound(media, *cameraSoundFolder, std::move(background));
        }
    }
    return player;
}

// The camera's sound decoded away from the engine's thread: the decode writes here, the engine's
// thread looks.
struct ClipPlayer::PendingSound {
    std::atomic<bool> stop{false};
    std::mutex mutex;
    bool finished = false;
    std::optional<std::filesystem::path> file;
};

void ClipPlayer::placeOwnSound(const std::filesystem::path& sound) {
    const auto soundInfo = audioFileInfo(sound);
    const double soundSeconds = soundInfo ? soundInfo->durationSeconds() : 0.0;
    placement_ = placeRecording(info_.durationSeconds, soundSeconds, 0);
    if (placement_ && !mixer_.setRecording(sound, placement_)) placement_.reset();
}

void ClipPlayer::decodeOwnSound(const std::filesystem::path& media, const std::filesystem::path& folder,
                                Background background) {
    auto pending = std::make_shared<PendingSound>();
    pendingSound_ = pending;
    auto work = [pending, media, folder] {
        std::optional<std::filesystem::path> file;
        if (!pending->stop.load()) file = cameraSoundFile(media, folder, &pending->stop);
        const std::lock_guard lock(pending->mutex);
        pending->file = std::move(file);
        pending->finished = true;
    };
    if (background) {
        background(std::move(work));
    } else {
        soundThread_ = std::thread(std::move(work));
    }
    std::weak_ptr<bool> alive = alive_;
    soundWatcher_ = scheduler_.every(ownSoundPollInterval, [this, alive] {
        if (!alive.expired()) takeOwnSound();
    });
}

void ClipPlayer::takeOwnSound() {
    if (!pendingSound_) return;
    std::optional<std::filesystem::path> file;
    {
        const std::lock_guard lock(pendingSound_->mutex);
        if (!pendingSound_->finished) return;
        file = pendingSound_->file;
    }
    if (soundWatcher_) scheduler_.cancel(*soundWatcher_);
    soundWatcher_.reset();
    if (soundThread_.joinable()) soundThread_.join();
    pendingSound_.reset();
    if (file) placeOwnSound(*file);
}

ClipPlayer::ClipPlayer(PlaybackOutput& output, PlaybackScheduler& scheduler,
                       std::unique_ptr<ClipVideoDecoder> decoder, VideoStreamInfo info)
    : output_(output), scheduler_(scheduler), info_(info), mixer_(output.format()) {
    if (decoder) video_ = std::make_unique<ClipVideoStream>(std::move(decoder));
    mixer_.setVolume(volume_);
    output_.attach(mixer_);
    if (video_) video_->showTime(0, 0);
    auto& all = players();
    const std::lock_guard lock(all.mutex);
    all.open.push_back(this);
}

ClipPlayer::~ClipPlayer() {
    {
        auto& all = players();
        const std::lock_guard lock(all.mutex);
        std::erase(all.open, this);
        all.gone.pictures += pictureCounts();
        all.gone.audioUnderruns += audioUnderruns();
    }
    *alive_ = false;
    if (pendingSound_) pendingSound_->stop.store(true);
    if (soundWatcher_) scheduler_.cancel(*soundWatcher_);
    if (soundThread_.joinable()) soundThread_.join();
    if (watcher_) scheduler_.cancel(*watcher_);
    if (pendingStart_) scheduler_.cancel(*pendingStart_);
    output_.detach(mixer_);
}

double ClipPlayer::currentSeconds() const {
    const double seconds = mixer_.mediaSeconds();
    return info_.durationSeconds > 0 ? std::clamp(seconds, 0.0, info_.durationSeconds)
                                     : std::max(0.0, seconds);
}

void ClipPlayer::transport(double seconds, double rate) {
    rate_ = std::isfinite(rate) ? rate : 0.0;
    mixer_.transport(seconds, rate_);
    if (video_) {
        video_->breakSpan();
        video_->showTime(seconds, rate_);
    }
    watchWhilePlaying();
}

void ClipPlayer::setRate(double rate) {
    if (pendingStart_) {
        scheduler_.cancel(*pendingStart_);
        pendingStart_.reset();
    }
    transport(currentSeconds(), rate);
}

void ClipPlayer::setRate(double rate, double seconds, double hostSeconds) {
    if (pendingStart_) scheduler_.cancel(*pendingStart_);
    // Stand at the start frame until the shared host time comes, then all cameras run.
    transport(seconds, 0);
    std::weak_ptr<bool> alive = alive_;
    pendingStart_ = scheduler_.after(
        hostSeconds - scheduler_.nowSeconds(), [this, alive, rate, seconds, hostSeconds] {
            if (alive.expired()) return;
            pendingStart_.reset();
            // A busy event loop runs the start late: start where the host time has got to, so the
            // cameras started together stay in step.
            const double late = std::max(0.0, scheduler_.nowSeconds() - hostSeconds);
            transport(std::max(0.0, seconds + rate * late), rate);
        });
}

void ClipPlayer::seekExactly(double seconds, SeekCompletion completion) {
    const double target =
        std::isfinite(seconds) ? std::clamp(seconds, 0.0, std::max(0.0, info_.durationSeconds))
                               : 0.0;
    const uint64_t seek = ++seekGeneration_;
    transport(target, rate_);
    if (completion) watchSeek(seek, target, std::move(completion));
}

void ClipPlayer::watchSeek(uint64_t seek, double seconds, SeekCompletion completion,
                           int attempts) {
    std::weak_ptr<bool> alive = alive_;
    scheduler_.after(0.002, [this, alive, seek, seconds, attempts,
                             completion = std::move(completion)] {
        if (alive.expired()) return;
        if (seek != seekGeneration_) {
            completion(false);  // a later seek took over
            return;
        }
        // Done once the picture is there, or when none will come (an unreadable file).
        if (!video_ || video_->hasFrameAt(seconds) || attempts >= 1000) {
            completion(true);
            return;
        }
        watchSeek(seek, seconds, completion, attempts + 1);
    });
}

void ClipPlayer::setVolume(float volume) {
    volume_ = volume;
    mixer_.setVolume(volume);
}

std::shared_ptr<const VideoFrame> ClipPlayer::currentFrame() {
    return video_ ? video_->frameAt(currentSeconds()) : nullptr;
}

void ClipPlayer::watchWhilePlaying() {
    if (rate_ == 0) {
        if (watcher_) scheduler_.cancel(*watcher_);
        watcher_.reset();
        return;
    }
    if (watcher_) return;
    std::weak_ptr<bool> alive = alive_;
    watcher_ = scheduler_.every(watchInterval, [this, alive] {
        if (!alive.expired()) tick();
    });
}

void ClipPlayer::tick() {
    const double raw = mixer_.mediaSeconds();
    const bool atEnd = (rate_ > 0 && info_.durationSeconds > 0 && raw >= info_.durationSeconds) ||
                       (rate_ < 0 && raw <= 0);
    if (atEnd) {
        // The player pauses itself at the end in the direction of play.
        transport(rate_ > 0 ? info_.durationSeconds : 0.0, 0);
        if (endHandler_) {
            std::weak_ptr<bool> alive = alive_;
            scheduler_.post([this, alive] {
                if (!alive.expired() && endHandler_) endHandler_();
            });
        }
        return;
    }
    if (video_) video_->showTime(currentSeconds(), rate_);
}

// The factory.

void ClipPlayerFactory::open(const ClipRequest& request, Done done) {
    // The open runs in a later turn of the engine's thread: never inside this call, and a
    // request the engine has replaced meanwhile is dropped by the engine's generation check.
    scheduler_.post([this, alive = std::weak_ptr<bool>(alive_), request, done = std::move(done)] {
        if (alive.expired()) return;
        std::optional<std::filesystem::path> recording;
        if (request.audioPath) recording = std::filesystem::path(*request.audioPath);
        auto player = ClipPlayer::open(output_, scheduler_, request.videoPath, recording,
                                       request.syncOffsetSeconds, 0,
                                       AppStorageHelper::cachesDirectory() / "Camera Sound");
        if (!player) {
            done(std::nullopt);
            return;
        }
        LoadedClip clip;
        clip.durationSeconds = player->durationSeconds();
        if (player->videoInfo().frameRate > 0) clip.frameRate = player->videoInfo().frameRate;
        clip.player = std::move(player);
        done(std::move(clip));
    });
}

}  // namespace korvel::playback
