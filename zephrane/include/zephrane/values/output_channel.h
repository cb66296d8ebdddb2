#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "zephrane/xml/attribute_conversion.h"

namespace zephrane {

// The output-channel codes that audio elements list ("L, R").
enum class OutputChannel : int {
    left,
    right,
    center,
    lowFrequencyEffects,
    leftSurround,
    rightSurround,
    other,
};

template <>
struct RawValues<OutputChannel> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.OutputChannel";
    static constexpr std::array<std::pair<OutputChannel, std::string_view>, 7> table{{
        {OutputChannel::left, "L"},
        {OutputChannel::right, "R"},
        {OutputChannel::center, "C"},
        {OutputChannel::lowFrequencyEffects, "LFE"},
        {OutputChannel::leftSurround, "Ls"},
        {OutputChannel::rightSurround, "Rs"},
        {OutputChannel::other, "X"},
    }};
};

}  // namespace zephrane
