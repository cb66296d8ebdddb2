#pragma once

#include "core/platform/timecode.h"

namespace korvel::probe_detail {

// The rate with the drop-frame numbering a file's own flag asks for, where the facility has that
// variant (29.97 and 30 have both; 25 has no drop-frame form and stays as it is).
inline TimecodeRate withDropFrame(const TimecodeRate& rate, bool dropFrame) {
    if (rate.dropFrame == dropFrame) {
        return rate;
    }
    return TimecodeRate::find(rate.numerator, rate.denominator, dropFrame).value_or(rate);
}

}  // namespace korvel::probe_detail
