#pragma once
// First-fit placement of time intervals on stacked lanes, so that extra recordings of a clip
// take as few lanes as possible. Pure; callable from any thread.
#include <vector>

namespace korvel::LaneLayout {

struct Interval {
    double start = 0;
    double end = 0;
    // An end before the start is taken as the start: an interval never runs backwards.
    Interval(double start, double end) : start(start), end(start <= end ? end : start) {}
    friend bool operator==(const Interval&, const Interval&) = default;
};

// The lane (0 = first) of each interval, in input order. Intervals are placed by start time
// (ties in input order) on the first lane whose last interval ends at or before the start, so
// touching intervals share a lane.
std::vector<int> assignLanes(const std::vector<Interval>& intervals);

}  // namespace korvel::LaneLayout
