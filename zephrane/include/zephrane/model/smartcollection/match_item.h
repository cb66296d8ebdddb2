#pragma once
// The choice of the fifteen match rules a smart collection holds, tried in this order.
#include <string_view>

#include "zephrane/model/smartcollection/analysis_rules.h"
#include "zephrane/model/smartcollection/media_rules.h"
#include "zephrane/model/smartcollection/rating_rules.h"
#include "zephrane/model/smartcollection/text_rules.h"
#include "zephrane/model/smartcollection/time_rules.h"
#include "zephrane/xml/choice.h"

namespace zephrane {

struct MatchItem
    : Choice<MatchItem, MatchText, MatchRatings, MatchMedia, MatchClip, MatchStabilization,
             MatchKeywords, MatchShot, MatchProperty, MatchTime, MatchTimeRange, MatchRoles,
             MatchUsage, MatchRepresentation, MatchMarkers, MatchAnalysisType> {
    using Choice::Choice;
    static constexpr std::string_view label = "[smart-collection item]";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchItem";

    /// Whether the held rule is enabled (true unless set or read false).
    bool enabled() const {
        return visit([](const auto& rule) { return rule.enabled.get(); });
    }
};

}  // namespace zephrane
