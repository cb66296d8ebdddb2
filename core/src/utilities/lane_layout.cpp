#include "core/utilities/lane_layout.h"

#include <algorithm>
#include <numeric>

namespace korvel::LaneLayout {

std::vector<int> assignLanes(const std::vector<Interval>& intervals) {
    std::vector<std::size_t> order(intervals.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return intervals[a].start < intervals[b].start;
    });
    std::vector<int> lanes(intervals.size(), 0);
    std::vector<double> laneEnds;
    for (const std::size_t index : order) {
        const Interval& interval = intervals[index];
        const auto free = std::find_if(laneEnds.begin(), laneEnds.end(),
                                       [&](double end) { return end <= interval.start; });
        if (free != laneEnds.end()) {
            lanes[index] = static_cast<int>(free - laneEnds.begin());
            *free = interval.end;
        } else {
            lanes[index] = static_cast<int>(laneEnds.size());
            laneEnds.push_back(interval.end);
        }
    }
    return lanes;
}

}  // namespace korvel::LaneLayout
