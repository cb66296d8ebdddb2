#pragma once
// "live-drawing": a drawing made on the timeline, with its drawing data kept in a locator
// resource of the document.
#include <string_view>

#include "zephrane/model/clips/clip_parts.h"
#include "zephrane/model/filters/param.h"
#include "zephrane/model/resources/locator.h"

namespace zephrane {

struct LiveDrawing : Element<LiveDrawing> {
    static constexpr std::string_view elementName = "live-drawing";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.LiveDrawing";

    Attribute<std::optional<std::int64_t>> lane{this, "lane"};
    Attribute<std::optional<Time>> offset{this, "offset"};
    Attribute<std::optional<std::string>> name{this, "name"};
    Attribute<std::optional<Time>> start{this, "start", defaultValue(Time())};
    Attribute<Time> duration{this, "duration"};
    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<std::optional<VideoRole>> role{this, "role", defaultValue(VideoRole::video())};
    Attribute<std::optional<IDREF<Locator>>> dataLocator{this, "dataLocator"};
    Attribute<std::optional<std::string>> animationType{this, "animationType"};
    Children<std::vector<Param>> params{this, "params"};
    RareChild<std::optional<Note>> note{this, "note"};
    Embedded<AdjustLiveDrawing> adjust{this, "adjust"};
    Children<std::vector<AnchorItem>> anchored{this, "anchored"};
    Children<std::vector<MarkerItem>> markers{this, "markers"};
    Children<std::vector<FilterVideoItem>> filterVideo{this, "filterVideo"};

    LiveDrawing();
    LiveDrawing(std::optional<std::int64_t> lane, std::optional<Time> offset,
                std::optional<std::string> name, std::optional<Time> start, Time duration,
                bool enabled, VideoRole role, std::optional<IDREF<Locator>> dataLocator,
                std::optional<std::string> animationType, std::vector<Param> params,
                std::optional<Note> note, AdjustLiveDrawing adjust,
                std::vector<AnchorItem> anchored, std::vector<MarkerItem> markers,
                std::vector<FilterVideoItem> filterVideo);
};

}  // namespace zephrane

#include "zephrane/model/clips/anchor_item.h"
