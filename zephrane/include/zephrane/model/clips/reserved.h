#pragma once
// "reserved": content the model carries without interpreting it, kept as XML text and
// written back as the same nodes.
#include <cstddef>
#include <string>
#include <string_view>

#include "zephrane/model/values/content_element.h"

namespace zephrane {

struct Reserved : ContentElement<Reserved> {
    static constexpr std::string_view elementName = "reserved";
    static constexpr std::string_view typeLabel = "Reserved";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Reserved";

    /// The XML text of the element's child nodes in order (text escaped, elements as
    /// markup); empty for an element without content. A value made in code is markup: a
    /// "<" or "&" meant as text must be escaped.
    std::string value;

    Reserved() = default;
    Reserved(std::string content) : value(std::move(content)) {}  // NOLINT: made from text
    Reserved(const char* content) : value(content) {}              // NOLINT

    /// Never fails.
    static Reserved fromElement(const XMLNode& element, const XMLContext& context);
    /// Parses the value as the element's content; a value that is not well-formed XML
    /// content fails with the parser's error.
    void prepare(XMLNode& element, const XMLContext& context) const;

    friend bool operator==(const Reserved&, const Reserved&) = default;
};

}  // namespace zephrane

template <>
struct std::hash<zephrane::Reserved> {
    std::size_t operator()(const zephrane::Reserved& reserved) const noexcept {
        return std::hash<std::string>{}(reserved.value);
    }
};
