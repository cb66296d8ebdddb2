#include "zephrane/model/clips/timept.h"

#include "zephrane/extensions/value_description.h"

namespace zephrane {

Timept::Timept(Time time, Time value, InterpolationType interp, std::optional<Time> inTime,
               std::optional<Time> outTime) {
    this->time = std::move(time);
    this->value = std::move(value);
    this->interp = interp;
    this->inTime = std::move(inTime);
    this->outTime = std::move(outTime);
}

namespace {

std::string timeText(const std::optional<Time>& time) {
    return time ? time->description() : std::string("nil");
}

/// The case names of the interpolations as the format's tools print them.
std::string_view caseName(TimeptInterpolation interp) {
    switch (interp) {
        case TimeptInterpolation::smooth2: return "smooth2";
        case TimeptInterpolation::linear: return "linear";
        case TimeptInterpolation::smooth: return "smooth";
    }
    return "smooth2";
}

}  // namespace

std::string Timept::debugDescription() const {
    return "Timept(time: " + timeText(time.box().propertyValue()) +
           ", value: " + timeText(value.box().propertyValue()) +
           ", interp: " + std::string(caseName(interp.get())) +
           ", inTime: " + timeText(inTime.get()) + ", outTime: " + timeText(outTime.get()) + ")";
}

}  // namespace zephrane
