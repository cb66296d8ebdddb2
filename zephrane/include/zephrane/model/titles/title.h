#pragma once
// "title": a story item presenting a title effect (a Motion template named by "ref") with
// text of its own. It stands wherever the format allows a clip, and as a connected item.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zephrane/model/clips/clip_parts.h"
#include "zephrane/model/resources/effect.h"
#include "zephrane/model/titles/text.h"
#include "zephrane/model/titles/text_style_def.h"

namespace zephrane {

struct Title : Element<Title> {
    static constexpr std::string_view elementName = "title";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Title";

    Attribute<IDREF<Effect>> ref{this, "ref"};
    Attribute<std::optional<std::int64_t>> lane{this, "lane"};
    Attribute<std::optional<Time>> offset{this, "offset"};
    Attribute<std::optional<std::string>> name{this, "name"};
    Attribute<std::optional<Time>> start{this, "start"};
    Attribute<Time> duration{this, "duration"};
    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<std::optional<VideoRole>> role{this, "role"};
    Children<std::vector<Param>> params{this, "params"};
    Children<std::vector<Text>> text{this, "text"};
    Children<std::vector<TextStyleDef>> textStyleDefs{this, "textStyleDefs"};
    RareChild<std::optional<Note>> note{this, "note"};
    Embedded<AdjustVideo> adjust{this, "adjust"};
    Children<std::vector<AnchorItem>> anchored{this, "anchored"};
    Children<std::vector<MarkerItem>> markers{this, "markers"};
    Children<std::vector<FilterVideoItem>> filterVideo{this, "filterVideo"};
    Child<std::optional<Metadata>> metadata{this, "metadata"};

    Title();
    /// A title of the effect and duration with nothing else set.
    Title(IDREF<Effect> ref, Time duration);
    Title(IDREF<Effect> ref, std::optional<std::int64_t> lane, std::optional<Time> offset,
          std::optional<std::string> name, std::optional<Time> start, Time duration,
          bool enabled, std::optional<VideoRole> role, std::vector<Param> params,
          std::vector<Text> text, std::vector<TextStyleDef> textStyleDefs,
          std::optional<Note> note, AdjustVideo adjust, std::vector<AnchorItem> anchored,
          std::vector<MarkerItem> markers, std::vector<FilterVideoItem> filterVideo,
          std::optional<Metadata> metadata);
};

}  // namespace zephrane

#include "zephrane/model/clips/anchor_item.h"
