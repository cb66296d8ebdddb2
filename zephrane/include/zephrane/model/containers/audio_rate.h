#pragma once
// The audio sample rates a sequence may declare ("audioRate").
#include <array>
#include <string_view>
#include <utility>

#include "zephrane/values/hertz.h"
#include "zephrane/xml/attribute_conversion.h"

namespace zephrane {

enum class AudioRate { at32k, at44_1k, at48k, at88_2k, at96k, at176_4k, at192k };

template <>
struct RawValues<AudioRate> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AudioRate";
    static constexpr std::array<std::pair<AudioRate, std::string_view>, 7> table{{
        {AudioRate::at32k, "32k"},
        {AudioRate::at44_1k, "44.1k"},
        {AudioRate::at48k, "48k"},
        {AudioRate::at88_2k, "88.2k"},
        {AudioRate::at96k, "96k"},
        {AudioRate::at176_4k, "176.4k"},
        {AudioRate::at192k, "192k"},
    }};
};

/// The rate as a whole number of hertz (48k is 48000 Hz).
constexpr Hertz hertz(AudioRate rate) {
    constexpr std::array<std::int64_t, 7> values{32000, 44100, 48000, 88200, 96000, 176400, 192000};
    return Hertz{values[static_cast<std::size_t>(rate)]};
}

}  // namespace zephrane
