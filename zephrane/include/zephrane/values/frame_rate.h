#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "zephrane/values/time.h"
#include "zephrane/xml/attribute_conversion.h"

namespace zephrane {

// The video frame rates of the format, each with its exact frame duration.
enum class FrameRate : int {
    fps23_98,
    fps24,
    fps25,
    fps29_97,
    fps30,
    fps47_95,
    fps48,
    fps50,
    fps59_94,
    fps60,
    fps90,
    fps100,
    fps119_88,
    fps120,
};

template <>
struct RawValues<FrameRate> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.FrameRate";
    static constexpr std::array<std::pair<FrameRate, std::string_view>, 14> table{{
        {FrameRate::fps23_98, "23.98"},
        {FrameRate::fps24, "24"},
        {FrameRate::fps25, "25"},
        {FrameRate::fps29_97, "29.97"},
        {FrameRate::fps30, "30"},
        {FrameRate::fps47_95, "47.95"},
        {FrameRate::fps48, "48"},
        {FrameRate::fps50, "50"},
        {FrameRate::fps59_94, "59.94"},
        {FrameRate::fps60, "60"},
        {FrameRate::fps90, "90"},
        {FrameRate::fps100, "100"},
        {FrameRate::fps119_88, "119.88"},
        {FrameRate::fps120, "120"},
    }};
};

const Time& frameDuration(FrameRate rate);
// The rate whose frame duration equals `duration` exactly, tried in declaration order.
std::optional<FrameRate> frameRateFromFrameDuration(const Time& duration);

// The rate a clip of `clipRate` plays at on a timeline of `timelineRate`, or nothing where the
// pair is not conformed (a clip on a timeline of its own rate included).
std::optional<FrameRate> conformed(FrameRate clipRate, FrameRate timelineRate);

}  // namespace zephrane
