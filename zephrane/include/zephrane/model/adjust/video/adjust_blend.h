#pragma once
// "adjust-blend": opacity and compositing mode; the mode is written as its number and
// display name, "3 (Darken)", and read back by the number alone.
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/adjust/numbered_mode.h"
#include "zephrane/model/clips/reserved.h"
#include "zephrane/model/filters/param.h"
#include "zephrane/xml/element.h"

namespace zephrane {

enum class BlendMode {
    normal, subtract, darken, multiply, colorBurn, linearBurn, add, lighten, screen,
    colorDodge, linearDodge, overlay, softLight, hardLight, vividLight, linearLight, pinLight,
    hardMix, difference, exclusion, stencilAlpha, stencilLuma, silhouetteAlpha, silhouetteLuma,
    behind, alphaAdd, premultipliedMix,
};

template <>
struct NumberedModes<BlendMode> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustBlend.Mode";
    static constexpr std::array<NumberedMode<BlendMode>, 27> table{{
        {BlendMode::normal, 0, "Normal"},
        {BlendMode::subtract, 2, "Subtract"},
        {BlendMode::darken, 3, "Darken"},
        {BlendMode::multiply, 4, "Multiply"},
        {BlendMode::colorBurn, 5, "Color Burn"},
        {BlendMode::linearBurn, 6, "Linear Burn"},
        {BlendMode::add, 8, "Add"},
        {BlendMode::lighten, 9, "Lighten"},
        {BlendMode::screen, 10, "Screen"},
        {BlendMode::colorDodge, 11, "Color Dodge"},
        {BlendMode::linearDodge, 12, "Linear Dodge"},
        {BlendMode::overlay, 14, "Overlay"},
        {BlendMode::softLight, 15, "Soft Light"},
        {BlendMode::hardLight, 16, "Hard Light"},
        {BlendMode::vividLight, 17, "Vivid Light"},
        {BlendMode::linearLight, 18, "Linear Light"},
        {BlendMode::pinLight, 19, "Pin Light"},
        {BlendMode::hardMix, 20, "Hard Mix"},
        {BlendMode::difference, 22, "Difference"},
        {BlendMode::exclusion, 23, "Exclusion"},
        {BlendMode::stencilAlpha, 25, "Stencil Alpha"},
        {BlendMode::stencilLuma, 26, "Stencil Luma"},
        {BlendMode::silhouetteAlpha, 27, "Silhouette Alpha"},
        {BlendMode::silhouetteLuma, 28, "Silhouette Luma"},
        {BlendMode::behind, 29, "Behind"},
        {BlendMode::alphaAdd, 31, "Alpha Add"},
        {BlendMode::premultipliedMix, 32, "Premultiplied Mix"},
    }};
};

struct AdjustBlend : Element<AdjustBlend> {
    using Mode = BlendMode;
    static constexpr std::string_view elementName = "adjust-blend";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustBlend";

    Attribute<double> amount{this, "amount", defaultValue(1.0)};
    /// A mode text that does not parse reads as no mode, without an error.
    Attribute<std::optional<Mode>> mode{this, "mode"};
    Children<std::vector<Param>> params{this, "params"};
    Child<std::optional<Reserved>> reserved{this, "reserved"};

    AdjustBlend();
    AdjustBlend(double amount, std::optional<Mode> mode, std::vector<Param> params,
                std::optional<Reserved> reserved) {
        this->amount = amount;
        this->mode = mode;
        this->params = std::move(params);
        this->reserved = std::move(reserved);
    }
};

}  // namespace zephrane
