#pragma once
// "keyframeAnimation" and its "keyframe" elements: a parameter's value over time.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/values/point_2d.h"
#include "zephrane/values/time.h"
#include "zephrane/xml/element.h"

namespace zephrane {

enum class InterpolationType { linear, ease, easeIn, easeOut };
enum class CurveType { linear, smooth };

template <>
struct RawValues<InterpolationType> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.InterpolationType";
    static constexpr std::array<std::pair<InterpolationType, std::string_view>, 4> table{{
        {InterpolationType::linear, "linear"},
        {InterpolationType::ease, "ease"},
        {InterpolationType::easeIn, "easeIn"},
        {InterpolationType::easeOut, "easeOut"},
    }};
};

template <>
struct RawValues<CurveType> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.CurveType";
    static constexpr std::array<std::pair<CurveType, std::string_view>, 2> table{{
        {CurveType::linear, "linear"},
        {CurveType::smooth, "smooth"},
    }};
};

/// One value of an animated parameter. The value stays text; the value operations parse
/// it on demand.
struct Keyframe : Element<Keyframe> {
    static constexpr std::string_view elementName = "keyframe";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Keyframe";

    Attribute<Time> time{this, "time"};
    Attribute<std::string> value{this, "value"};
    RareAttribute<std::optional<std::string>> auxValue{this, "auxValue",
                                                       from(FCPXMLVersion::v1_11)};
    Attribute<InterpolationType> interp{this, "interp", defaultValue(InterpolationType::linear)};
    Attribute<CurveType> curve{this, "curve", defaultValue(CurveType::smooth)};

    Keyframe();
    Keyframe(Time time, std::string value, std::optional<std::string> auxValue,
             InterpolationType interp, CurveType curve) {
        this->time = std::move(time);
        this->value = std::move(value);
        this->auxValue = std::move(auxValue);
        this->interp = interp;
        this->curve = curve;
    }

    /// The numbers of the value: pieces split at spaces (tabs and line breaks do not
    /// split), each read whole as a C-locale strtod number; pieces that are no number are
    /// skipped. A keyframe without a value has none.
    std::vector<double> valueNumbers() const;
    /// The first number of the value.
    std::optional<double> valueAsDouble() const;
    /// The point of exactly two numbers.
    std::optional<Point2D> valueAsPoint2D() const;
};

struct KeyframeAnimation : Element<KeyframeAnimation> {
    static constexpr std::string_view elementName = "keyframeAnimation";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.KeyframeAnimation";

    /// Kept in the order given or read; nothing sorts them.
    Children<std::vector<Keyframe>> keyframes{this, "keyframes"};

    KeyframeAnimation();
    explicit KeyframeAnimation(std::vector<Keyframe> keyframes) {
        this->keyframes = std::move(keyframes);
    }
    KeyframeAnimation(std::initializer_list<Keyframe> keyframes)
        : KeyframeAnimation(std::vector<Keyframe>(keyframes)) {}

    void add(Keyframe keyframe) { keyframes.append(std::move(keyframe)); }
};

}  // namespace zephrane
