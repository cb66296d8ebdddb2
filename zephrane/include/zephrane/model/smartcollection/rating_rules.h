#pragma once
// The smart-collection rules on ratings, usage and media representations: "match-ratings",
// "match-usage" (from 1.9) and "match-representation" (from 1.10).
#include <array>
#include <string_view>
#include <utility>

#include "zephrane/model/base/fcpxml_version.h"
#include "zephrane/xml/element.h"

namespace zephrane {

enum class MatchRatingsValue { favorites, rejects };

template <>
struct RawValues<MatchRatingsValue> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchRatings.Value";
    static constexpr std::array<std::pair<MatchRatingsValue, std::string_view>, 2> table{{
        {MatchRatingsValue::favorites, "favorites"},
        {MatchRatingsValue::rejects, "rejected"},
    }};
};

struct MatchRatings : Element<MatchRatings> {
    static constexpr std::string_view elementName = "match-ratings";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchRatings";

    using Value = MatchRatingsValue;

    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<Value> value{this, "value"};

    MatchRatings();
    MatchRatings(bool enabled, Value value) {
        this->enabled = enabled;
        this->value = value;
    }
};

enum class MatchUsageRule { used, unused };

template <>
struct RawValues<MatchUsageRule> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchUsage.Rule";
    static constexpr std::array<std::pair<MatchUsageRule, std::string_view>, 2> table{{
        {MatchUsageRule::used, "used"},
        {MatchUsageRule::unused, "unused"},
    }};
};

struct MatchUsage : Element<MatchUsage> {
    static constexpr std::string_view elementName = "match-usage";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchUsage";

    using Rule = MatchUsageRule;

    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<Rule> rule{this, "rule", defaultValue(Rule::used), AttributeOutput::always};

    MatchUsage();
    MatchUsage(bool enabled, Rule rule) {
        this->enabled = enabled;
        this->rule = rule;
    }

    FCPXMLVersionRange available() const { return from(FCPXMLVersion::v1_9); }
};

enum class MatchRepresentationType { original, optimized, proxy };

template <>
struct RawValues<MatchRepresentationType> {
    static constexpr std::string_view qualifiedTypeName =
        "Zephrane.MatchRepresentation.RepresenationType";
    static constexpr std::array<std::pair<MatchRepresentationType, std::string_view>, 3> table{{
        {MatchRepresentationType::original, "original"},
        {MatchRepresentationType::optimized, "optimized"},
        {MatchRepresentationType::proxy, "proxy"},
    }};
};

enum class MatchRepresentationRule { isAvailable, isMissing };

template <>
struct RawValues<MatchRepresentationRule> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchRepresentation.Rule";
    static constexpr std::array<std::pair<MatchRepresentationRule, std::string_view>, 2> table{{
        {MatchRepresentationRule::isAvailable, "isAvailable"},
        {MatchRepresentationRule::isMissing, "isMissing"},
    }};
};

struct MatchRepresentation : Element<MatchRepresentation> {
    static constexpr std::string_view elementName = "match-representation";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchRepresentation";

    using RepresentationType = MatchRepresentationType;
    using Rule = MatchRepresentationRule;

    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<RepresentationType> type{this, "type"};
    Attribute<Rule> rule{this, "rule", defaultValue(Rule::isAvailable), AttributeOutput::always};

    MatchRepresentation();
    MatchRepresentation(bool enabled, RepresentationType type, Rule rule) {
        this->enabled = enabled;
        this->type = type;
        this->rule = rule;
    }

    FCPXMLVersionRange available() const { return from(FCPXMLVersion::v1_10); }
};

}  // namespace zephrane
