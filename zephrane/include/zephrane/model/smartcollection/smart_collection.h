#pragma once
// "smart-collection": a named collection defined by match rules, matching any or all of
// them. The root, libraries, events and collection folders hold them.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/smartcollection/match_item.h"
#include "zephrane/xml/element.h"

namespace zephrane {

enum class SmartCollectionMatch { any, all };

template <>
struct RawValues<SmartCollectionMatch> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.SmartCollection.Match";
    static constexpr std::array<std::pair<SmartCollectionMatch, std::string_view>, 2> table{{
        {SmartCollectionMatch::any, "any"},
        {SmartCollectionMatch::all, "all"},
    }};
};

struct SmartCollection : Element<SmartCollection> {
    static constexpr std::string_view elementName = "smart-collection";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.SmartCollection";

    using Match = SmartCollectionMatch;

    Attribute<std::string> name{this, "name"};
    Attribute<Match> match{this, "match"};
    /// Rules the target version does not know are left out on writing.
    Children<std::vector<MatchItem>> items{this, "items"};

    /// The versions that have at least one of its rules (every version when it has none):
    /// where every rule is left out the collection is too, as an empty rule set would
    /// match everything.
    FCPXMLVersionRange available() const;

    SmartCollection();
    SmartCollection(std::string name, Match match, std::vector<MatchItem> items = {}) {
        this->name = std::move(name);
        this->match = match;
        this->items = std::move(items);
    }
};

}  // namespace zephrane
