#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "zephrane/xml/attribute_conversion.h"

namespace zephrane {

// The colour space a sequence or multicam renders in.
enum class RenderColorSpace : int { rec601NTSC, rec601PAL, rec709, rec2020 };

template <>
struct RawValues<RenderColorSpace> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.RenderColorSpace";
    static constexpr std::array<std::pair<RenderColorSpace, std::string_view>, 4> table{{
        {RenderColorSpace::rec601NTSC, "Rec. 601 (NTSC)"},
        {RenderColorSpace::rec601PAL, "Rec. 601 (PAL)"},
        {RenderColorSpace::rec709, "Rec. 709"},
        {RenderColorSpace::rec2020, "Rec. 2020"},
    }};
};

}  // namespace zephrane
