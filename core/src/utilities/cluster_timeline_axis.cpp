#include "core/utilities/cluster_timeline_axis.h"

#include <cmath>

namespace korvel::ClusterTimelineAxis {

namespace {
double unitInterval(double fraction) {
    if (!(fraction > 0)) return 0;
    return fraction > 1 ? 1 : fraction;
}
}  // namespace

double audioClockSeconds(double x, double width, double totalSeconds) {
    if (!std::isfinite(width) || !(width > 0) || !std::isfinite(totalSeconds) ||
        !(totalSeconds > 0) || !std::isfinite(x)) {
        return 0;
    }
    return unitInterval(x / width) * totalSeconds;
}

double progress(double compositionSeconds, double syncOffsetSeconds, double totalSeconds) {
    if (!std::isfinite(totalSeconds) || !(totalSeconds > 0) ||
        !std::isfinite(compositionSeconds) || !std::isfinite(syncOffsetSeconds)) {
        return 0;
    }
    return unitInterval((compositionSeconds - syncOffsetSeconds) / totalSeconds);
}

}  // namespace korvel::ClusterTimelineAxis
