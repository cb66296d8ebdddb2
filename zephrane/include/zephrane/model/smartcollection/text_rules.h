#pragma once
// The smart-collection rules on text, keywords and roles: "match-text", "match-keywords"
// (with its "keyword-name" values) and "match-roles" (with its "role" values).
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/base/fcpxml_version.h"
#include "zephrane/xml/element.h"

namespace zephrane {

enum class MatchTextRule { includes, doesNotInclude, is, isNot, startsWith, endsWith, isRelatedTo };

template <>
struct RawValues<MatchTextRule> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchText.Rule";
    static constexpr std::array<std::pair<MatchTextRule, std::string_view>, 7> table{{
        {MatchTextRule::includes, "includes"},
        {MatchTextRule::doesNotInclude, "doesNotInclude"},
        {MatchTextRule::is, "is"},
        {MatchTextRule::isNot, "isNot"},
        {MatchTextRule::startsWith, "startsWith"},
        {MatchTextRule::endsWith, "endsWith"},
        {MatchTextRule::isRelatedTo, "isRelatedTo"},
    }};
};

template <>
struct EnumAvailability<MatchTextRule> {
    static FCPXMLVersionRange available(MatchTextRule rule) {
        switch (rule) {
            case MatchTextRule::startsWith:
            case MatchTextRule::endsWith: return from(FCPXMLVersion::v1_12);
            case MatchTextRule::isRelatedTo: return from(FCPXMLVersion::v1_14);
            default: return allVersions();
        }
    }
};

enum class MatchTextScope { all, notes, names, markers, transcript, visual, allText };

template <>
struct RawValues<MatchTextScope> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchText.Scope";
    static constexpr std::array<std::pair<MatchTextScope, std::string_view>, 7> table{{
        {MatchTextScope::all, "all"},
        {MatchTextScope::notes, "notes"},
        {MatchTextScope::names, "names"},
        {MatchTextScope::markers, "markers"},
        {MatchTextScope::transcript, "transcript"},
        {MatchTextScope::visual, "visual"},
        {MatchTextScope::allText, "all-text"},
    }};
};

template <>
struct EnumAvailability<MatchTextScope> {
    static FCPXMLVersionRange available(MatchTextScope scope) {
        switch (scope) {
            case MatchTextScope::transcript:
            case MatchTextScope::visual:
            case MatchTextScope::allText: return from(FCPXMLVersion::v1_14);
            default: return allVersions();
        }
    }
};

struct MatchText : Element<MatchText> {
    static constexpr std::string_view elementName = "match-text";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchText";

    using Rule = MatchTextRule;
    using Scope = MatchTextScope;

    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<Rule> rule{this, "rule", defaultValue(Rule::includes), initialValue(Rule::includes),
                         AttributeOutput::always};
    Attribute<std::string> value{this, "value"};
    /// The attribute exists from 1.10; before, every rule searches all text.
    Attribute<Scope> scope{this, "scope", defaultValue(Scope::all), initialValue(Scope::all),
                           from(FCPXMLVersion::v1_10)};

    MatchText();
    MatchText(bool enabled, Rule rule, std::string value, Scope scope) {
        this->enabled = enabled;
        this->rule = rule;
        this->value = std::move(value);
        this->scope = scope;
    }

    /// The versions that can state this rule: those of its comparison, and of its scope
    /// unless it searches all text. Written for any other version the rule would lose its
    /// comparison or scope and read back as a different rule, so it is left out whole.
    FCPXMLVersionRange available() const;
};

/// The four set comparisons of the keyword, role, shot and stabilisation rules. Each rule
/// has an enumeration of its own (so that messages name it), with these cases in this order.
template <class E>
constexpr std::array<std::pair<E, std::string_view>, 4> setComparisonTable() {
    return {{
        {E::includesAny, "includesAny"},
        {E::includesAll, "includesAll"},
        {E::doesNotIncludeAny, "doesNotIncludeAny"},
        {E::doesNotIncludeAll, "doesNotIncludeAll"},
    }};
}

enum class MatchKeywordsRule { includesAny, includesAll, doesNotIncludeAny, doesNotIncludeAll };

template <>
struct RawValues<MatchKeywordsRule> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchKeywords.Rule";
    static constexpr auto table = setComparisonTable<MatchKeywordsRule>();
};

enum class MatchRolesRule { includesAny, includesAll, doesNotIncludeAny, doesNotIncludeAll };

template <>
struct RawValues<MatchRolesRule> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchRoles.Rule";
    static constexpr auto table = setComparisonTable<MatchRolesRule>();
};

/// "keyword-name": one keyword of a keyword rule.
struct KeywordName : Element<KeywordName> {
    static constexpr std::string_view elementName = "keyword-name";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.KeywordName";

    Attribute<std::string> value{this, "value"};

    KeywordName();
    KeywordName(std::string text) { value = std::move(text); }  // NOLINT: made from text
    KeywordName(const char* text) : KeywordName(std::string(text)) {}  // NOLINT
};

struct MatchKeywords : Element<MatchKeywords> {
    static constexpr std::string_view elementName = "match-keywords";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchKeywords";

    using Rule = MatchKeywordsRule;

    Attribute<bool> enabled{this, "enabled", defaultValue(true), initialValue(true)};
    Attribute<Rule> rule{this, "rule", defaultValue(Rule::includesAny), AttributeOutput::always};
    Children<std::vector<KeywordName>> names{this, "names"};

    MatchKeywords();
    MatchKeywords(bool enabled, Rule rule, std::vector<KeywordName> names) {
        this->enabled = enabled;
        this->rule = rule;
        this->names = std::move(names);
    }
};

/// "role": one role of a role rule.
struct MatchRole : Element<MatchRole> {
    static constexpr std::string_view elementName = "role";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchRole";

    Attribute<std::string> name{this, "name"};

    MatchRole();
    MatchRole(std::string text) { name = std::move(text); }  // NOLINT: made from text
    MatchRole(const char* text) : MatchRole(std::string(text)) {}  // NOLINT
};

struct MatchRoles : Element<MatchRoles> {
    static constexpr std::string_view elementName = "match-roles";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchRoles";

    using Rule = MatchRolesRule;

    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<Rule> rule{this, "rule", defaultValue(Rule::includesAny), AttributeOutput::always};
    Children<std::vector<MatchRole>> roles{this, "roles"};

    MatchRoles();
    MatchRoles(bool enabled, Rule rule, std::vector<MatchRole> roles = {}) {
        this->enabled = enabled;
        this->rule = rule;
        this->roles = std::move(roles);
    }
};

}  // namespace zephrane
