#include "room_tone/segment_player.h"

#include <cmath>

namespace korvel::app {

SegmentPlayer::SegmentPlayer(std::unique_ptr<AuditionOutput> output, QObject* parent)
    : QObject(parent), output_(std::move(output)) {
    stopTimer_.setSingleShot(true);
    connect(&stopTimer_, &QTimer::timeout, this, &SegmentPlayer::stop);
}

SegmentPlayer::~SegmentPlayer() { output_->stop(); }

void SegmentPlayer::toggle(const korvel::AtmoCandidate& candidate) {
    if (playingID_ == candidate.id) {
        stop();
        return;
    }
    stop();
    // The room tone is built from this one channel, so the audition plays it alone.
    std::vector<float> samples;
    try {
        samples = korvel::QuietAmbientGenerator().readSamples(candidate);
    } catch (const std::exception&) {
        return;
    }
    if (samples.empty() || candidate.sampleRate <= 0) return;
    output_->play(std::move(samples), candidate.sampleRate);
    playingID_ = candidate.id;
    stopTimer_.start(static_cast<int>(std::ceil(candidate.durationSeconds() * 1000)));
    emit playingChanged();
}

void SegmentPlayer::stop() {
    output_->stop();
    stopTimer_.stop();
    if (!playingID_) return;
    playingID_.reset();
    emit playingChanged();
}

}  // namespace korvel::app
