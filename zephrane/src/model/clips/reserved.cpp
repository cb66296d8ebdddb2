#include "zephrane/model/clips/reserved.h"

namespace zephrane {

Reserved Reserved::fromElement(const XMLNode& element, const XMLContext&) {
    Reserved reserved;
    for (const XMLNodePtr& child : element.children()) child->appendXMLString(reserved.value);
    return reserved;
}

void Reserved::prepare(XMLNode& element, const XMLContext&) const {
    // The value is markup of its own: parse it inside a wrapper element and move the nodes.
    const XMLNodePtr wrapper = parseXMLElement("<x>" + value + "</x>");
    for (const XMLNodePtr& child : wrapper->children()) element.addChild(child->copy());
}

}  // namespace zephrane
