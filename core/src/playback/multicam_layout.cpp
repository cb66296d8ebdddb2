#include "core/playback/multicam_layout.h"

#include <algorithm>
#include <cmath>

namespace korvel::playback {

MulticamGrid multicamGrid(std::size_t members, double width, double height) {
    MulticamGrid grid;
    grid.columns = members > 2 ? 2 : 1;
    grid.rows = std::max<int>(1, static_cast<int>((members + grid.columns - 1) / grid.columns));
    const double slotWidth =
        std::max(0.0, width - 2 * multicamGridInset - (grid.columns - 1) * multicamGridSpacing) /
        grid.columns;
    const double slotHeight =
        std::max(0.0, height - 2 * multicamGridInset - (grid.rows - 1) * multicamGridSpacing) /
        grid.rows;
    grid.cellWidth = std::min(slotWidth, slotHeight * 16 / 9);
    grid.cellHeight = std::min(slotHeight, slotWidth * 9 / 16);
    return grid;
}

double multicamTimelineHeight(std::size_t members) {
    const double n = static_cast<double>(members);
    const double height = n * 56 + (std::max(n, 1.0) - 1) * 6 + 60 + 18 + 24;
    return std::clamp(height, 180.0, 360.0);
}

namespace ClusterTimelineAxis {

double audioClockSeconds(double x, double width, double totalSeconds) {
    if (!(width > 0) || !(totalSeconds > 0)) return 0;
    return std::clamp(x / width, 0.0, 1.0) * totalSeconds;
}

double progress(double compositionSeconds, double syncOffsetSeconds, double totalSeconds) {
    if (!(totalSeconds > 0)) return 0;
    const double fraction = (compositionSeconds - syncOffsetSeconds) / totalSeconds;
    return std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
}

}  // namespace ClusterTimelineAxis

}  // namespace korvel::playback
