#pragma once

#include <string>

#include "zephrane/xml/node_convertible.h"

namespace zephrane {

// A plain XML comment: any comment that is not colour-decision data.
struct Comment {
    std::string value;

    static std::string description() { return "comment"; }
    static bool matches(const XMLNode& node) { return isPlainComment(node); }
    // invalidNode "it is not a comment" / "it is an ASC CDL info comment".
    static Comment fromNode(const XMLNode& node, const XMLContext& context);
    XMLNodePtr toXMLNode(const XMLContext&) const { return XMLNode::makeComment(value); }

    friend bool operator==(const Comment&, const Comment&) = default;
};

// The colour-decision comment "info-asc-cdl: <value>".
struct InfoAscCdl {
    std::string value;

    static std::string description() { return "info-asc-cdl"; }
    static bool matches(const XMLNode& node);
    // invalidNode "it does not match" for any other node.
    static InfoAscCdl fromNode(const XMLNode& node, const XMLContext& context);
    // Written as " info-asc-cdl: <value> ".
    XMLNodePtr toXMLNode(const XMLContext&) const {
        return XMLNode::makeComment(" info-asc-cdl: " + value + " ");
    }

    friend bool operator==(const InfoAscCdl&, const InfoAscCdl&) = default;
};

}  // namespace zephrane

template <>
struct std::hash<zephrane::InfoAscCdl> {
    std::size_t operator()(const zephrane::InfoAscCdl& comment) const noexcept {
        return std::hash<std::string>{}(comment.value);
    }
};
