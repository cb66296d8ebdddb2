#pragma once

#include <optional>
#include <string_view>

#include "zephrane/values/frame_rate.h"
#include "zephrane/values/frame_sampling.h"
#include "zephrane/xml/element.h"

namespace zephrane {

// The "conform-rate" element a clip carries when its source rate is conformed to the
// timeline's rate.
struct ConformRate : Element<ConformRate> {
    static constexpr std::string_view elementName = "conform-rate";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.ConformRate";

    Attribute<bool> scaleEnabled{this, "scaleEnabled", defaultValue(true)};
    Attribute<std::optional<FrameRate>> srcFrameRate{this, "srcFrameRate"};
    Attribute<FrameSampling> frameSampling{this, "frameSampling",
                                           defaultValue(FrameSampling::floor)};

    ConformRate();
    ConformRate(bool scale, std::optional<FrameRate> sourceRate, FrameSampling sampling) {
        scaleEnabled = scale;
        srcFrameRate = sourceRate;
        frameSampling = sampling;
    }

    /// The source rates above 60 exist from 1.13 on; written for an earlier version the
    /// rate is left out (the attribute is optional) rather than turned into another rate.
    void prepare(XMLNode& element, const XMLContext& context) const;
};

}  // namespace zephrane
