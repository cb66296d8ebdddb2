#include "zephrane/values/video_color_space.h"

#include "zephrane/fcpxml_error.h"
#include "zephrane/values/pattern.h"

namespace zephrane {

namespace {

const Pattern& colorSpacePattern() {
    static const Pattern pattern(R"(^(?<value>[0-9]+\-[0-9]+\-[0-9]+)(?: \((?<name>.+)\))?$)");
    return pattern;
}

}  // namespace

#define ZEPHRANE_COLOR_SPACE(constant, code, displayName)      \
    const VideoColorSpace& VideoColorSpace::constant() {       \
        static const VideoColorSpace space{code, displayName}; \
        return space;                                          \
    }
ZEPHRANE_COLOR_SPACE(rec601NTSC, "6-1-6", "Rec. 601 NTSC")
ZEPHRANE_COLOR_SPACE(rec601PAL, "5-1-6", "Rec. 601 PAL")
ZEPHRANE_COLOR_SPACE(rec709, "1-1-1", "Rec. 709")
ZEPHRANE_COLOR_SPACE(rec2020, "9-1-9", "Rec. 2020")
ZEPHRANE_COLOR_SPACE(rec2020PQ, "9-16-9", "Rec. 2020 PQ")
ZEPHRANE_COLOR_SPACE(rec2020HLG, "9-18-9", "Rec. 2020 HLG")
#undef ZEPHRANE_COLOR_SPACE

std::optional<VideoColorSpace> VideoColorSpace::fromRawValue(std::string_view text) {
    const auto match = colorSpacePattern().matchGroups(text);
    if (!match) {
        return std::nullopt;
    }
    auto value = (*match)["value"];
    if (!value) {
        return std::nullopt;
    }
    return VideoColorSpace{std::move(*value), (*match)["name"]};
}

std::string VideoColorSpace::rawValue() const { return name ? value + " (" + *name + ")" : value; }

std::optional<VideoColorSpace> VideoColorSpace::fromAttributeValue(std::string_view text,
                                                                   const XMLContext&) {
    if (auto space = fromRawValue(text)) {
        return space;
    }
    throw FCPXMLError::invalidValue(
        std::string(text), "it is not a recognised value for " + std::string(qualifiedTypeName));
}

}  // namespace zephrane
