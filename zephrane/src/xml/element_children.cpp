#include "zephrane/xml/element_children.h"

namespace zephrane {

namespace {

std::string atIndex(const XMLNode& element, std::size_t index) {
    std::string text = std::to_string(index);
    if (std::optional<std::string> path = element.xPath()) text += " in " + *path;
    return text;
}

}  // namespace

void processChildren(const XMLNode& element,
                     const std::function<void(Expect<XMLNodePtr>&)>& configure) {
    const std::vector<XMLNodePtr>& items = element.children();
    try {
        Expect<XMLNodePtr> expect;
        configure(expect);
        expect.process(items);
    } catch (const ExpectationError& error) {
        switch (error.kind()) {
            case ExpectationError::Kind::unexpectedItem:
                throw FCPXMLError::invalidNode(
                    error.itemDescription(),
                    "it wasn't expected at index " + atIndex(element, error.index()));
            case ExpectationError::Kind::expectedAtLeast:
                throw FCPXMLError::minimumChildren(error.description(), error.minimum(),
                                                   error.matched());
            case ExpectationError::Kind::unexpectedFailure:
                throw;
        }
        throw;
    }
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
    const std::vector<XMLNodePtr> items = element.childElements();
    try {
        Expect<XMLNodePtr> expect;
        expect.expect(
            min, max, description, [&](const XMLNodePtr& node) { return matches(*node); }, {},
            [&](const XMLNodePtr& node) -> Commit {
                read(*node);
                return {};
            });
        expect.process(items);
    } catch (const ExpectationError& error) {
        switch (error.kind()) {
            case ExpectationError::Kind::unexpectedItem:
                throw FCPXMLError::invalidNode(
                    error.itemDescription(),
                    "expected '" + description + "' at index " + atIndex(element, error.index()));
            case ExpectationError::Kind::expectedAtLeast:
                throw FCPXMLError::minimumChildren(error.description(), error.minimum(),
                                                   error.matched());
            case ExpectationError::Kind::unexpectedFailure:
                throw;
        }
        throw;
    }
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
