#pragma once
// "spine": the ordered storyline of a sequence, or a secondary storyline placed in a lane
// at an offset.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zephrane/model/base/id.h"
#include "zephrane/model/clips/story_elements.h"
#include "zephrane/model/resources/format.h"
#include "zephrane/values/time.h"
#include "zephrane/xml/element.h"

namespace zephrane {

struct Spine : Element<Spine> {
    static constexpr std::string_view elementName = "spine";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Spine";

    Attribute<std::optional<std::int64_t>> lane{this, "lane"};
    Attribute<std::optional<Time>> offset{this, "offset"};
    RareAttribute<std::optional<std::string>> name{this, "name"};
    Attribute<std::optional<IDREF<Format>>> format{this, "format"};
    /// Items that the target version lacks are left out when writing.
    Children<std::vector<SpineItem>> items{this, "items"};

    Spine();
    Spine(std::optional<std::int64_t> lane, std::optional<Time> offset,
          std::optional<std::string> name, std::optional<IDREF<Format>> format,
          std::vector<SpineItem> items);
};

}  // namespace zephrane

// The items hold clips that hold spines (clips/story_elements.h).
#include "zephrane/model/containers/spine_item.h"
