#pragma once
// Values stored as one XML node: element types, choices, text content, comments.
//
// A node-convertible type T has
//     static std::string description();                          // "asset", "[spine item]",
//     "#PCDATA" static bool matches(const XMLNode& node);                  // whether T reads this
//     node static T fromNode(const XMLNode& node, const XMLContext&); // reads one; throws
//     XMLNodePtr toXMLNode(const XMLContext&) const;             // nullptr: left out
// Element types get all four from Element<T> (element.h), choices from Choice (choice.h).
// NodeCodec<T> is how generic code reaches them; std::optional<T> is node-convertible too.
#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "zephrane/extensions/value_description.h"
#include "zephrane/xml/xml_context.h"
#include "zephrane/xml/xml_node.h"

namespace zephrane {

template <class T>
struct NodeCodec {
    static std::string description() { return T::description(); }
    static bool matches(const XMLNode& node) { return T::matches(node); }
    static T fromNode(const XMLNode& node, const XMLContext& context) {
        return T::fromNode(node, context);
    }
    static XMLNodePtr toXMLNode(const T& value, const XMLContext& context) {
        return value.toXMLNode(context);
    }
};

/// An optional answers for its wrapped type; an absent value writes no node.
template <class T>
struct NodeCodec<std::optional<T>> {
    static std::string description() { return NodeCodec<T>::description(); }
    static bool matches(const XMLNode& node) { return NodeCodec<T>::matches(node); }
    static std::optional<T> fromNode(const XMLNode& node, const XMLContext& context) {
        return NodeCodec<T>::fromNode(node, context);
    }
    static XMLNodePtr toXMLNode(const std::optional<T>& value, const XMLContext& context) {
        if (!value) return nullptr;
        return NodeCodec<T>::toXMLNode(*value, context);
    }
};

template <class T>
concept XMLNodeConvertible = requires(const XMLNode& node, const XMLContext& context,
                                      const T& value) {
    { NodeCodec<T>::description() } -> std::convertible_to<std::string>;
    { NodeCodec<T>::matches(node) } -> std::same_as<bool>;
    { NodeCodec<T>::fromNode(node, context) } -> std::same_as<T>;
    { NodeCodec<T>::toXMLNode(value, context) } -> std::same_as<XMLNodePtr>;
};

/// The element names a node-convertible type reads: its element name, the names of a
/// choice's members, "#PCDATA" for text content, else its description.
template <class T>
std::vector<std::string> elementNamesOf() {
    if constexpr (IsOptional<T>::value) {
        return elementNamesOf<typename T::value_type>();
    } else if constexpr (requires { T::elementName; }) {
        return {std::string(T::elementName)};
    } else if constexpr (requires { T::wrappedElementNames(); }) {
        return T::wrappedElementNames();
    } else {
        return {NodeCodec<T>::description()};
    }
}

/// The value rendered as XML for the newest version, with empty elements compact; the
/// type's description when it writes nothing or fails.
template <class T>
std::string debugDescription(const T& value) {
    try {
        if (XMLNodePtr node = NodeCodec<T>::toXMLNode(value, XMLContext(maxFCPXMLVersion)))
            return node->xmlString();
    } catch (const std::exception&) {
        // the label stands in for a value that cannot be written
    }
    return NodeCodec<T>::description();
}

/// Comments whose text is "info-asc-cdl:" followed by a value are colour-decision data,
/// not plain comments. Returns the value of such a comment text.
std::optional<std::string> infoAscCdlValue(std::string_view commentText);
/// A comment node that is not colour-decision data; such comments are passed over
/// wherever they stand among an element's children.
bool isPlainComment(const XMLNode& node);

}  // namespace zephrane
