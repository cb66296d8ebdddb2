#pragma once
// The masks of a masked video filter: "mask-shape" (a drawn shape, optionally tied to a
// tracking shape) and "mask-isolation" (a colour isolation).
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/base/id.h"
#include "zephrane/model/filters/object_tracker.h"
#include "zephrane/model/filters/param.h"
#include "zephrane/model/values/data.h"
#include "zephrane/xml/element.h"

namespace zephrane {

enum class MaskBlendMode { add, subtract, multiply };

template <>
struct RawValues<MaskBlendMode> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MaskBlendMode";
    static constexpr std::array<std::pair<MaskBlendMode, std::string_view>, 3> table{{
        {MaskBlendMode::add, "add"},
        {MaskBlendMode::subtract, "subtract"},
        {MaskBlendMode::multiply, "multiply"},
    }};
};

enum class MaskIsolationType { threeDee, hsl };

template <>
struct RawValues<MaskIsolationType> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MaskIsolation.IsolationType";
    static constexpr std::array<std::pair<MaskIsolationType, std::string_view>, 2> table{{
        {MaskIsolationType::threeDee, "3D"},
        {MaskIsolationType::hsl, "HSL"},
    }};
};

struct MaskShape : Element<MaskShape> {
    static constexpr std::string_view elementName = "mask-shape";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MaskShape";

    Attribute<std::optional<std::string>> name{this, "name"};
    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<MaskBlendMode> blendMode{this, "blendMode", defaultValue(MaskBlendMode::add),
                                       AttributeOutput::always};
    /// The format's documents name this attribute "tracking".
    Attribute<std::optional<IDREF<TrackingShape>>> trackingShape{
        this, "trackingShape", xmlName("tracking"), from(FCPXMLVersion::v1_10)};
    Children<std::vector<Param>> params{this, "params"};

    MaskShape();
    MaskShape(std::optional<std::string> name, bool enabled, MaskBlendMode blendMode,
              std::optional<IDREF<TrackingShape>> trackingShape, std::vector<Param> params) {
        this->name = std::move(name);
        this->enabled = enabled;
        this->blendMode = blendMode;
        this->trackingShape = std::move(trackingShape);
        this->params = std::move(params);
    }
};

struct MaskIsolation : Element<MaskIsolation> {
    using IsolationType = MaskIsolationType;
    static constexpr std::string_view elementName = "mask-isolation";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MaskIsolation";

    Attribute<std::optional<std::string>> name{this, "name"};
    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<MaskBlendMode> blendMode{this, "blendMode", defaultValue(MaskBlendMode::multiply),
                                       AttributeOutput::always};
    Attribute<IsolationType> type{this, "type", defaultValue(IsolationType::threeDee),
                                  from(FCPXMLVersion::v1_9)};
    Child<Data> data{this, "data"};
    Children<std::vector<Param>> params{this, "params"};

    MaskIsolation();
    MaskIsolation(std::optional<std::string> name, bool enabled, MaskBlendMode blendMode,
                  IsolationType type, Data data, std::vector<Param> params) {
        this->name = std::move(name);
        this->enabled = enabled;
        this->blendMode = blendMode;
        this->type = type;
        this->data = std::move(data);
        this->params = std::move(params);
    }
};

}  // namespace zephrane
