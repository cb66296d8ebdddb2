#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zephrane/xml/xml_context.h"

namespace zephrane {

// A moment with the fixed-offset zone it was written in, as FCPXML writes modification dates:
// "2024-01-02 03:04:05 +0100". The text is always Gregorian with ASCII digits, whatever the
// machine's locale or calendar.
struct DateTime {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.DateTime";
    // Zones further than this from GMT do not exist.
    static constexpr std::int32_t maxZoneOffsetSeconds = 18 * 3600;

    double date = 0;                       // seconds since 1970-01-01 00:00:00 UTC
    std::optional<std::int32_t> timeZone;  // seconds east of GMT; none: the machine's zone

    // "yyyy-MM-dd HH:mm:ss Z": the offset as a sign and four digits at the very end.
    static std::optional<DateTime> parse(std::string_view text);
    // A date-time written in the program; a text that is not one is a programming error
    // (std::invalid_argument "Does not match required pattern for a date-time").
    static DateTime literal(std::string_view text);

    static std::optional<DateTime> fromAttributeValue(std::string_view text,
                                                      const XMLContext& context);
    std::optional<std::string> attributeValue(const XMLContext& context) const;

    // The text in the stored zone, or in the machine's zone at that moment when there is none.
    std::string text() const;

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// A duration as a short readable text: "1hr 2mins 5secs", "59secs", "0sec".
std::string humanReadableTime(std::int64_t seconds);
// The seconds truncated toward zero first; not-a-number counts as zero and values beyond the
// 64-bit range as its ends.
std::string humanReadableTime(double seconds);

}  // namespace zephrane

template <>
struct std::hash<zephrane::DateTime> {
    std::size_t operator()(const zephrane::DateTime& dateTime) const noexcept;
};
