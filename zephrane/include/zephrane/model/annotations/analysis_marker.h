#pragma once
// "analysis-marker": the shot types and shake found over a range of a clip; validation
// reports every repeated item.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/annotations/analysis_types.h"
#include "zephrane/values/time.h"
#include "zephrane/xml/choice.h"
#include "zephrane/xml/element.h"

namespace zephrane {

struct AnalysisMarkerItem : Choice<AnalysisMarkerItem, ShotType, StabilizationType> {
    using Choice::Choice;
    static constexpr std::string_view label = "[analysis marker item]";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AnalysisMarker.Item";
};

struct AnalysisMarker : Element<AnalysisMarker> {
    using Item = AnalysisMarkerItem;
    static constexpr std::string_view elementName = "analysis-marker";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AnalysisMarker";

    Attribute<std::optional<Time>> start{this, "start"};
    Attribute<std::optional<Time>> duration{this, "duration"};
    Children<std::vector<Item>> items{this, "items", ChildQuantity::atLeast(1)};

    AnalysisMarker();
    AnalysisMarker(std::optional<Time> start, std::optional<Time> duration,
                   std::vector<Item> items) {
        this->start = std::move(start);
        this->duration = std::move(duration);
        this->items = std::move(items);
    }

    /// The generic walk (at least one item), then one violation per repeated item at
    /// "<path>[i]": required "unique".
    void validate(const Require& require) const;
};

}  // namespace zephrane
