#include "core/playback/playback_state.h"

#include <cmath>

#include "core/platform/timecode.h"
#include "core/utilities/timecode_utils.h"

namespace korvel::playback {

std::string playheadTimecode(double seconds, double frameRate) {
    return playheadTimecode(seconds, TimecodeUtils::frameRate(frameRate));
}

std::string playheadTimecode(double seconds, const TimecodeRate& rate) {
    if (!std::isfinite(seconds) || seconds < 0) return "00:00:00:00";
    // A hair over the product keeps 1.0 s at 24 fps from landing on frame 23.9999….
    const double exact = seconds * rate.framesPerSecond() + 0.00001;
    if (!(exact < 9.0e18)) return "00:00:00:00";
    const auto frames = static_cast<int64_t>(std::floor(exact));
    const int64_t perDay = rate.framesPerDay();
    const int64_t days = frames / perDay;
    const std::string clock = Timecode::fromFrames(frames % perDay, rate).text();
    return days == 0 ? clock : std::to_string(days) + " " + clock;
}

std::string PlayheadState::timecodeString() const {
    const double at = seconds.get() + startTimecodeSeconds;
    return timecodeRate ? playheadTimecode(at, *timecodeRate) : playheadTimecode(at, frameRate);
}

}  // namespace korvel::playback
