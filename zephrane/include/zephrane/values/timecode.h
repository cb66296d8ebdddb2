#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zephrane/values/time.h"
#include "zephrane/xml/attribute_conversion.h"

namespace zephrane {

// A clock reading of hours, minutes, seconds and frames. The fields are not limited to a range;
// `dropFrame` chooses ";" before the frames in the text form ("01:00:00;02").
struct Timecode {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Timecode";
    static constexpr std::string_view dfToken = ";";
    static constexpr std::string_view ndfToken = ":";

    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
    std::int64_t frames = 0;
    bool dropFrame = false;

    // "HH:MM:SS:FF" or "HH:MM:SS;FF" and nothing else: two digits for each clock field, one or
    // more for the frames.
    static std::optional<Timecode> parse(std::string_view text);

    // The timecode that labels the frame in which `time` falls. Frames are counted at the exact
    // rate of `frameDuration` and split into seconds at the nominal (whole-number) rate, so that
    // 29.97 fps counts 30 frames to the timecode second. With `dropFrame` at the 1001-based
    // rates whose nominal rate is a multiple of 30 (29.97, 59.94, 119.88), drop-frame numbering
    // skips the first labels of every minute that is not a multiple of ten. Negative times give
    // negative fields. Nothing for a frame duration that is not positive or fields beyond 64 bits.
    static std::optional<Timecode> at(const Time& time, const Time& frameDuration, bool dropFrame);

    static std::optional<Timecode> fromAttributeValue(std::string_view text,
                                                      const XMLContext& context);
    std::optional<std::string> attributeValue(const XMLContext& context) const;

    std::string description() const;

    friend bool operator==(const Timecode&, const Timecode&) = default;
};

// Whether an element's timecode is drop-frame ("DF") or not ("NDF").
enum class TcFormat : int { df, ndf };

template <>
struct RawValues<TcFormat> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.TcFormat";
    static constexpr std::array<std::pair<TcFormat, std::string_view>, 2> table{{
        {TcFormat::df, "DF"},
        {TcFormat::ndf, "NDF"},
    }};
};

}  // namespace zephrane

template <>
struct std::hash<zephrane::Timecode> {
    std::size_t operator()(const zephrane::Timecode& timecode) const noexcept;
};
