#pragma once
// The colour space an asset's media is interpreted in ("colorSpaceOverride"): a video
// colour space or a still-image one, and the six fixed texts that 1.6 documents use.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "zephrane/values/image_color_space.h"
#include "zephrane/values/video_color_space.h"
#include "zephrane/xml/attribute_conversion.h"

namespace zephrane {

class ColorSpaceOverride {
  public:
    static constexpr std::string_view qualifiedTypeName = "Zephrane.ColorSpaceOverride";

    static ColorSpaceOverride video(VideoColorSpace space) {
        return ColorSpaceOverride(std::move(space));
    }
    static ColorSpaceOverride image(ImageColorSpace space) {
        return ColorSpaceOverride(std::move(space));
    }

    bool isVideo() const { return std::holds_alternative<VideoColorSpace>(space_); }
    const VideoColorSpace* videoColorSpace() const { return std::get_if<VideoColorSpace>(&space_); }
    const ImageColorSpace* imageColorSpace() const { return std::get_if<ImageColorSpace>(&space_); }

    /// A video colour-space text becomes a video override; every other text, an image one.
    static std::optional<ColorSpaceOverride> fromRawValue(std::string_view text);
    std::string rawValue() const;
    std::string description() const { return rawValue(); }

    /// Texts compare, not cases: an image override that reads like a video text equals it.
    friend bool operator==(const ColorSpaceOverride& a, const ColorSpaceOverride& b) {
        return a.rawValue() == b.rawValue();
    }

  private:
    explicit ColorSpaceOverride(std::variant<VideoColorSpace, ImageColorSpace> space)
        : space_(std::move(space)) {}
    std::variant<VideoColorSpace, ImageColorSpace> space_;
};

/// The colour-space override texts of 1.6 documents.
enum class ColorSpaceOverrideV16 { rec601NTSC, rec601PAL, rec709, sRGB, adobeRGB, rec2020 };

template <>
struct RawValues<ColorSpaceOverrideV16> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.ColorSpaceOverrideV16";
    static constexpr std::array<std::pair<ColorSpaceOverrideV16, std::string_view>, 6> table{{
        {ColorSpaceOverrideV16::rec601NTSC, "Rec. 601 (NTSC)"},
        {ColorSpaceOverrideV16::rec601PAL, "Rec. 601 (PAL)"},
        {ColorSpaceOverrideV16::rec709, "Rec. 709"},
        {ColorSpaceOverrideV16::sRGB, "sRGB IEC61966-2.1"},
        {ColorSpaceOverrideV16::adobeRGB, "Adobe RGB (1998)"},
        {ColorSpaceOverrideV16::rec2020, "Rec. 2020"},
    }};
};

/// The later form of a 1.6 override (every 1.6 text has one).
ColorSpaceOverride colorSpaceOverride(ColorSpaceOverrideV16 value);
/// The 1.6 form of an override, or nothing: a video space must match a built-in one in
/// code and name.
std::optional<ColorSpaceOverrideV16> colorSpaceOverrideV16(const ColorSpaceOverride& value);

}  // namespace zephrane

template <>
struct std::hash<zephrane::ColorSpaceOverride> {
    std::size_t operator()(const zephrane::ColorSpaceOverride& value) const noexcept {
        return std::hash<std::string>{}(value.rawValue());
    }
};
