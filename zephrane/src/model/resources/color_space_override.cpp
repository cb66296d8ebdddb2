#include "zephrane/model/resources/color_space_override.h"

namespace zephrane {

std::optional<ColorSpaceOverride> ColorSpaceOverride::fromRawValue(std::string_view text) {
    if (std::optional<VideoColorSpace> space = VideoColorSpace::fromRawValue(text)) {
        return video(std::move(*space));
    }
    return image(ImageColorSpace{std::string(text)});
}

std::string ColorSpaceOverride::rawValue() const {
    if (const VideoColorSpace* space = videoColorSpace()) return space->rawValue();
    return std::get<ImageColorSpace>(space_).value;
}

ColorSpaceOverride colorSpaceOverride(ColorSpaceOverrideV16 value) {
    switch (value) {
        case ColorSpaceOverrideV16::rec601NTSC:
            return ColorSpaceOverride::video(VideoColorSpace::rec601NTSC());
        case ColorSpaceOverrideV16::rec601PAL:
            return ColorSpaceOverride::video(VideoColorSpace::rec601PAL());
        case ColorSpaceOverrideV16::rec709:
            return ColorSpaceOverride::video(VideoColorSpace::rec709());
        case ColorSpaceOverrideV16::sRGB:
            return ColorSpaceOverride::image(ImageColorSpace::sRGB());
        case ColorSpaceOverrideV16::adobeRGB:
            return ColorSpaceOverride::image(ImageColorSpace::adobeRGB());
        case ColorSpaceOverrideV16::rec2020:
            return ColorSpaceOverride::video(VideoColorSpace::rec2020());
    }
    return ColorSpaceOverride::video(VideoColorSpace::rec709());
}

std::optional<ColorSpaceOverrideV16> colorSpaceOverrideV16(const ColorSpaceOverride& value) {
    static constexpr std::array<ColorSpaceOverrideV16, 4> videoCases{
        ColorSpaceOverrideV16::rec601NTSC, ColorSpaceOverrideV16::rec601PAL,
        ColorSpaceOverrideV16::rec709, ColorSpaceOverrideV16::rec2020};
    static constexpr std::array<ColorSpaceOverrideV16, 2> imageCases{
        ColorSpaceOverrideV16::sRGB, ColorSpaceOverrideV16::adobeRGB};
    if (value.isVideo()) {
        for (ColorSpaceOverrideV16 candidate : videoCases) {
            if (colorSpaceOverride(candidate) == value) return candidate;
        }
    } else {
        for (ColorSpaceOverrideV16 candidate : imageCases) {
            if (colorSpaceOverride(candidate).rawValue() == value.rawValue()) return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace zephrane
