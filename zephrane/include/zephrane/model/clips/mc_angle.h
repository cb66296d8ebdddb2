#pragma once
// "mc-angle": one camera angle of a multicam media, with its own storyline of clips, gaps
// and transitions.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zephrane/model/clips/story_elements.h"
#include "zephrane/xml/element.h"

namespace zephrane {

struct MCAngle : Element<MCAngle> {
    static constexpr std::string_view elementName = "mc-angle";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MCAngle";

    Attribute<std::optional<std::string>> name{this, "name"};
    Attribute<std::optional<std::string>> angleID{this, "angleID"};
    Children<std::vector<MCAngleItem>> items{this, "items"};

    MCAngle();
    MCAngle(std::optional<std::string> name, std::optional<std::string> angleID,
            std::vector<MCAngleItem> items);
};

}  // namespace zephrane

#include "zephrane/model/clips/mc_angle_item.h"
