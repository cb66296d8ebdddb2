#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zephrane/xml/xml_context.h"

namespace zephrane {

// The colour space of a format: a code triple such as "1-1-1", optionally followed by a space
// and a display name in parentheses ("1-1-1 (Rec. 709)"). Two colour spaces are equal when
// their texts are, so a bare triple differs from the same triple with a name.
struct VideoColorSpace {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.VideoColorSpace";

    std::string value;
    std::optional<std::string> name;

    static const VideoColorSpace& rec601NTSC();
    static const VideoColorSpace& rec601PAL();
    static const VideoColorSpace& rec709();
    static const VideoColorSpace& rec2020();
    static const VideoColorSpace& rec2020PQ();
    static const VideoColorSpace& rec2020HLG();

    static std::optional<VideoColorSpace> fromRawValue(std::string_view text);
    std::string rawValue() const;
    std::string description() const { return rawValue(); }

    // A text that is not a colour space fails with FCPXMLError::invalidValue.
    static std::optional<VideoColorSpace> fromAttributeValue(std::string_view text,
                                                             const XMLContext& context);
    std::optional<std::string> attributeValue(const XMLContext&) const { return rawValue(); }

    friend bool operator==(const VideoColorSpace& a, const VideoColorSpace& b) {
        return a.rawValue() == b.rawValue();
    }
};

}  // namespace zephrane

template <>
struct std::hash<zephrane::VideoColorSpace> {
    std::size_t operator()(const zephrane::VideoColorSpace& space) const noexcept {
        return std::hash<std::string>{}(space.rawValue());
    }
};
