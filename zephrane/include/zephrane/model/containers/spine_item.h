#pragma once
// The choice of elements that stand directly in a spine. The storyline element types
// (clips, gaps, titles, transitions) join the member list as they are declared; until
// then the spine holds no items of its own kind.
#include <string>
#include <string_view>

#include "zephrane/xml/choice.h"

namespace zephrane {

/// Holds the place of the storyline element types in the choice: it recognises no node
/// and writes none, so a spine reads and writes only the items it can model.
struct NoStoryElement {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.NoStoryElement";
    static std::string description() { return "[story element]"; }
    static bool matches(const XMLNode&) { return false; }
    static NoStoryElement fromNode(const XMLNode& node, const XMLContext&);
    XMLNodePtr toXMLNode(const XMLContext&) const { return nullptr; }
    friend bool operator==(const NoStoryElement&, const NoStoryElement&) = default;
};

struct SpineItem : Choice<SpineItem, NoStoryElement> {
    using Choice::Choice;
    static constexpr std::string_view label = "[spine item]";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.SpineItem";
};

}  // namespace zephrane
