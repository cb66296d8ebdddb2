#pragma once
// The smart-collection rules on analysis results and markers: "match-shot" and
// "match-stabilization" (over "shot-type" and "stabilization-type" values), "match-markers"
// (from 1.10) and "match-analysis-type" (1.14).
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/annotations/analysis_types.h"
#include "zephrane/model/base/fcpxml_version.h"
#include "zephrane/model/smartcollection/text_rules.h"
#include "zephrane/xml/element.h"

namespace zephrane {

enum class MatchShotRule { includesAny, includesAll, doesNotIncludeAny, doesNotIncludeAll };

template <>
struct RawValues<MatchShotRule> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchShot.Rule";
    static constexpr auto table = setComparisonTable<MatchShotRule>();
};

/// Writes every rule that was set or read, includesAny included.
struct MatchShot : Element<MatchShot> {
    static constexpr std::string_view elementName = "match-shot";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchShot";

    using Rule = MatchShotRule;

    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<Rule> rule{this, "rule", defaultValue(Rule::includesAny), AttributeOutput::always};
    Children<std::vector<ShotType>> types{this, "types"};

    MatchShot();
    MatchShot(bool enabled, Rule rule, std::vector<ShotType> types) {
        this->enabled = enabled;
        this->rule = rule;
        this->types = std::move(types);
    }
};

enum class MatchStabilizationRule { includesAny, includesAll, doesNotIncludeAny, doesNotIncludeAll };

template <>
struct RawValues<MatchStabilizationRule> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchStabilization.Rule";
    static constexpr auto table = setComparisonTable<MatchStabilizationRule>();
};

/// Leaves out a rule equal to includesAny.
struct MatchStabilization : Element<MatchStabilization> {
    static constexpr std::string_view elementName = "match-stabilization";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchStabilization";

    using Rule = MatchStabilizationRule;

    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<Rule> rule{this, "rule", defaultValue(Rule::includesAny)};
    Children<std::vector<StabilizationType>> types{this, "types"};

    MatchStabilization();
    MatchStabilization(bool enabled, Rule rule, std::vector<StabilizationType> types) {
        this->enabled = enabled;
        this->rule = rule;
        this->types = std::move(types);
    }
};

enum class MatchMarkersType { all, standard, allTodo, complete, incomplete };

template <>
struct RawValues<MatchMarkersType> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchMarkers.MarkerType";
    static constexpr std::array<std::pair<MatchMarkersType, std::string_view>, 5> table{{
        {MatchMarkersType::all, "all"},
        {MatchMarkersType::standard, "standard"},
        {MatchMarkersType::allTodo, "allTodo"},
        {MatchMarkersType::complete, "complete"},
        {MatchMarkersType::incomplete, "incomplete"},
    }};
};

struct MatchMarkers : Element<MatchMarkers> {
    static constexpr std::string_view elementName = "match-markers";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchMarkers";

    using MarkerType = MatchMarkersType;

    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<MarkerType> type{this, "type", defaultValue(MarkerType::all),
                               AttributeOutput::always};

    MatchMarkers();
    MatchMarkers(bool enabled, MarkerType type) {
        this->enabled = enabled;
        this->type = type;
    }

    FCPXMLVersionRange available() const { return from(FCPXMLVersion::v1_10); }
};

enum class MatchAnalysisValue { any, transcript, visual };

template <>
struct RawValues<MatchAnalysisValue> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchAnalysisType.Value";
    static constexpr std::array<std::pair<MatchAnalysisValue, std::string_view>, 3> table{{
        {MatchAnalysisValue::any, "any"},
        {MatchAnalysisValue::transcript, "transcript"},
        {MatchAnalysisValue::visual, "visual"},
    }};
};

enum class MatchAnalysisRule { isAvailable, isMissing };

template <>
struct RawValues<MatchAnalysisRule> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchAnalysisType.Rule";
    static constexpr std::array<std::pair<MatchAnalysisRule, std::string_view>, 2> table{{
        {MatchAnalysisRule::isAvailable, "isAvailable"},
        {MatchAnalysisRule::isMissing, "isMissing"},
    }};
};

struct MatchAnalysisType : Element<MatchAnalysisType> {
    static constexpr std::string_view elementName = "match-analysis-type";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchAnalysisType";

    using Value = MatchAnalysisValue;
    using Rule = MatchAnalysisRule;

    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<Value> value{this, "value", defaultValue(Value::any)};
    Attribute<Rule> rule{this, "rule", defaultValue(Rule::isAvailable), AttributeOutput::always};

    MatchAnalysisType();
    MatchAnalysisType(bool enabled, Value value, Rule rule) {
        this->enabled = enabled;
        this->value = value;
        this->rule = rule;
    }

    FCPXMLVersionRange available() const { return only(FCPXMLVersion::v1_14); }
};

}  // namespace zephrane
