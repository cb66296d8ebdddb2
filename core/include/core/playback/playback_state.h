#pragma once
// The playback engine's observable state, split so that a view watches only what it shows:
// the transport (player, playing and loading flags), the playhead (moves once per frame, so
// it is observed directly and not forwarded by the engine), and the shuttle label with the
// clap-check loop. The engine writes them; views read them. One thread only.
#include <memory>
#include <optional>
#include <string>

#include "core/controllers/observable.h"
#include "core/platform/timecode.h"
#include "core/playback/player_control.h"

namespace korvel::playback {

class TransportState : public ObservableObject {
  public:
    Published<std::shared_ptr<PlayerControl>> player{*this, "player"};
    Published<bool> isPlaying{*this, "isPlaying", false};
    Published<double> durationSeconds{*this, "duration", 0.0};
    Published<bool> isLoaded{*this, "isLoaded", false};
    Published<bool> isLoading{*this, "isLoading", false};
};

class PlayheadState : public ObservableObject {
  public:
    // Position in the media file's own time; negative while it stands in audio before the
    // picture, beyond the end when a seek asked for that.
    Published<double> seconds{*this, "seconds", 0.0};
    Published<double> clipDuration{*this, "clipDuration", 0.0};
    // Always a positive finite number: the engine writes only such rates.
    double frameRate = 24.0;
    // The clip's start timecode as seconds since midnight; 0 counts from 00:00:00:00.
    double startTimecodeSeconds = 0.0;
    // The rate and numbering the clip's timecode counts at; absent, the readout counts at the
    // timecode rate of `frameRate` (drop-frame at 29.97).
    std::optional<TimecodeRate> timecodeRate;

    // The playhead as "HH:MM:SS:FF" at the clip's timecode rate (";" before the frames at
    // drop-frame rates), with the days in front ("1 00:00:10:00") past 24 hours; negative or
    // non-finite positions read "00:00:00:00".
    std::string timecodeString() const;
};

class LoopState : public ObservableObject {
  public:
    Published<std::string> jklLabel{*this, "jklLabel", "STOP"};
    Published<bool> isLooping{*this, "isLooping", false};
    Published<double> loopStartSeconds{*this, "loopStartSeconds", 0.0};
    Published<double> loopEndSeconds{*this, "loopEndSeconds", 0.0};
};

// The playhead text for a position plus start at a frames-per-second number (see above).
std::string playheadTimecode(double seconds, double frameRate);
std::string playheadTimecode(double seconds, const TimecodeRate& rate);

}  // namespace korvel::playback
