#pragma once
// "transition": a transition in a storyline or a multicam angle, its effect given by at
// most one video and one audio filter.
#include <string_view>

#include "zephrane/model/clips/clip_parts.h"
#include "zephrane/model/clips/reserved.h"

namespace zephrane {

struct Transition : Element<Transition> {
    static constexpr std::string_view elementName = "transition";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Transition";

    Attribute<std::optional<std::string>> name{this, "name"};
    Attribute<std::optional<Time>> offset{this, "offset"};
    Attribute<Time> duration{this, "duration"};
    Child<std::optional<FilterVideo>> filterVideo{this, "filterVideo"};
    Child<std::optional<FilterAudio>> filterAudio{this, "filterAudio"};
    Children<std::vector<MarkerItem>> markers{this, "markers"};
    Child<std::optional<Metadata>> metadata{this, "metadata"};
    Child<std::optional<Reserved>> reserved{this, "reserved"};

    Transition();
    Transition(std::optional<std::string> name, std::optional<Time> offset, Time duration,
               std::optional<FilterVideo> filterVideo, std::optional<FilterAudio> filterAudio,
               std::vector<MarkerItem> markers, std::optional<Metadata> metadata,
               std::optional<Reserved> reserved);
};

}  // namespace zephrane
