#pragma once
// "timept": one point of a retiming map, mapping a time of the clip to a time of its
// source, with the interpolation toward the next point.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zephrane/values/time.h"
#include "zephrane/xml/element.h"

namespace zephrane {

enum class TimeptInterpolation { smooth2, linear, smooth };

template <>
struct RawValues<TimeptInterpolation> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Timept.InterpolationType";
    static constexpr std::array<std::pair<TimeptInterpolation, std::string_view>, 3> table{{
        {TimeptInterpolation::smooth2, "smooth2"},
        {TimeptInterpolation::linear, "linear"},
        {TimeptInterpolation::smooth, "smooth"},
    }};
};

struct Timept : Element<Timept> {
    using InterpolationType = TimeptInterpolation;
    static constexpr std::string_view elementName = "timept";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Timept";

    Attribute<Time> time{this, "time"};
    Attribute<Time> value{this, "value"};
    /// A stored interpolation is always written, smooth2 included; one that was never
    /// given (a point read without "interp") reads as smooth2 and is not written.
    Attribute<InterpolationType> interp{this, "interp", defaultValue(InterpolationType::smooth2),
                                        AttributeOutput::always};
    Attribute<std::optional<Time>> inTime{this, "inTime"};
    Attribute<std::optional<Time>> outTime{this, "outTime"};

    Timept();
    Timept(Time time, Time value, InterpolationType interp, std::optional<Time> inTime,
           std::optional<Time> outTime);

    /// "Timept(time: 0s, value: 0s, interp: linear, inTime: nil, outTime: nil)"
    std::string debugDescription() const;
};

}  // namespace zephrane
