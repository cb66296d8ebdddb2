#pragma once
// Walking a written document's element tree in tests: children and descendants by name, and
// attribute text with "<none>" for an absent attribute.
#include <string>
#include <vector>

#include "zephrane/xml/xml_node.h"

namespace korvel::testing {

inline std::vector<zephrane::XMLNodePtr> children(const zephrane::XMLNodePtr& element,
                                                  const std::string& name) {
    std::vector<zephrane::XMLNodePtr> out;
    for (const auto& child : element->childElements())
        if (child->name() == name) out.push_back(child);
    return out;
}

inline std::vector<zephrane::XMLNodePtr> descendants(const zephrane::XMLNodePtr& element,
                                                     const std::string& name) {
    std::vector<zephrane::XMLNodePtr> out;
    for (const auto& child : element->childElements()) {
        if (child->name() == name) out.push_back(child);
        auto deeper = descendants(child, name);
        out.insert(out.end(), deeper.begin(), deeper.end());
    }
    return out;
}

inline std::string attr(const zephrane::XMLNodePtr& element, const std::string& name) {
    return element->attribute(name).value_or("<none>");
}

// The names of an element's child elements, in order.
inline std::vector<std::string> childNames(const zephrane::XMLNodePtr& element) {
    std::vector<std::string> out;
    for (const auto& child : element->childElements()) out.push_back(child->name().value_or(""));
    return out;
}

}  // namespace korvel::testing
