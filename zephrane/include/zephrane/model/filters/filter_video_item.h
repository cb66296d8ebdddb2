#pragma once
// One entry of a list of video filters: a plain or a masked video filter.
#include <string_view>

#include "zephrane/model/filters/filter_video.h"
#include "zephrane/model/filters/filter_video_mask.h"
#include "zephrane/xml/choice.h"

namespace zephrane {

struct FilterVideoItem : Choice<FilterVideoItem, FilterVideo, FilterVideoMask> {
    using Choice::Choice;
    static constexpr std::string_view label = "%video_filter_item";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.FilterVideoItem";
};

}  // namespace zephrane
