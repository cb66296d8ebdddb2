#pragma once
// The linear mappings between a position on a timeline strip, the shared audio clock of a
// camera cluster and playback progress. Pure; callable from any thread.
namespace korvel::ClusterTimelineAxis {

// The audio-clock time under x on a strip `width` points wide showing `totalSeconds`; x is
// held to the strip. 0 when the width, the total or x is not a usable number.
double audioClockSeconds(double x, double width, double totalSeconds);

// Progress 0…1 of a playhead at `compositionSeconds` in a camera whose audio starts
// `syncOffsetSeconds` later on the shared clock; 0 for unusable numbers.
double progress(double compositionSeconds, double syncOffsetSeconds, double totalSeconds);

}  // namespace korvel::ClusterTimelineAxis
