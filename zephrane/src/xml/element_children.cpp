#include "zephrane/xml/element_children.h"

namespace zephrane {

namespace {

/// Runs a match over the children of `element`, reporting an unexpected node as invalidNode
/// ("<unexpectedReason><index>[ in <XPath>]") and too few nodes as minimumChildren; an
/// unexpected failure passes unchanged.
void translatingMatcherErrors(const XMLNode& element, const std::string& unexpectedReason,
                              const std::function<void()>& run) {
    try {
        run();
    } catch (const ExpectationError& error) {
        switch (error.kind()) {
            case ExpectationError::Kind::unexpectedItem: {
                std::string reason = unexpectedReason + std::to_string(error.index());
                if (std::optional<std::string> path = element.xPath()) reason += " in " + *path;
                throw FCPXMLError::invalidNode(error.itemDescription(), reason);
            }
            case ExpectationError::Kind::expectedAtLeast:
                throw FCPXMLError::minimumChildren(error.description(), error.minimum(),
                                                   error.matched());
            case ExpectationError::Kind::unexpectedFailure:
                throw;
        }
        throw;
    }
}

}  // namespace

void processChildren(const XMLNode& element,
                     const std::function<void(Expect<XMLNodePtr>&)>& configure) {
    translatingMatcherErrors(element, "it wasn't expected at index ", [&] {
        Expect<XMLNodePtr> expect;
        configure(expect);
        expect.process(element.children());
    });
}

std::optional<std::vector<XMLNodePtr>> childElements(const XMLNode& element) {
    if (!element.hasChildren()) return std::nullopt;
    return element.childElements();
}

namespace detail {

void matchChildElements(const XMLNode& element, std::int64_t min, std::int64_t max,
                        const std::string& description,
                        const std::function<bool(const XMLNode&)>& matches,
                        const std::function<void(const XMLNode&)>& read) {
    translatingMatcherErrors(element, "expected '" + description + "' at index ", [&] {
        Expect<XMLNodePtr> expect;
        expect.expect(
            min, max, description, [&](const XMLNodePtr& node) { return matches(*node); }, {},
            [&](const XMLNodePtr& node) -> Commit { return [&read, node] { read(*node); }; });
        expect.process(element.childElements());
    });
}

}  // namespace detail

void addText(XMLNode& element, std::string text) {
    element.addChild(XMLNode::makeText(std::move(text)));
}

void addPCDATA(XMLNode& element, std::string text) {
    if (text.empty()) return;
    addText(element, std::move(text));
}

std::optional<std::string> contentXmlString(const XMLNode& element) {
    if (!element.hasChildren()) return std::nullopt;
    std::string text;
    for (const XMLNodePtr& child : element.children()) text += child->xmlString();
    return text;
}

std::optional<std::string> contentText(const XMLNode& element) {
    if (!element.hasChildren()) return std::nullopt;
    return element.stringValue();
}

std::function<bool(const XMLNodePtr&)> elementNamed(std::string name) {
    return [name = std::move(name)](const XMLNodePtr& node) {
        return node->isElement() && node->name() == name;
    };
}

}  // namespace zephrane
