#include "raw_files/raw_file_audio_player.h"

#include <algorithm>

#include "core/audio/file_preview_stream.h"
#include "core/controllers/executor.h"
#include "core/playback/audio_device.h"

namespace korvel::app {

RawFileAudioPlayer::RawFileAudioPlayer(korvel::Executor& executor,
                                       std::function<std::unique_ptr<korvel::AudioDevice>()> makeDevice,
                                       QObject* parent)
    : QObject(parent), executor_(executor), makeDevice_(std::move(makeDevice)) {
    // Ten updates a second bound the redraws that playback causes.
    progress_.setInterval(100);
    connect(&progress_, &QTimer::timeout, this, &RawFileAudioPlayer::tick);
}

RawFileAudioPlayer::~RawFileAudioPlayer() {
    if (device_) device_->stop();
}

void RawFileAudioPlayer::togglePlayback(const korvel::MediaAsset& asset) {
    if (currentAssetID_ == asset.id()) {
        if (isPlaying_)
            pause();
        else
            play();
        return;
    }
    load(asset);
    play();
}

void RawFileAudioPlayer::load(const korvel::MediaAsset& asset) {
    stop();
    if (!device_ && makeDevice_) device_ = makeDevice_();
    if (!device_) return;
    stream_ = korvel::FilePreviewStream::open(asset.url(), device_->format());
    if (!stream_) {
        unopened_ = asset.url();
        emit changed();
        return;
    }
    currentAssetID_ = asset.id();
    duration_ = stream_->durationSeconds();
    const uint64_t load = ++loads_;
    std::weak_ptr<int> alive = alive_;
    korvel::deliver(
        executor_, [file = asset.url()] { return korvel::previewPeaks(file, waveformBins); },
        [this, alive, load](std::vector<float> peaks) {
            if (alive.expired() || load != loads_) return;
            waveform_ = std::move(peaks);
            emit changed();
        });
    emit changed();
}

bool RawFileAudioPlayer::play() {
    if (!stream_ || !device_ || !device_->start(*stream_)) return false;
    isPlaying_ = true;
    progress_.start();
    emit changed();
    return true;
}

void RawFileAudioPlayer::pause() {
    if (device_) device_->stop();
    isPlaying_ = false;
    progress_.stop();
    if (stream_) currentTime_ = stream_->positionSeconds();
    emit changed();
}

void RawFileAudioPlayer::seek(double fraction) {
    if (!stream_) return;
    const double t = std::clamp(std::clamp(fraction, 0.0, 1.0) * duration_, 0.0, duration_);
    stream_->seek(t);
    currentTime_ = t;
    emit changed();
}

void RawFileAudioPlayer::stop() {
    if (device_) device_->stop();
    unopened_.clear();
    stream_.reset();
    currentAssetID_.reset();
    isPlaying_ = false;
    currentTime_ = 0;
    duration_ = 0;
    waveform_.clear();
    ++loads_;
    progress_.stop();
    emit changed();
}

void RawFileAudioPlayer::tick() {
    if (!stream_ || !isPlaying_) return;
    if (stream_->reachedEnd()) {
        // The end of the file: stopped, rewound, still loaded.
        device_->stop();
        isPlaying_ = false;
        progress_.stop();
        stream_->seek(0);
        currentTime_ = 0;
    } else {
        currentTime_ = std::min(stream_->positionSeconds(), duration_);
    }
    emit changed();
}

}  // namespace korvel::app
