#include "core/platform/local_calendar.h"

#include <chrono>
#include <ctime>
#include <limits>
#include <system_error>
#include <filesystem>
#include <cstdlib>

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

std::string localTimeZoneKey() {
    std::string key;
    if (const char* zone = std::getenv("TZ"); zone != nullptr) {
        key += "TZ=";
        key += zone;
    } else {
        key += "no TZ";
    }
    std::error_code error;
    const std::filesystem::path link = std::filesystem::read_symlink("/etc/localtime", error);
    key += '|';
    if (!error) key += link.native();
    ::tzset();
    std::tm now{};
    const std::time_t seconds = std::time(nullptr);
    if (::gmtime_r(&seconds, &now) == nullptr) return key;
    for (const int month : {0, 6}) {
        std::tm parts{};
        parts.tm_year = now.tm_year;
        parts.tm_mon = month;
        parts.tm_mday = 15;
        parts.tm_hour = 12;
        const std::time_t instant = ::timegm(&parts);
        std::tm local{};
        if (::localtime_r(&instant, &local) == nullptr) continue;
        key += '|';
        key += local.tm_zone != nullptr ? local.tm_zone : "";
        key += std::to_string(local.tm_gmtoff);
    }
    return key;
}

}  // namespace korvel
