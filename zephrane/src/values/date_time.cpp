#include "zephrane/values/date_time.h"

#include <cmath>
#include <ctime>
#include <functional>
#include <limits>
#include <stdexcept>

#include "zephrane/extensions/value_hash.h"

namespace zephrane {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back (Howard Hinnant's algorithms).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

CivilDate civilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2), month, day};
}

bool isLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned daysInMonth(std::int64_t year, unsigned month) {
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Reads exactly `count` ASCII digits at `position`.
std::optional<int> digitsAt(std::string_view text, std::size_t position, std::size_t count) {
    if (position + count > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = position; i < position + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::string padded(std::int64_t value, std::size_t width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), '0');
    }
    return value < 0 ? "-" + digits : digits;
}

std::int32_t machineZoneOffset(double date) {
    const std::time_t moment = static_cast<std::time_t>(std::floor(date));
    std::tm local{};
    if (localtime_r(&moment, &local) == nullptr) {
        return 0;
    }
    return static_cast<std::int32_t>(local.tm_gmtoff);
}

}  // namespace

std::optional<DateTime> DateTime::parse(std::string_view text) {
    // yyyy-MM-dd HH:mm:ss +hhmm
    if (text.size() != 25 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':' || text[19] != ' ' ||
        (text[20] != '+' && text[20] != '-')) {
        return std::nullopt;
    }
    const auto year = digitsAt(text, 0, 4);
    const auto month = digitsAt(text, 5, 2);
    const auto day = digitsAt(text, 8, 2);
    const auto hour = digitsAt(text, 11, 2);
    const auto minute = digitsAt(text, 14, 2);
    const auto second = digitsAt(text, 17, 2);
    const auto zoneHours = digitsAt(text, 21, 2);
    const auto zoneMinutes = digitsAt(text, 23, 2);
    if (!year || !month || !day || !hour || !minute || !second || !zoneHours || !zoneMinutes) {
        return std::nullopt;
    }
    if (*month < 1 || *month > 12 || *day < 1 ||
        static_cast<unsigned>(*day) > daysInMonth(*year, static_cast<unsigned>(*month)) ||
        *hour > 23 || *minute > 59 || *second > 59 || *zoneHours > 23 || *zoneMinutes > 59) {
        return std::nullopt;
    }
    const std::int32_t offset =
        (text[20] == '-' ? -1 : 1) * (*zoneHours * 3600 + *zoneMinutes * 60);
    const std::int64_t days =
        daysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
    DateTime result;
    result.date =
        static_cast<double>(days * 86400 + *hour * 3600 + *minute * 60 + *second - offset);
    if (offset >= -maxZoneOffsetSeconds && offset <= maxZoneOffsetSeconds) {
        result.timeZone = offset;
    }
    return result;
}

DateTime DateTime::literal(std::string_view text) {
    if (auto value = parse(text)) {
        return *value;
    }
    throw std::invalid_argument("Does not match required pattern for a date-time");
}

std::optional<DateTime> DateTime::fromAttributeValue(std::string_view text, const XMLContext&) {
    return parse(text);
}

std::optional<std::string> DateTime::attributeValue(const XMLContext&) const { return text(); }

std::string DateTime::text() const {
    const std::int32_t offset = timeZone.value_or(machineZoneOffset(date));
    const auto local = static_cast<std::int64_t>(std::floor(date)) + offset;
    std::int64_t days = local / 86400;
    std::int64_t secondOfDay = local % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    const CivilDate civil = civilFromDays(days);
    const std::int32_t zone = offset < 0 ? -offset : offset;
    return padded(civil.year, 4) + "-" + padded(civil.month, 2) + "-" + padded(civil.day, 2) + " " +
           padded(secondOfDay / 3600, 2) + ":" + padded(secondOfDay / 60 % 60, 2) + ":" +
           padded(secondOfDay % 60, 2) + " " + (offset < 0 ? "-" : "+") + padded(zone / 3600, 2) +
           padded(zone / 60 % 60, 2);
}

std::string humanReadableTime(std::int64_t seconds) {
    std::string text;
    auto addPart = [&text](std::int64_t count, const char* unit) {
        if (!text.empty()) {
            text += ' ';
        }
        text += std::to_string(count) + unit + (count > 1 ? "s" : "");
    };
    if (seconds >= 3600) {
        addPart(seconds / 3600, "hr");
    }
    if (seconds % 3600 >= 60) {
        addPart(seconds % 3600 / 60, "min");
    }
    if (seconds % 60 >= 1 || text.empty()) {
        addPart(seconds % 60, "sec");
    }
    return text;
}

std::string humanReadableTime(double seconds) {
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    constexpr auto highest = std::numeric_limits<std::int64_t>::max();
    if (std::isnan(seconds)) {
        return humanReadableTime(std::int64_t{0});
    }
    if (seconds <= static_cast<double>(lowest)) {
        return humanReadableTime(lowest);
    }
    if (seconds >= static_cast<double>(highest)) {
        return humanReadableTime(highest);
    }
    return humanReadableTime(static_cast<std::int64_t>(seconds));
}

}  // namespace zephrane

std::size_t std::hash<zephrane::DateTime>::operator()(const zephrane::DateTime& d) const noexcept {
    std::size_t seed = std::hash<double>{}(d.date);
    if (!d.timeZone) {
        return zephrane::combineHash(seed, 0);
    }
    seed = zephrane::combineHash(seed, 1);
    return zephrane::combineHash(seed, std::hash<std::int32_t>{}(*d.timeZone));
}
