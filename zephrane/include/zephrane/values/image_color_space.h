#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zephrane/xml/xml_context.h"

namespace zephrane {

// The colour space of a still image, as free text ("sRGB IEC61966-2.1").
struct ImageColorSpace {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.ImageColorSpace";

    std::string value;

    static ImageColorSpace sRGB() { return {"sRGB IEC61966-2.1"}; }
    static ImageColorSpace adobeRGB() { return {"Adobe RGB (1998)"}; }

    const std::string& description() const { return value; }

    // Any text, the empty text included, is an image colour space.
    static std::optional<ImageColorSpace> fromAttributeValue(std::string_view text,
                                                             const XMLContext&) {
        return ImageColorSpace{std::string(text)};
    }
    std::optional<std::string> attributeValue(const XMLContext&) const { return value; }

    friend bool operator==(const ImageColorSpace&, const ImageColorSpace&) = default;
};

}  // namespace zephrane
