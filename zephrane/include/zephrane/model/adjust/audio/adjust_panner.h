#pragma once
// "adjust-panner": the panning of a clip's sound: a mode, an amount and up to ten surround
// mix settings.
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/adjust/numbered_mode.h"
#include "zephrane/model/filters/param.h"
#include "zephrane/xml/element.h"

namespace zephrane {

enum class PannerMode {
    defaultMode,
    stereoLeftRight,
    createSpace,
    dialogue,
    music,
    ambience,
    circle,
    rotate,
    backToFront,
    leftSurroundToRightFront,
    rightSurroundToLeftFront,
};

template <>
struct NumberedModes<PannerMode> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustPanner.Mode";
    static constexpr std::array<NumberedMode<PannerMode>, 11> table{{
        {PannerMode::defaultMode, 0, "Default"},
        {PannerMode::stereoLeftRight, 1, "Stereo Left/Right"},
        {PannerMode::createSpace, 2, "Create Space"},
        {PannerMode::dialogue, 3, "Dialogue"},
        {PannerMode::music, 4, "Music"},
        {PannerMode::ambience, 5, "Ambience"},
        {PannerMode::circle, 6, "Circle"},
        {PannerMode::rotate, 7, "Rotate"},
        {PannerMode::backToFront, 8, "Back to Front"},
        {PannerMode::leftSurroundToRightFront, 9, "Left Surround to Right Front"},
        {PannerMode::rightSurroundToLeftFront, 10, "Right Surround to Left Front"},
    }};
};

/// The mix settings carry the format's attribute names ("original_decoded_mix", ...).
struct AdjustPanner : Element<AdjustPanner> {
    using Mode = PannerMode;
    static constexpr std::string_view elementName = "adjust-panner";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustPanner";

    /// A mode text that does not parse reads as no mode, without an error.
    Attribute<std::optional<Mode>> mode{this, "mode"};
    Attribute<double> amount{this, "amount", defaultValue(0.0), AttributeOutput::always};
    Attribute<std::optional<double>> originalDecodedMix{this, "originalDecodedMix",
                                                        xmlName("original_decoded_mix")};
    Attribute<std::optional<double>> ambientDirectMix{this, "ambientDirectMix",
                                                      xmlName("ambient_direct_mix")};
    Attribute<std::optional<double>> surroundWidth{this, "surroundWidth",
                                                   xmlName("surround_width")};
    Attribute<std::optional<double>> leftRightMix{this, "leftRightMix", xmlName("left_right_mix")};
    Attribute<std::optional<double>> frontBackMix{this, "frontBackMix", xmlName("front_back_mix")};
    Attribute<std::optional<double>> lfeBalance{this, "lfeBalance", xmlName("LFE_balance")};
    Attribute<std::optional<double>> rotation{this, "rotation"};
    Attribute<std::optional<double>> stereoSpread{this, "stereoSpread", xmlName("stereo_spread")};
    Attribute<std::optional<double>> attenuateCollapseMix{this, "attenuateCollapseMix",
                                                          xmlName("attenuate_collapse_mix")};
    Attribute<std::optional<double>> centerBalance{this, "centerBalance",
                                                   xmlName("center_balance")};
    Children<std::vector<Param>> params{this, "params"};

    AdjustPanner();
    AdjustPanner(std::optional<Mode> mode, double amount, std::optional<double> originalDecodedMix,
                 std::optional<double> ambientDirectMix, std::optional<double> surroundWidth,
                 std::optional<double> leftRightMix, std::optional<double> frontBackMix,
                 std::optional<double> lfeBalance, std::optional<double> rotation,
                 std::optional<double> stereoSpread, std::optional<double> attenuateCollapseMix,
                 std::optional<double> centerBalance, std::vector<Param> params) {
        this->mode = mode;
        this->amount = amount;
        this->originalDecodedMix = originalDecodedMix;
        this->ambientDirectMix = ambientDirectMix;
        this->surroundWidth = surroundWidth;
        this->leftRightMix = leftRightMix;
        this->frontBackMix = frontBackMix;
        this->lfeBalance = lfeBalance;
        this->rotation = rotation;
        this->stereoSpread = stereoSpread;
        this->attenuateCollapseMix = attenuateCollapseMix;
        this->centerBalance = centerBalance;
        this->params = std::move(params);
    }
};

}  // namespace zephrane
