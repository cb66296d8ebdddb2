#pragma once
// "filter-video-mask": a video filter applied inside (and optionally outside) the region
// its masks mark out.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/filters/filter_video.h"
#include "zephrane/model/filters/mask.h"
#include "zephrane/xml/choice.h"
#include "zephrane/xml/element.h"

namespace zephrane {

/// One mask: a shape or a colour isolation.
struct FilterVideoMaskItem : Choice<FilterVideoMaskItem, MaskShape, MaskIsolation> {
    using Choice::Choice;
    static constexpr std::string_view label = "%mask_item";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.FilterVideoMask.Mask";
};

struct FilterVideoMask : Element<FilterVideoMask> {
    using Mask = FilterVideoMaskItem;
    static constexpr std::string_view elementName = "filter-video-mask";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.FilterVideoMask";

    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<bool> inverted{this, "inverted", defaultValue(false)};
    Children<std::vector<Mask>> masks{this, "masks", ChildQuantity::atLeast(1)};
    /// The first "filter-video" after the masks; the second, when present, is the outer one.
    Child<FilterVideo> innerCorrection{this, "innerCorrection"};
    Child<std::optional<FilterVideo>> outerCorrection{this, "outerCorrection"};

    FilterVideoMask();
    FilterVideoMask(bool enabled, bool inverted, FilterVideo innerCorrection,
                    std::optional<FilterVideo> outerCorrection, std::vector<Mask> masks = {}) {
        this->enabled = enabled;
        this->inverted = inverted;
        this->masks = std::move(masks);
        this->innerCorrection = std::move(innerCorrection);
        this->outerCorrection = std::move(outerCorrection);
    }
};

}  // namespace zephrane
