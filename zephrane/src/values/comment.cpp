#include "zephrane/values/comment.h"

namespace zephrane {

Comment Comment::fromNode(const XMLNode& node, const XMLContext&) {
    const auto text = node.stringValue();
    if (!node.isComment() || !text) {
        throw FCPXMLError::invalidNode(node, "it is not a comment");
    }
    if (infoAscCdlValue(*text)) {
        throw FCPXMLError::invalidNode(node, "it is an ASC CDL info comment");
    }
    return Comment{*text};
}

bool InfoAscCdl::matches(const XMLNode& node) {
    return node.isComment() && node.stringValue() && infoAscCdlValue(*node.stringValue());
}

InfoAscCdl InfoAscCdl::fromNode(const XMLNode& node, const XMLContext&) {
    const auto value =
        node.isComment() ? infoAscCdlValue(node.stringValue().value_or("")) : std::nullopt;
    if (!value) {
        throw FCPXMLError::invalidNode(node, "it does not match");
    }
    return InfoAscCdl{*value};
}

}  // namespace zephrane
