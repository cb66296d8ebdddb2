#pragma once
// "gap": a stretch of story time without media. It is never connected to another clip.
#include <string_view>

#include "zephrane/model/clips/clip_parts.h"

namespace zephrane {

struct Gap : Element<Gap> {
    static constexpr std::string_view elementName = "gap";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Gap";

    Attribute<std::optional<std::string>> name{this, "name"};
    Attribute<std::optional<Time>> offset{this, "offset"};
    Attribute<std::optional<Time>> start{this, "start"};
    /// A gap made with no arguments lasts "0s".
    Attribute<Time> duration{this, "duration", initialValue(Time())};
    Attribute<bool> enabled{this, "enabled", defaultValue(true), initialValue(true)};
    RareChild<std::optional<Note>> note{this, "note"};
    Children<std::vector<AnchorItem>> anchored{this, "anchored"};
    Children<std::vector<MarkerItem>> markers{this, "markers"};
    Child<std::optional<Metadata>> metadata{this, "metadata"};

    Gap();
    Gap(std::optional<std::string> name, std::optional<Time> offset, std::optional<Time> start,
        Time duration, bool enabled, std::optional<Note> note, std::vector<AnchorItem> anchored,
        std::vector<MarkerItem> markers, std::optional<Metadata> metadata);
};

}  // namespace zephrane

#include "zephrane/model/clips/anchor_item.h"
