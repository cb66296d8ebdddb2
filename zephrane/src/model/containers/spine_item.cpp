#include "zephrane/model/containers/spine_item.h"

namespace zephrane {

NoStoryElement NoStoryElement::fromNode(const XMLNode& node, const XMLContext&) {
    throw FCPXMLError::unmatchedElement(node.name(), {});
}

}  // namespace zephrane
