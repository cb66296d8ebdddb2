#pragma once

#include <array>
#include <string>
#include <string_view>

#include "zephrane/xml/node_convertible.h"

namespace zephrane {

namespace detail {
[[noreturn]] void throwContentElementMismatch(const XMLNode& node, const std::string& typeName);
}

// The node conversion of an element type that reads and writes its element itself (its
// content rather than declared properties). `Self` supplies elementName, typeLabel,
// `static Self fromElement(const XMLNode&, const XMLContext&)` and
// `void prepare(XMLNode&, const XMLContext&) const`; a type that reads attributes names them
// in its own `attributeNames` (the list the model's declarations report).
template <class Self>
struct ContentElement {
    static constexpr std::array<std::string_view, 0> attributeNames{};

    static std::string description() { return std::string(Self::elementName); }
    static bool matches(const XMLNode& node) {
        return node.isElement() && node.name() == Self::elementName;
    }

    // invalidElement "it does not match this type: <Type>" for any other node.
    static Self fromNode(const XMLNode& node, const XMLContext& context) {
        if (!matches(node)) {
            detail::throwContentElementMismatch(node, std::string(Self::typeLabel));
        }
        return Self::fromElement(node, context);
    }

    // Given back as a node even into a text stream: the element it is written into takes it.
    XMLNodePtr toXMLNode(const XMLContext& context) const {
        XMLContext own = context;
        own.intoStream = false;  // its children are its own
        XMLNodePtr element = XMLNode::makeElement(std::string(Self::elementName));
        static_cast<const Self&>(*this).prepare(*element, own);
        if (const WrittenElementHook finish = writtenElementHook()) finish(*element);
        return element;
    }

    std::string debugDescription() const {
        return zephrane::debugDescription(static_cast<const Self&>(*this));
    }

    bool operator==(const ContentElement&) const = default;
};

}  // namespace zephrane
