#include "core/platform/local_calendar.h"

#include <chrono>
#include <ctime>
#include <limits>

namespace korvel {

std::optional<Date> localNoon(long long year, long long month, long long day) {
    // Keep the fields inside int before the calendar sees them; the range check below then
    // decides what the clock can hold.
    constexpr long long kFieldLimit = 1'000'000;
    if (year < -kFieldLimit || year > kFieldLimit || month < -kFieldLimit || month > kFieldLimit ||
        day < -kFieldLimit || day > kFieldLimit) {
        return std::nullopt;
    }
    std::tm parts{};
    parts.tm_year = static_cast<int>(year - 1900);
    parts.tm_mon = static_cast<int>(month - 1);
    parts.tm_mday = static_cast<int>(day);
    parts.tm_hour = 12;
    parts.tm_isdst = -1;
    const std::time_t time = std::mktime(&parts);
    if (time == static_cast<std::time_t>(-1)) return std::nullopt;
    using Seconds = std::chrono::seconds;
    constexpr auto kLimit = std::chrono::duration_cast<Seconds>(Date::duration::max()).count() - 1;
    if (time > kLimit || time < -kLimit) return std::nullopt;
    return std::chrono::system_clock::from_time_t(time);
}

}  // namespace korvel
