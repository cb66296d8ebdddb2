#pragma once
// "video": a clip whose picture comes from an asset or an effect of the document.
#include <string_view>

#include "zephrane/model/clips/clip_parts.h"
#include "zephrane/model/clips/reserved.h"
#include "zephrane/model/filters/param.h"
#include "zephrane/model/resources/asset.h"
#include "zephrane/model/resources/effect.h"
#include "zephrane/xml/choice.h"

namespace zephrane {

/// What a video element's reference may name: an asset or an effect.
struct VideoResource : Choice<VideoResource, Asset, Effect> {
    using Choice::Choice;
    static constexpr std::string_view label = "[video resource]";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.VideoResource";
};

struct Video : Element<Video> {
    static constexpr std::string_view elementName = "video";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Video";

    // The format's own attribute order: name before offset, ref fourth.
    Attribute<std::optional<std::int64_t>> lane{this, "lane"};
    Attribute<std::optional<std::string>> name{this, "name"};
    Attribute<std::optional<Time>> offset{this, "offset"};
    Attribute<IDREF<VideoResource>> ref{this, "ref", xmlName("ref")};
    Attribute<std::optional<Time>> start{this, "start"};
    Attribute<Time> duration{this, "duration"};
    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<std::int64_t> srcID{this, "srcID", defaultValue(std::int64_t{1})};
    Attribute<VideoRole> role{this, "role", defaultValue(VideoRole::video())};
    Children<std::vector<Param>> params{this, "params"};
    RareChild<std::optional<Note>> note{this, "note"};
    Child<std::optional<ConformRate>> conformRate{this, "conformRate"};
    Child<std::optional<TimeMap>> timeMap{this, "timeMap"};
    Embedded<AdjustVideo> adjust{this, "adjust"};
    Children<std::vector<AnchorItem>> anchored{this, "anchored"};
    Children<std::vector<MarkerItem>> markers{this, "markers"};
    Children<std::vector<FilterVideoItem>> filterVideo{this, "filterVideo"};
    Child<std::optional<Reserved>> reserved{this, "reserved"};

    Video();
    Video(IDREF<VideoResource> ref, std::optional<std::int64_t> lane, std::optional<Time> offset,
          std::optional<std::string> name, std::optional<Time> start, Time duration,
          bool enabled, std::int64_t srcID, VideoRole role, std::vector<Param> params,
          std::optional<Note> note, std::optional<ConformRate> conformRate,
          std::optional<TimeMap> timeMap, AdjustVideo adjust, std::vector<AnchorItem> anchored,
          std::vector<MarkerItem> markers, std::vector<FilterVideoItem> filterVideo,
          std::optional<Reserved> reserved);
};

}  // namespace zephrane

#include "zephrane/model/clips/anchor_item.h"
