#pragma once
// "adjust-360-transform": placement of a clip in 360-degree video, spherical or cartesian.
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/filters/param.h"
#include "zephrane/values/point_2d.h"
#include "zephrane/xml/element.h"

namespace zephrane {

enum class CoordinateType { spherical, cartesian };

template <>
struct RawValues<CoordinateType> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.CoordinateType";
    static constexpr std::array<std::pair<CoordinateType, std::string_view>, 2> table{{
        {CoordinateType::spherical, "spherical"},
        {CoordinateType::cartesian, "cartesian"},
    }};
};

struct AdjustTransform360 : Element<AdjustTransform360> {
    static constexpr std::string_view elementName = "adjust-360-transform";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustTransform360";

    Attribute<CoordinateType> coordinates{this, "coordinates"};
    Attribute<double> latitude{this, "latitude", defaultValue(0.0)};
    Attribute<double> longitude{this, "longitude", defaultValue(0.0)};
    Attribute<std::optional<double>> distance{this, "distance"};
    Attribute<double> xPosition{this, "xPosition", defaultValue(0.0)};
    Attribute<double> yPosition{this, "yPosition", defaultValue(0.0)};
    Attribute<std::optional<double>> zPosition{this, "zPosition"};
    Attribute<double> xOrientation{this, "xOrientation", defaultValue(0.0)};
    Attribute<double> yOrientation{this, "yOrientation", defaultValue(0.0)};
    Attribute<double> zOrientation{this, "zOrientation", defaultValue(0.0)};
    Attribute<bool> autoOrient{this, "autoOrient", defaultValue(true)};
    Attribute<double> convergence{this, "convergence", defaultValue(0.0)};
    Attribute<std::optional<double>> interaxial{this, "interaxial"};
    Attribute<Point2D> scale{this, "scale", defaultValue(Point2D::ones()),
                             from(FCPXMLVersion::v1_9)};
    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Children<std::vector<Param>> params{this, "params"};

    AdjustTransform360();
    explicit AdjustTransform360(CoordinateType coordinates) { this->coordinates = coordinates; }
};

}  // namespace zephrane
