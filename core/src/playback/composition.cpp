#include "core/playback/composition.h"

#include <algorithm>
#include <cmath>

namespace korvel::playback {

std::optional<AudioPlacement> placeRecording(double mediaSeconds, double audioSeconds,
                                             double syncOffsetSeconds) {
    if (!std::isfinite(mediaSeconds) || !std::isfinite(syncOffsetSeconds) || mediaSeconds <= 0) {
        return std::nullopt;
    }
    const double audio =
        std::isfinite(audioSeconds) && audioSeconds > 0 ? audioSeconds : mediaSeconds;
    AudioPlacement placement;
    if (syncOffsetSeconds >= 0) {
        placement.sourceStartSeconds = 0;
        placement.mediaStartSeconds = syncOffsetSeconds;
        placement.lengthSeconds = std::min(audio, std::max(mediaSeconds - syncOffsetSeconds, 0.0));
    } else {
        // The recording began before the camera: its first −offset seconds are skipped.
        placement.sourceStartSeconds = -syncOffsetSeconds;
        placement.mediaStartSeconds = 0;
        placement.lengthSeconds = std::min(mediaSeconds, std::max(audio + syncOffsetSeconds, 0.0));
    }
    if (!(placement.lengthSeconds > 0)) {
        return std::nullopt;
    }
    return placement;
}

}  // namespace korvel::playback
