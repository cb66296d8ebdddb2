#include "zephrane/xml/element.h"

#include <algorithm>
#include <utility>

#include "xml/omission_places.h"
#include "xml/text_stream.h"
#include "zephrane/xml/embedded.h"
#include "zephrane/xml/omissions.h"

namespace zephrane {

void skipComments(Expect<XMLNodePtr>& expect) {
    expect.expect(0, Expect<XMLNodePtr>::noLimit, "comment",
                  [](const XMLNodePtr& node) { return isPlainComment(*node); }, {}, {});
}

void readProperties(const PropertyList& properties, const XMLNode& element,
                    Expect<XMLNodePtr>& expect, const XMLContext& context) {
    for (PropertyBox* box : properties) {
        if (box->kind() == PropertyBox::Kind::embedded) {
            readProperties(static_cast<EmbeddedBox*>(box)->ownGroup().properties(), element, expect,
                           context);
        } else if (box->supports(context.version)) {
            box->read(element, expect, context);
        }
    }
    skipComments(expect);
}

namespace {

void finishRead(const PropertyList& properties) {
    for (PropertyBox* box : properties) {
        box->finishRead();
        if (box->kind() == PropertyKind::embedded) finishRead(box->groupProperties());
    }
}

}  // namespace

void applyProperties(const PropertyList& properties, const XMLNode& element,
                     const XMLContext& context) {
    processChildren(element, [&](Expect<XMLNodePtr>& expect) {
        readProperties(properties, element, expect, context);
    });
    finishRead(properties);
}

namespace {

/// Counts what a property the version lacks holds: it is written for the last version
/// that has it, and what that gives is what this write leaves out.
void noteLeftOut(const PropertyBox& box, const XMLNode& element) {
    const FCPXMLVersionRange range = box.available();
    if (!range.isPresent()) return;
    XMLNodePtr probe = XMLNode::makeElement(element.name().value_or(""));
    const WrittenElementHookScope counted(nullptr);  // the probe is only counted, never written
    try {
        box.write(*probe, XMLContext(range.upper()));
    } catch (const std::exception&) {
        return;  // nothing that can be written is lost
    }
    for (const auto& [name, value] : probe->attributes())
        noteOmission(element.name().value_or("") + "@" + std::string(name));
    detail::noteLeftOutChildren(*probe);
}

}  // namespace

void writeProperties(const PropertyList& properties, XMLNode& element, const XMLContext& context) {
    writeProperties(properties, element, context, {});
}

namespace {

/// Which properties a write takes.
enum class Written { all, attributes, children };

void writeProperties(const PropertyList& properties, XMLNode& element, const XMLContext& context,
                     const std::vector<const PropertyBox*>& mapped, Written written) {
    for (PropertyBox* box : properties) {
        const PropertyBox::Kind kind = box->kind();
        if (kind == PropertyBox::Kind::embedded) {
            writeProperties(box->groupProperties(), element, context, mapped, written);
            continue;
        }
        if (written != Written::all &&
            (kind == PropertyBox::Kind::attribute) != (written == Written::attributes))
            continue;
        if (box->supports(context.version)) {
            box->write(element, context);
        } else if (recordingOmissions() &&
                   std::find(mapped.begin(), mapped.end(), box) == mapped.end()) {
            noteLeftOut(*box, element);
        }
    }
}

}  // namespace

void writeProperties(const PropertyList& properties, XMLNode& element, const XMLContext& context,
                     const std::vector<const PropertyBox*>& mapped) {
    const detail::WritePlace place(element.name().value_or(""));
    writeProperties(properties, element, context, mapped, Written::all);
}

namespace detail {

void writeAttributeProperties(const PropertyList& properties, XMLNode& element,
                              const XMLContext& context) {
    writeProperties(properties, element, context, {}, Written::attributes);
}

void writeChildProperties(const PropertyList& properties, XMLNode& element,
                          const XMLContext& context) {
    writeProperties(properties, element, context, {}, Written::children);
}

}  // namespace detail

void validateProperties(const PropertyList& properties, const Require& require) {
    for (PropertyBox* box : properties) {
        if (!box->isValidatable()) continue;
        const Require property = require.child("_" + box->label());
        // A check that cannot run (a value that cannot be read) is a violation: validation
        // reports, it never throws.
        try {
            box->validate(property);
        } catch (const std::exception& error) {
            property.that("value", Require::Separator::dot, "valid",
                          "an error occurred: " + localizedDescription(error));
        }
    }
}

namespace {
thread_local std::optional<std::string> failurePath;
thread_local WrittenElementHook activeHook = nullptr;
}  // namespace

WrittenElementHook writtenElementHook() { return activeHook; }

WrittenElementHookScope::WrittenElementHookScope(WrittenElementHook hook)
    : outer_(std::exchange(activeHook, hook)) {}

WrittenElementHookScope::~WrittenElementHookScope() { activeHook = outer_; }

std::optional<std::string> readFailurePath() { return failurePath; }
void clearReadFailurePath() { failurePath.reset(); }
void restoreReadFailurePath(std::optional<std::string> path) { failurePath = std::move(path); }

namespace detail {

void noteReadFailure(const XMLNode& element) {
    if (!failurePath) failurePath = element.xPath();
}

void throwElementMismatch(const XMLNode& node, const std::string& typeName) {
    throw FCPXMLError::invalidElement(node.name(), "it does not match this type: " + typeName);
}

}  // namespace detail

}  // namespace zephrane
