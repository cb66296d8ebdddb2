#include "zephrane/model/clips/time_map.h"

namespace zephrane {

TimeMap::TimeMap(FrameSampling frameSampling, bool preservesPitch, std::vector<Timept> points) {
    this->frameSampling = frameSampling;
    this->preservesPitch = preservesPitch;
    this->points = std::move(points);
}

TimeMap::TimeMap(std::initializer_list<Timept> points)
    : TimeMap(FrameSampling::floor, true, std::vector<Timept>(points)) {}

namespace {

std::string_view caseName(FrameSampling sampling) {
    switch (sampling) {
        case FrameSampling::floor: return "floor";
        case FrameSampling::nearestNeighbor: return "nearestNeighbor";
        case FrameSampling::frameBlending: return "frameBlending";
        case FrameSampling::opticalFlowClassic: return "opticalFlowClassic";
        case FrameSampling::opticalFlow: return "opticalFlow";
        case FrameSampling::opticalFlowFrc: return "opticalFlowFrc";
    }
    return "floor";
}

}  // namespace

std::string TimeMap::debugDescription() const {
    std::string text = "TimeMap(\n  frameSampling: " + std::string(caseName(frameSampling.get())) +
                       "\n  preservesPitch: " + (preservesPitch.get() ? "true" : "false") +
                       "\n  points: [\n    ";
    const std::vector<Timept>& list = points.get();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) text += ",\n";
        text += list[i].debugDescription();
    }
    return text + "\n  ]\n)";
}

}  // namespace zephrane
