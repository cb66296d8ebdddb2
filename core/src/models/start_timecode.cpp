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

TimecodeRate StartTimecode::countingRate(const TimecodeRate& fallback) const {
    if (rate) return *rate;
    const auto written = Timecode::read(text, fallback);
    return written ? written->rate : fallback;
}

}  // namespace korvel
