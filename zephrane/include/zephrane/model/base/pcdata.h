#pragma once
// Text content as a node value of its own.
#include <functional>
#include <string>
#include <string_view>

#include "zephrane/xml/xml_context.h"
#include "zephrane/xml/xml_node.h"

namespace zephrane {

struct PCDATA {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.PCDATA";

    std::string value;

    PCDATA() = default;
    PCDATA(std::string text) : value(std::move(text)) {}  // NOLINT: made from text
    PCDATA(const char* text) : value(text) {}             // NOLINT

    static std::string description() { return "#PCDATA"; }
    /// Every node that is not an element.
    static bool matches(const XMLNode& node) { return !node.isElement(); }
    /// The node's string value; invalidNode ("it has no string value") when it has none.
    static PCDATA fromNode(const XMLNode& node, const XMLContext& context);
    /// A text node (escaped when the tree is rendered).
    XMLNodePtr toXMLNode(const XMLContext&) const { return XMLNode::makeText(value); }
    std::string debugDescription() const;

    friend bool operator==(const PCDATA&, const PCDATA&) = default;
};

}  // namespace zephrane

template <>
struct std::hash<zephrane::PCDATA> {
    std::size_t operator()(const zephrane::PCDATA& text) const noexcept {
        return std::hash<std::string>{}(text.value);
    }
};
