#include "core/timeline/offset_editing.h"

#include <cstdio>

#include <algorithm>
#include <cmath>

#include "core/utilities/timecode_utils.h"

namespace korvel {

namespace OffsetEditing {

double totalOffset(const SyncGroup& group) {
    const double automatic =
        group.audioMatches.empty() ? 0.0 : group.audioMatches.front().syncOffsetSeconds;
    return automatic + group.manualAudioOffsetSeconds;
}

std::optional<std::string> noOverlapText(const SyncGroup& group, const AudioMatch& match) {
    const auto clipLength = group.video.durationSeconds;
    const auto recordingLength = match.audio.durationSeconds;
    if (!clipLength || !recordingLength || !std::isfinite(*clipLength) || !std::isfinite(*recordingLength))
        return std::nullopt;
    const double start = match.syncOffsetSeconds + group.manualAudioOffsetSeconds;
    const double end = start + *recordingLength;
    if (!std::isfinite(start) || (start < *clipLength && end > 0)) return std::nullopt;
    char gap[64];
    const bool after = start >= *clipLength;
    std::snprintf(gap, sizeof gap, "%.1f", after ? start - *clipLength : -end);
    return "\u201c" + match.audio.filename() + "\u201d does not overlap the clip: it " +
           (after ? std::string("starts ") + gap + " s after the clip ends"
                  : std::string("ends ") + gap + " s before the clip starts") +
           ".";
}

double nudgeSeconds(int64_t frames, double frameRate) {
    return (1.0 / frameRate) * static_cast<double>(frames);
}

std::string formatOffset(double seconds, double frameRate) {
    if (!(std::abs(seconds) >= 0.001)) return "+0f";
    const double frames = std::round(frameRate * seconds);
    if (!std::isfinite(frames)) return "+0f";
    const auto n = static_cast<long long>(frames);
    return (n >= 0 ? "+" : "") + std::to_string(n) + "f";
}

double anchorPictureSeconds(double anchorInAudio, double totalOffset, double clipDuration) {
    const double target = std::min(anchorInAudio + totalOffset, clipDuration);
    return std::max(std::min(totalOffset, 0.0), target);
}

}  // namespace OffsetEditing

int64_t FrameAccumulator::frames(double deltaY, bool hasPreciseDeltas) {
    if (!std::isfinite(deltaY)) return 0;
    const double sum = (hasPreciseDeltas ? deltaY * preciseDeltaScale : deltaY) + remainder_;
    const double whole = std::trunc(sum);
    remainder_ = sum - whole;
    return static_cast<int64_t>(whole);
}

std::optional<double> AudioDragAccumulator::update(double dx, double pixelsPerSecond) {
    if (!(pixelsPerSecond > 0) || !std::isfinite(pixelsPerSecond) || !std::isfinite(dx)) {
        return std::nullopt;
    }
    const double delta = (dx - lastDx_) / pixelsPerSecond;
    lastDx_ = dx;
    live_ = live_.value_or(0) + delta;
    if (delta == 0) return std::nullopt;
    return delta;
}

void AudioDragAccumulator::end() {
    lastDx_ = 0;
    live_.reset();
}

namespace SiblingSuggestion {

std::string dismissKey(const Uuid& sibling, double offset) {
    const double milliseconds = std::trunc(offset * 1000);
    const long long whole = std::isfinite(milliseconds) ? static_cast<long long>(milliseconds) : 0;
    return sibling.toString() + ":" + std::to_string(whole);
}

std::optional<SiblingProposal> activeSuggestion(const SyncGroup& group,
                                                const std::vector<SyncGroup>& siblings,
                                                double frameRate,
                                                const std::set<std::string>& dismissed) {
    if (!(frameRate > 0)) return std::nullopt;
    const double frame = 1 / frameRate;
    for (const auto& sibling : siblings) {
        const double offset = sibling.manualAudioOffsetSeconds;
        if (sibling.id == group.id || !(std::abs(offset) >= frame) ||
            !(std::abs(offset - group.manualAudioOffsetSeconds) >= frame)) {
            continue;
        }
        auto key = dismissKey(sibling.id, offset);
        if (dismissed.contains(key)) continue;
        return SiblingProposal{sibling.id, offset, std::move(key)};
    }
    return std::nullopt;
}

}  // namespace SiblingSuggestion

namespace TimecodeOverlay {

namespace {
constexpr const char* noTimecode = "\u2014";
}  // namespace

double parseTC(const std::string& text, double fps) {
    return TimecodeUtils::tcToSeconds(text, fps);
}

std::string formatTC(double seconds, double fps) { return formatTC(seconds, TimecodeUtils::frameRate(fps)); }

std::string formatTC(double seconds, const TimecodeRate& rate) {
    if (!std::isfinite(seconds) || seconds < 0) return noTimecode;
    return TimecodeUtils::secondsToTC(seconds == 0 ? 0.0 : seconds, rate);
}

// Where a file starts on the timecode clock, read as the matching reads it: a recording's
// time reference to the sample, else its start timecode (to the sample when measured so).
std::optional<double> startSeconds(const MediaAsset& asset, double frameRate) {
    if (asset.bextTimeReference.value_or(0) != 0 && asset.sampleRate.value_or(0) > 0)
        return TimecodeUtils::bextToSeconds(*asset.bextTimeReference, *asset.sampleRate);
    if (!asset.startTimecode || asset.startTimecode->text.empty()) return std::nullopt;
    if (asset.startTimecode->exactSeconds) return *asset.startTimecode->exactSeconds;
    return parseTC(asset.startTimecode->text, frameRate);
}

Lines lines(const SyncGroup& group, double playheadSeconds, double frameRate) {
    Lines out;
    // Both lines count as the clip's timecode counts: a 29.97 clip written non-drop stays non-drop.
    const TimecodeRate fallback = TimecodeUtils::frameRate(frameRate);
    const auto& start = group.video.startTimecode;
    const TimecodeRate rate = start && !start->text.empty() ? start->countingRate(fallback) : fallback;
    const double videoStart = start && !start->text.empty() ? TimecodeUtils::tcToSeconds(start->text, rate) : 0.0;
    out.video = formatTC(videoStart + playheadSeconds, rate);
    // The time of the recording under the playhead, placed as the export places it: a take in
    // sync reads the picture's timecode, whatever fraction of a frame its first sample lies at.
    // Where no recording covers any of the frame there is no sound and so no timecode of it.
    out.audio = noTimecode;
    const double frame = frameRate > 0 && std::isfinite(frameRate) ? 1 / frameRate : 0;
    for (const AudioMatch& match : group.audioMatches) {
        const double into = playheadSeconds - (match.syncOffsetSeconds + group.manualAudioOffsetSeconds);
        const auto length = match.audio.durationSeconds;
        // A recording that starts a few samples into a frame covers it; one that ends where the
        // frame starts (to a rounding error of the frame's time) does not.
        if (!(into >= 0 || into + frame > 1e-6) || (length && std::isfinite(*length) && into >= *length)) continue;
        const auto audioStart = startSeconds(match.audio, frameRate);
        if (!audioStart) break;
        out.audio = formatTC(*audioStart + into, rate);
        break;
    }
    if (std::abs(group.manualAudioOffsetSeconds) > 0.001) {
        out.nudge = OffsetEditing::formatOffset(group.manualAudioOffsetSeconds, frameRate);
    }
    return out;
}

}  // namespace TimecodeOverlay

TimelinePadding TimelinePadding::forRecording(double recordingDuration, double totalOffset,
                                              double clipDuration) {
    TimelinePadding padding;
    padding.preRollSeconds = std::max(totalOffset <= 0 ? 2 - totalOffset : 2.0, 5.0);
    const double tail = recordingDuration + totalOffset - clipDuration;
    padding.postRollSeconds = tail >= 0 ? std::max(tail + 2, 5.0) : 5.0;
    return padding;
}

}  // namespace korvel
