#pragma once
// Where a separately recorded audio file sits under a clip: the recording starts `syncOffset`
// seconds after the media (before it when negative), and only the part under the media plays;
// the camera's own sound is never mixed in when a recording is placed.

#include <optional>

namespace korvel::playback {

struct AudioPlacement {
    double sourceStartSeconds = 0;  // first second of the recording that plays
    double mediaStartSeconds = 0;   // where it plays in the media
    double lengthSeconds = 0;

    double mediaEndSeconds() const { return mediaStartSeconds + lengthSeconds; }
    // The recording's second under a media second (outside the placement too).
    double sourceSeconds(double mediaSeconds) const {
        return mediaSeconds - mediaStartSeconds + sourceStartSeconds;
    }
    bool operator==(const AudioPlacement&) const = default;
};

// None when no part of the recording lies under the media (the clip plays silent). A recording
// whose length is unknown (0 or less) is taken to be as long as the media.
std::optional<AudioPlacement> placeRecording(double mediaSeconds, double audioSeconds,
                                             double syncOffsetSeconds);

}  // namespace korvel::playback
