#include "core/models/start_timecode.h"

#include "core/utilities/timecode_utils.h"

namespace korvel {

StartTimecode StartTimecode::of(const Timecode& timecode, std::optional<double> exactSeconds) {
    return StartTimecode{timecode.text(), timecode.rate, exactSeconds};
}

double StartTimecode::seconds(const TimecodeRate& fallback) const {
    if (exactSeconds) return *exactSeconds;
    return TimecodeUtils::tcToSeconds(text, rate.value_or(fallback));
}

}  // namespace korvel
