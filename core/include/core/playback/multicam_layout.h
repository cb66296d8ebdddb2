#pragma once
// The arithmetic of the multicam split view: the camera grid, the height of the timeline area
// and the time axis that maps lane positions to the audio clock. Sizes are points.
#include <cstddef>

namespace korvel::playback {

struct MulticamGrid {
    int columns = 1;
    int rows = 1;
    double cellWidth = 0;
    double cellHeight = 0;
    // Slot (row, column) holds the member at row × columns + column when that is below the
    // member count, else an empty box of the cell size.
    int memberAt(int row, int column) const { return row * columns + column; }
};

inline constexpr double multicamGridInset = 4;
inline constexpr double multicamGridSpacing = 4;

// n cameras in a W × H area: two columns from three cameras on, one above the other below;
// each cell the largest 16:9 box that fits its slot, never negative.
MulticamGrid multicamGrid(std::size_t members, double width, double height);

// 56 per lane, 6 between lanes, 60 for the shared recording, 18 for the ruler and 24 more,
// held to 180 … 360.
double multicamTimelineHeight(std::size_t members);

namespace ClusterTimelineAxis {
// The audio-clock second at x across a lane of `width`: clamp(x ÷ width, 0, 1) × total; 0
// when the width or the total is not above 0.
double audioClockSeconds(double x, double width, double totalSeconds);
// Where the playhead line stands, 0 … 1: the camera time taken back to the audio clock.
double progress(double compositionSeconds, double syncOffsetSeconds, double totalSeconds);
}  // namespace ClusterTimelineAxis

}  // namespace korvel::playback
