#pragma once
// "adjust-corners" (a four-corner pin) and "adjust-transform" (position, scale, rotation,
// anchor and an optional tracking shape from 1.10).
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/base/id.h"
#include "zephrane/model/filters/object_tracker.h"
#include "zephrane/model/filters/param.h"
#include "zephrane/values/point_2d.h"
#include "zephrane/xml/element.h"

namespace zephrane {

struct AdjustCorners : Element<AdjustCorners> {
    static constexpr std::string_view elementName = "adjust-corners";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustCorners";

    Attribute<Point2D> botLeft{this, "botLeft", defaultValue(Point2D::zeros())};
    Attribute<Point2D> topLeft{this, "topLeft", defaultValue(Point2D::zeros())};
    Attribute<Point2D> topRight{this, "topRight", defaultValue(Point2D::zeros())};
    Attribute<Point2D> botRight{this, "botRight", defaultValue(Point2D::zeros())};
    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Children<std::vector<Param>> params{this, "params"};

    AdjustCorners();
    AdjustCorners(Point2D botLeft, Point2D topLeft, Point2D topRight, Point2D botRight,
                  bool enabled, std::vector<Param> params) {
        this->botLeft = botLeft;
        this->topLeft = topLeft;
        this->topRight = topRight;
        this->botRight = botRight;
        this->enabled = enabled;
        this->params = std::move(params);
    }
};

struct AdjustTransform : Element<AdjustTransform> {
    static constexpr std::string_view elementName = "adjust-transform";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustTransform";

    Attribute<Point2D> position{this, "position", defaultValue(Point2D::zeros())};
    Attribute<Point2D> scale{this, "scale", defaultValue(Point2D::ones())};
    Attribute<double> rotation{this, "rotation", defaultValue(0.0)};
    Attribute<Point2D> anchor{this, "anchor", defaultValue(Point2D::zeros())};
    /// Not resolved by validation.
    Attribute<std::optional<IDREF<TrackingShape>>> tracking{this, "tracking",
                                                            from(FCPXMLVersion::v1_10)};
    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Children<std::vector<Param>> params{this, "params"};

    AdjustTransform();
    AdjustTransform(Point2D position, Point2D scale, double rotation, Point2D anchor,
                    std::optional<IDREF<TrackingShape>> tracking, bool enabled,
                    std::vector<Param> params) {
        this->position = position;
        this->scale = scale;
        this->rotation = rotation;
        this->anchor = anchor;
        this->tracking = std::move(tracking);
        this->enabled = enabled;
        this->params = std::move(params);
    }
};

}  // namespace zephrane
