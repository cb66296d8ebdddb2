#pragma once
// 360-degree video: "adjust-orientation" (viewing direction, field of view and, from 1.9,
// the projection mapping) and "adjust-reorient".
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/filters/param.h"
#include "zephrane/xml/element.h"

namespace zephrane {

enum class OrientationMapping { normal, tinyPlanet };

template <>
struct RawValues<OrientationMapping> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustOrientation.Mapping";
    static constexpr std::array<std::pair<OrientationMapping, std::string_view>, 2> table{{
        {OrientationMapping::normal, "normal"},
        {OrientationMapping::tinyPlanet, "tinyPlanet"},
    }};
};

struct AdjustOrientation : Element<AdjustOrientation> {
    using Mapping = OrientationMapping;
    static constexpr std::string_view elementName = "adjust-orientation";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustOrientation";

    Attribute<double> tilt{this, "tilt", defaultValue(0.0)};
    Attribute<double> pan{this, "pan", defaultValue(0.0)};
    Attribute<double> roll{this, "roll", defaultValue(0.0)};
    Attribute<std::optional<double>> fieldOfView{this, "fieldOfView"};
    Attribute<Mapping> mapping{this, "mapping", defaultValue(Mapping::normal),
                               from(FCPXMLVersion::v1_9)};
    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Children<std::vector<Param>> params{this, "params"};

    AdjustOrientation();
    AdjustOrientation(double tilt, double pan, double roll, std::optional<double> fieldOfView,
                      Mapping mapping, bool enabled, std::vector<Param> params) {
        this->tilt = tilt;
        this->pan = pan;
        this->roll = roll;
        this->fieldOfView = fieldOfView;
        this->mapping = mapping;
        this->enabled = enabled;
        this->params = std::move(params);
    }
};

struct AdjustReorient : Element<AdjustReorient> {
    static constexpr std::string_view elementName = "adjust-reorient";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustReorient";

    Attribute<double> tilt{this, "tilt", defaultValue(0.0)};
    Attribute<double> pan{this, "pan", defaultValue(0.0)};
    Attribute<double> roll{this, "roll", defaultValue(0.0)};
    // A decimal, as the other convergences are; the DTD declares text.
    Attribute<double> convergence{this, "convergence", defaultValue(0.0)};
    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Children<std::vector<Param>> params{this, "params"};

    AdjustReorient();
    AdjustReorient(double tilt, double pan, double roll, double convergence, bool enabled,
                   std::vector<Param> params) {
        this->tilt = tilt;
        this->pan = pan;
        this->roll = roll;
        this->convergence = convergence;
        this->enabled = enabled;
        this->params = std::move(params);
    }
};

}  // namespace zephrane
