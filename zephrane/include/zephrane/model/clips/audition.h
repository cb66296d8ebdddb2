#pragma once
// "audition": interchangeable clips that take one place in a storyline: the active item in
// use and the alternatives kept beside it.
#include <string_view>

#include "zephrane/model/clips/clip_parts.h"

namespace zephrane {

struct Audition : Element<Audition> {
    static constexpr std::string_view elementName = "audition";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Audition";

    Attribute<std::optional<std::int64_t>> lane{this, "lane"};
    Attribute<std::optional<Time>> offset{this, "offset"};
    Attribute<std::optional<DateTime>> modDate{this, "modDate"};
    /// The first item of an "audition" element.
    Child<AuditionItem> active{this, "active"};
    Children<std::vector<AuditionItem>> alternatives{this, "alternatives"};

    Audition();
    Audition(std::optional<std::int64_t> lane, std::optional<Time> offset,
             std::optional<DateTime> modDate, AuditionItem active,
             std::vector<AuditionItem> alternatives);

    /// Items the target version lacks are left out; writing fails when no item is left.
    /// The versions that have one of its items: where none is, the audition is left out
    /// (an audition holds at least one item).
    FCPXMLVersionRange available() const;
    void beforePrepare(XMLNode& element, const XMLContext& context);
};

}  // namespace zephrane

#include "zephrane/model/clips/audition_item.h"
