#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "zephrane/model/values/content_element.h"

namespace zephrane {

// The "data" element: an opaque payload with an optional "key" attribute. `value` is the
// element's text content, escapes resolved; it is written back as one escaped text node.
struct Data : ContentElement<Data> {
    static constexpr std::string_view elementName = "data";
    static constexpr std::string_view typeLabel = "Data";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Data";
    static constexpr std::array<std::string_view, 1> attributeNames{"key"};

    std::optional<std::string> key;
    std::string value;

    Data() = default;
    Data(std::optional<std::string> dataKey, std::string content)
        : key(std::move(dataKey)), value(std::move(content)) {}

    // invalidElement("data", "it has no content.") for an element without content.
    static Data fromElement(const XMLNode& element, const XMLContext& context);
    // The content first, then "key".
    void prepare(XMLNode& element, const XMLContext& context) const;

    friend bool operator==(const Data&, const Data&) = default;
};

}  // namespace zephrane

template <>
struct std::hash<zephrane::Data> {
    std::size_t operator()(const zephrane::Data& data) const noexcept;
};
