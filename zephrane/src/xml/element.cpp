#include "zephrane/xml/element.h"

namespace zephrane {

void skipComments(Expect<XMLNodePtr>& expect) {
    expect.expect(0, Expect<XMLNodePtr>::noLimit, "comment",
                  [](const XMLNodePtr& node) { return isPlainComment(*node); }, {}, {});
}

void readProperties(const PropertyList& properties, const XMLNode& element,
                    Expect<XMLNodePtr>& expect, const XMLContext& context) {
    for (const std::shared_ptr<PropertyBox>& box : properties) {
        if (box->kind() == PropertyBox::Kind::embedded) {
            readProperties(box->groupProperties(), element, expect, context);
        } else if (box->supports(context.version)) {
            box->read(element, expect, context);
        }
    }
    skipComments(expect);
}

void applyProperties(const PropertyList& properties, const XMLNode& element,
                     const XMLContext& context) {
    processChildren(element, [&](Expect<XMLNodePtr>& expect) {
        readProperties(properties, element, expect, context);
    });
}

void writeProperties(const PropertyList& properties, XMLNode& element, const XMLContext& context) {
    for (const std::shared_ptr<PropertyBox>& box : properties) {
        if (box->kind() == PropertyBox::Kind::embedded) {
            writeProperties(box->groupProperties(), element, context);
        } else if (box->supports(context.version)) {
            box->write(element, context);
        }
    }
}

void validateProperties(const PropertyList& properties, const Require& require) {
    for (const std::shared_ptr<PropertyBox>& box : properties) {
        if (box->isValidatable()) box->validate(require.child("_" + box->label()));
    }
}

namespace detail {

void throwElementMismatch(const XMLNode& node, const std::string& typeName) {
    throw FCPXMLError::invalidElement(node.name(), "it does not match this type: " + typeName);
}

}  // namespace detail

}  // namespace zephrane
