#pragma once
// "timeMap": the retiming map of a clip, its points in order, how frames are sampled at the
// new speed and whether the audio keeps its pitch.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "zephrane/model/clips/timept.h"
#include "zephrane/values/frame_sampling.h"
#include "zephrane/xml/element.h"

namespace zephrane {

struct TimeMap : Element<TimeMap> {
    static constexpr std::string_view elementName = "timeMap";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.TimeMap";

    /// An unknown text reads as no value (floor). Optical flow FRC is written as plain
    /// optical flow for versions that lack it (values/frame_sampling.h).
    Attribute<FrameSampling> frameSampling{this, "frameSampling",
                                           defaultValue(FrameSampling::floor)};
    Attribute<bool> preservesPitch{this, "preservesPitch", defaultValue(true)};
    Children<std::vector<Timept>> points{this, "points"};

    TimeMap();
    TimeMap(FrameSampling frameSampling, bool preservesPitch, std::vector<Timept> points);
    /// floor sampling, pitch preserved, these points.
    TimeMap(std::initializer_list<Timept> points);

    /// The values over several lines: "TimeMap(\n  frameSampling: floor\n ...)".
    std::string debugDescription() const;
};

}  // namespace zephrane
