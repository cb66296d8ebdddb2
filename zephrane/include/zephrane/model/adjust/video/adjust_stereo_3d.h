#pragma once
// "adjust-stereo-3D": stereoscopic convergence, scaling, eye swap and depth.
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/filters/param.h"
#include "zephrane/xml/element.h"

namespace zephrane {

struct AdjustStereo3D : Element<AdjustStereo3D> {
    static constexpr std::string_view elementName = "adjust-stereo-3D";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustStereo3D";

    /// Written whenever stored, "1" included; a new adjustment stores true.
    Attribute<bool> enabled{this, "enabled", defaultValue(true), initialValue(true),
                            AttributeOutput::always};
    /// The format's documents name this attribute "convergence".
    Attribute<double> convergenceAngle{this, "convergenceAngle", xmlName("convergence"),
                                       defaultValue(0.0)};
    Attribute<bool> autoScale{this, "autoScale", defaultValue(true)};
    Attribute<bool> swapEyes{this, "swapEyes", defaultValue(false)};
    Attribute<double> depth{this, "depth", defaultValue(0.0)};
    Children<std::vector<Param>> params{this, "params"};

    AdjustStereo3D();
    AdjustStereo3D(bool enabled, double convergenceAngle, bool autoScale, bool swapEyes,
                   double depth, std::vector<Param> params) {
        this->enabled = enabled;
        this->convergenceAngle = convergenceAngle;
        this->autoScale = autoScale;
        this->swapEyes = swapEyes;
        this->depth = depth;
        this->params = std::move(params);
    }
};

}  // namespace zephrane
