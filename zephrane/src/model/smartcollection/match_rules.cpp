#include <string>

#include "zephrane/model/resources/format_attributes.h"
#include "zephrane/model/smartcollection/media_rules.h"
#include "zephrane/model/smartcollection/text_rules.h"

namespace zephrane {

FCPXMLVersionRange MatchText::available() const {
    const Scope searched = scope.get();
    const FCPXMLVersionRange scopeVersions =
        searched == Scope::all ? allVersions()
                               : from(FCPXMLVersion::v1_10).intersection(availabilityOf(searched));
    return availabilityOf(rule.get()).intersection(scopeVersions);
}

FCPXMLVersionRange MatchProperty::available() const {
    // A rule built without a key has nothing to narrow: its write fails on "key" instead.
    const std::optional<Key>& storedKey = key.storedValue();
    const FCPXMLVersionRange keyVersions = storedKey ? availabilityOf(*storedKey) : allVersions();
    const FCPXMLVersionRange ruleVersions = keyVersions.intersection(availabilityOf(rule.get()));
    // Before 1.9 every rule carries a value: a rule without one has no form there.
    if (!value.get()) return ruleVersions.intersection(from(FCPXMLVersion::v1_9));
    return ruleVersions;
}

namespace {

/// The message of the value rule, or nothing when the value fits the rule and the key.
std::optional<std::string> valueProblem(MatchPropertyRule rule,
                                        const std::optional<MatchPropertyKey>& key,
                                        const std::optional<std::string>& value) {
    const std::string ruleText = rawValue(rule);
    if (rule == MatchPropertyRule::isSet || rule == MatchPropertyRule::isNotSet) {
        if (value) return "when " + ruleText + " the value must be nil";
        return std::nullopt;
    }
    if (!value) return "when " + ruleText + " the value must not be nil";
    if (key == MatchPropertyKey::projection && !fromRawValue<Projection>(*value))
        return "\"" + *value + "\" is not a valid Projection value.";
    if (key == MatchPropertyKey::stereoscopic && !fromRawValue<Stereoscopic>(*value))
        return "\"" + *value + "\" is not a valid Stereoscopic value.";
    return std::nullopt;
}

}  // namespace

void MatchProperty::validate(const Require& require) const {
    Element::validate(require);
    if (std::optional<std::string> problem = valueProblem(rule.get(), key.storedValue(), value.get()))
        require.that("value", Require::Separator::dot, "correct", *problem);
}

}  // namespace zephrane

#include "zephrane/model/smartcollection/match_item.h"
#include "zephrane/model/smartcollection/smart_collection.h"

namespace zephrane {

FCPXMLVersionRange SmartCollection::available() const {
    const std::vector<MatchItem>& rules = items.get();
    if (rules.empty()) return allVersions();
    FCPXMLVersionRange versions = FCPXMLVersionRange::none();
    for (const MatchItem& rule : rules) versions = versions.spanWith(availabilityOf(rule));
    return versions;
}

}  // namespace zephrane
