#pragma once
// "format": a video format resource, either a named standard format or its details.
#include <optional>
#include <string_view>

#include "zephrane/model/base/id.h"
#include "zephrane/model/resources/format_attributes.h"
#include "zephrane/values/time.h"
#include "zephrane/values/video_color_space.h"
#include "zephrane/values/video_format.h"
#include "zephrane/xml/element.h"

namespace zephrane {

struct Format : Element<Format> {
    static constexpr std::string_view elementName = "format";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Format";

    Attribute<ID> id{this, "id"};
    Attribute<std::optional<VideoFormat>> name{this, "name"};
    Attribute<std::optional<Time>> frameDuration{this, "frameDuration"};
    Attribute<std::optional<FieldOrder>> fieldOrder{this, "fieldOrder"};
    Attribute<std::optional<double>> width{this, "width"};
    Attribute<std::optional<double>> height{this, "height"};
    Attribute<std::optional<double>> paspH{this, "paspH"};
    Attribute<std::optional<double>> paspV{this, "paspV"};
    Attribute<std::optional<VideoColorSpace>> colorSpace{this, "colorSpace",
                                                         from(FCPXMLVersion::v1_7)};
    /// The fisheye projections narrow the attribute to 1.9 and later.
    Attribute<std::optional<Projection>> projection{this, "projection", from(FCPXMLVersion::v1_7)};
    Attribute<std::optional<Stereoscopic>> stereoscopic{this, "stereoscopic",
                                                        from(FCPXMLVersion::v1_7)};
    Attribute<std::optional<HeroEye>> heroEye{this, "heroEye", from(FCPXMLVersion::v1_13)};

    Format();
    Format(ID id, std::optional<VideoFormat> name, std::optional<Time> frameDuration,
           std::optional<FieldOrder> fieldOrder, std::optional<double> width,
           std::optional<double> height, std::optional<double> paspH, std::optional<double> paspV,
           std::optional<VideoColorSpace> colorSpace, std::optional<Projection> projection,
           std::optional<Stereoscopic> stereoscopic, std::optional<HeroEye> heroEye);

    ID resourceID() const { return id.get(); }

    /// The generic checks, then: a format needs a name or at least one of its details.
    void validate(const Require& require) const;
};

}  // namespace zephrane
