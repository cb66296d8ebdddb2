#pragma once
// Writing one element to XML text and reading it back, for the element tests.
#include <string>
#include <string_view>

#include "zephrane/xml/node_convertible.h"
#include "zephrane/xml/xml_node.h"

namespace zephrane::testing {

inline XMLContext at(FCPXMLVersion version) { return XMLContext(version); }

/// The element as compact XML text for the version ("" when it writes nothing).
template <class T>
std::string writeXML(const T& value, FCPXMLVersion version = FCPXMLVersion::v1_14) {
    XMLNodePtr node = NodeCodec<T>::toXMLNode(value, XMLContext(version));
    return node ? node->xmlString() : std::string();
}

template <class T>
T readXML(std::string_view text, FCPXMLVersion version = FCPXMLVersion::v1_14) {
    XMLNodePtr node = parseXMLElement(text);
    return NodeCodec<T>::fromNode(*node, XMLContext(version));
}

/// The error kind a read fails with (the test fails when it succeeds).
template <class T>
FCPXMLError readError(std::string_view text, FCPXMLVersion version = FCPXMLVersion::v1_14) {
    try {
        (void)readXML<T>(text, version);
    } catch (const FCPXMLError& error) {
        return error;
    }
    throw std::logic_error("reading succeeded: " + std::string(text));
}

}  // namespace zephrane::testing
