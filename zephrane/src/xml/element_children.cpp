#include "zephrane/xml/element_children.h"

#include <algorithm>

#include "xml/consumed_tree.h"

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

namespace {

/// Layout and remarks: white space alone, and comments that are not colour-decision data.
bool isLayoutOrRemark(const XMLNode& node) { return isPlainComment(node) || isBlankText(node); }

/// Whether some expectation would read the node (a list of comments, text content).
bool isReadByAnExpectation(const Expect<XMLNodePtr>& expect, const XMLNodePtr& node) {
    for (const auto& expectation : expect.expectations) {
        if (expectation.read && expectation.match && expectation.match(node)) return true;
    }
    return false;
}

/// In a consumed tree, each element read is given back once its value is stored, unless
/// another expectation could read it too (the search may read it again there: then nothing
/// below it is given back either).
void giveBackWhenStored(Expect<XMLNodePtr>& expect, std::vector<const XMLNode*>& given) {
    for (auto& expectation : expect.expectations) {
        if (!expectation.read) continue;
        expectation.read = [&expect, &expectation, &given,
                            read = std::move(expectation.read)](const XMLNodePtr& node) {
            const bool shared =
                std::any_of(expect.expectations.begin(), expect.expectations.end(),
                            [&](const auto& other) {
                                return &other != &expectation && other.read && other.match &&
                                       other.match(node);
                            });
            if (shared) {
                const detail::KeptSubtreeScope kept;
                return read(node);
            }
            if (!detail::mayGiveBackStored()) return read(node);
            detail::Commit store;
            try {
                store = read(node);
            } catch (...) {
                // A failed read may be run again on what it gave back (the search reads a
                // failed element once more to report it): the tree can no longer be trusted.
                detail::noteFailedRead();
                throw;
            }
            return detail::Commit([store = std::move(store), node, &given] {
                if (store) store();
                detail::giveBackElement(*node);
                given.push_back(node.get());
            });
        };
    }
}

}  // namespace

void processChildren(const XMLNode& element,
                     const std::function<void(Expect<XMLNodePtr>&)>& configure) {
    translatingMatcherErrors(element, "it wasn't expected at index ", [&] {
        Expect<XMLNodePtr> expect;
        configure(expect);
        std::vector<const XMLNode*> given;
        if (detail::mayGiveBackStored()) giveBackWhenStored(expect, given);
        // Once every child is stored, those given back leave the tree.
        struct DropGiven {
            const XMLNode& element;
            std::vector<const XMLNode*>& given;
            ~DropGiven() { detail::dropChildren(element, given); }
        } dropGiven{element, given};
        const std::vector<XMLNodePtr>& children = element.children();
        // Layout white space and comments that nothing reads are passed over before matching:
        // they may stand anywhere, and a long run of them must not slow the search down.
        auto passedOver = [&](const XMLNodePtr& node) {
            return isLayoutOrRemark(*node) && !isReadByAnExpectation(expect, node);
        };
        if (std::none_of(children.begin(), children.end(), passedOver)) {
            expect.process(children);
            return;
        }
        std::vector<XMLNodePtr> kept;
        std::vector<std::size_t> positions;
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (passedOver(children[i])) continue;
            kept.push_back(children[i]);
            positions.push_back(i);
        }
        try {
            expect.process(kept);
        } catch (const ExpectationError& error) {
            if (error.kind() != ExpectationError::Kind::unexpectedItem) throw;
            throw ExpectationError::unexpectedItem(error.itemDescription(),
                                                   positions.at(error.index()));
        }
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
