#include "zephrane/model/base/pcdata.h"

#include "zephrane/xml/node_convertible.h"

namespace zephrane {

PCDATA PCDATA::fromNode(const XMLNode& node, const XMLContext&) {
    std::optional<std::string> text = node.stringValue();
    if (!text) throw FCPXMLError::invalidNode(node, "it has no string value");
    return PCDATA(std::move(*text));
}

std::string PCDATA::debugDescription() const { return zephrane::debugDescription(*this); }

}  // namespace zephrane
