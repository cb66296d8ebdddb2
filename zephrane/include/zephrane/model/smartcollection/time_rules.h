#pragma once
// The smart-collection rules on dates: "match-time" (compared with one date) and
// "match-timeRange" (within the last so many hours, days, weeks, months or years).
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zephrane/values/date_time.h"
#include "zephrane/xml/element.h"

namespace zephrane {

/// Which date a time rule looks at (one enumeration per rule, same cases and texts).
template <class E>
constexpr std::array<std::pair<E, std::string_view>, 2> timeTypeTable() {
    return {{{E::contentCreated, "contentCreated"}, {E::dateImported, "dateImported"}}};
}

enum class MatchTimeType { contentCreated, dateImported };

template <>
struct RawValues<MatchTimeType> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchTime.TimeType";
    static constexpr auto table = timeTypeTable<MatchTimeType>();
};

enum class MatchTimeRule { is, isBefore, isAfter };

template <>
struct RawValues<MatchTimeRule> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchTime.Rule";
    static constexpr std::array<std::pair<MatchTimeRule, std::string_view>, 3> table{{
        {MatchTimeRule::is, "is"},
        {MatchTimeRule::isBefore, "isBefore"},
        {MatchTimeRule::isAfter, "isAfter"},
    }};
};

struct MatchTime : Element<MatchTime> {
    static constexpr std::string_view elementName = "match-time";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchTime";

    using TimeType = MatchTimeType;
    using Rule = MatchTimeRule;

    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<TimeType> type{this, "type"};
    Attribute<Rule> rule{this, "rule"};
    Attribute<DateTime> value{this, "value"};

    MatchTime();
    MatchTime(bool enabled, TimeType type, Rule rule, DateTime value) {
        this->enabled = enabled;
        this->type = type;
        this->rule = rule;
        this->value = std::move(value);
    }
};

enum class MatchTimeRangeType { contentCreated, dateImported };

template <>
struct RawValues<MatchTimeRangeType> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchTimeRange.TimeType";
    static constexpr auto table = timeTypeTable<MatchTimeRangeType>();
};

enum class MatchTimeRangeRule { isInLast, isNotInLast };

template <>
struct RawValues<MatchTimeRangeRule> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchTimeRange.Rule";
    static constexpr std::array<std::pair<MatchTimeRangeRule, std::string_view>, 2> table{{
        {MatchTimeRangeRule::isInLast, "isInLast"},
        {MatchTimeRangeRule::isNotInLast, "isNotInLast"},
    }};
};

enum class MatchTimeRangeUnits { hour, day, week, month, year };

template <>
struct RawValues<MatchTimeRangeUnits> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchTimeRange.Units";
    static constexpr std::array<std::pair<MatchTimeRangeUnits, std::string_view>, 5> table{{
        {MatchTimeRangeUnits::hour, "hour"},
        {MatchTimeRangeUnits::day, "day"},
        {MatchTimeRangeUnits::week, "week"},
        {MatchTimeRangeUnits::month, "month"},
        {MatchTimeRangeUnits::year, "year"},
    }};
};

struct MatchTimeRange : Element<MatchTimeRange> {
    static constexpr std::string_view elementName = "match-timeRange";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchTimeRange";

    using TimeType = MatchTimeRangeType;
    using Rule = MatchTimeRangeRule;
    using Units = MatchTimeRangeUnits;

    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<TimeType> type{this, "type"};
    Attribute<Rule> rule{this, "rule"};
    /// The count of units, kept as written.
    Attribute<std::string> value{this, "value"};
    Attribute<std::optional<Units>> units{this, "units"};

    MatchTimeRange();
    MatchTimeRange(bool enabled, TimeType type, Rule rule, std::string value,
                   std::optional<Units> units) {
        this->enabled = enabled;
        this->type = type;
        this->rule = rule;
        this->value = std::move(value);
        this->units = units;
    }
};

}  // namespace zephrane
