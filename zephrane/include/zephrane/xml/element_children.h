#pragma once
// Reading and writing the children and text content of an XML element.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zephrane/xml/expect.h"
#include "zephrane/xml/node_convertible.h"
#include "zephrane/xml/xml_node.h"

namespace zephrane {

/// Matches all child nodes of `element` (every kind, document order) against the
/// expectations that `configure` registers. An unexpected node becomes invalidNode
/// ("it wasn't expected at index N[ in <XPath>]"), too few items minimumChildren; any
/// other error (an unexpected failure of a child's reading included) passes unchanged.
void processChildren(const XMLNode& element,
                     const std::function<void(Expect<XMLNodePtr>&)>& configure);

/// The child elements; nothing when the element has no child nodes at all.
std::optional<std::vector<XMLNodePtr>> childElements(const XMLNode& element);

namespace detail {
/// Matches the child elements with one expectation [min, max] for T.
void matchChildElements(const XMLNode& element, std::int64_t min, std::int64_t max,
                        const std::string& description,
                        const std::function<bool(const XMLNode&)>& matches,
                        const std::function<void(const XMLNode&)>& read);
}  // namespace detail

/// The one child element, read as T: missingChild when there are no child nodes,
/// invalidNode ("expected '<T>' at index N") for any other element, minimumChildren when
/// there is no element at all.
template <XMLNodeConvertible T>
T childValue(const XMLNode& element, const XMLContext& context) {
    std::optional<T> value;
    if (element.hasChildren()) {
        detail::matchChildElements(
            element, 1, 1, NodeCodec<T>::description(), &NodeCodec<T>::matches,
            [&](const XMLNode& node) { value = NodeCodec<T>::fromNode(node, context); });
    }
    if (!value) throw FCPXMLError::missingChild(typeName<T>());
    return std::move(*value);
}

/// The child element read as T when there is one, else the default.
template <XMLNodeConvertible T>
std::optional<T> childValue(const XMLNode& element, const XMLContext& context,
                            std::optional<T> defaultValue) {
    std::optional<T> value;
    if (element.hasChildren()) {
        detail::matchChildElements(
            element, 0, 1, NodeCodec<T>::description(), &NodeCodec<T>::matches,
            [&](const XMLNode& node) { value = NodeCodec<T>::fromNode(node, context); });
    }
    return value ? value : defaultValue;
}

/// Every child element read as T, in document order.
template <XMLNodeConvertible T>
std::vector<T> childValues(const XMLNode& element, const XMLContext& context) {
    std::vector<T> values;
    if (element.hasChildren()) {
        detail::matchChildElements(
            element, 0, Expect<XMLNodePtr>::noLimit, NodeCodec<T>::description(),
            &NodeCodec<T>::matches,
            [&](const XMLNode& node) { values.push_back(NodeCodec<T>::fromNode(node, context)); });
    }
    return values;
}

/// Appends the node of a value (nothing when it writes none, e.g. outside its versions).
template <XMLNodeConvertible T>
void addChild(XMLNode& element, const T& value, const XMLContext& context) {
    if (XMLNodePtr node = NodeCodec<T>::toXMLNode(value, context))
        element.addChild(std::move(node));
}
template <XMLNodeConvertible T>
void addChildren(XMLNode& element, const std::vector<T>& values, const XMLContext& context) {
    for (const T& value : values) addChild(element, value, context);
}

/// Appends a text node.
void addText(XMLNode& element, std::string text);
/// Writes text content. The text is plain text: it is appended as one text node, so "&"
/// and "<" are escaped when the tree is rendered and can never inject markup. The empty
/// text appends nothing.
void addPCDATA(XMLNode& element, std::string text);
/// The XML text of every child node, joined (escapes and markup kept); nothing when the
/// element has no children. NOT the reverse of addPCDATA: text content read with it
/// and written with addPCDATA gains a level of escaping ("&amp;" becomes "&amp;amp;").
/// Text-content elements (note, data, bookmark, reserved) read with contentText.
std::optional<std::string> contentXmlString(const XMLNode& element);
/// The plain text of the content (text and CDATA, escapes resolved); nothing when the
/// element has no children. The reverse of addPCDATA: text content read with it and
/// written with addPCDATA is unchanged.
std::optional<std::string> contentText(const XMLNode& element);

// ---------------------------------------------------------------------------------------
// Expectation builders storing what they read into a target.

/// Appends an expectation [min, max] for nodes of T; `store` receives every value read.
template <XMLNodeConvertible T>
void expectNodes(Expect<XMLNodePtr>& expect, std::int64_t min, std::int64_t max,
                 std::function<void(T&&)> store, const XMLContext& context) {
    expect.expect(
        min, max, NodeCodec<T>::description(),
        [](const XMLNodePtr& node) { return NodeCodec<T>::matches(*node); }, {},
        [store = std::move(store), context](const XMLNodePtr& node) -> detail::Commit {
            return [store, value = NodeCodec<T>::fromNode(*node, context)]() mutable {
                store(std::move(value));
            };
        });
}

template <XMLNodeConvertible T>
void between(Expect<XMLNodePtr>& expect, std::int64_t a, std::int64_t b, std::vector<T>& target,
             const XMLContext& context) {
    expectNodes<T>(
        expect, a, b, [&target](T&& v) { target.push_back(std::move(v)); }, context);
}
template <XMLNodeConvertible T>
void atLeast(Expect<XMLNodePtr>& expect, std::int64_t n, std::vector<T>& target,
             const XMLContext& context) {
    between(expect, n, Expect<XMLNodePtr>::noLimit, target, context);
}
template <XMLNodeConvertible T>
void atMost(Expect<XMLNodePtr>& expect, std::int64_t n, std::vector<T>& target,
            const XMLContext& context) {
    between(expect, 0, n, target, context);
}
template <XMLNodeConvertible T>
void exactly(Expect<XMLNodePtr>& expect, std::int64_t n, std::vector<T>& target,
             const XMLContext& context) {
    between(expect, n, n, target, context);
}
template <XMLNodeConvertible T>
void unlimited(Expect<XMLNodePtr>& expect, std::vector<T>& target, const XMLContext& context) {
    between(expect, 0, Expect<XMLNodePtr>::noLimit, target, context);
}
template <XMLNodeConvertible T>
void one(Expect<XMLNodePtr>& expect, std::vector<T>& target, const XMLContext& context) {
    between(expect, 1, 1, target, context);
}
template <XMLNodeConvertible T>
void one(Expect<XMLNodePtr>& expect, std::optional<T>& target, const XMLContext& context) {
    expectNodes<T>(
        expect, 1, 1, [&target](T&& v) { target = std::move(v); }, context);
}
template <XMLNodeConvertible T>
void optional(Expect<XMLNodePtr>& expect, std::optional<T>& target, const XMLContext& context) {
    expectNodes<T>(
        expect, 0, 1, [&target](T&& v) { target = std::move(v); }, context);
}

/// Expectations by element name (the action receives the element).
std::function<bool(const XMLNodePtr&)> elementNamed(std::string name);

}  // namespace zephrane
