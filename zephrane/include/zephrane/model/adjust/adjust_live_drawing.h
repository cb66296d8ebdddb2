#pragma once
// The adjustment set of "live-drawing": eight of the video adjustments.
#include <optional>
#include <utility>

#include "zephrane/model/adjust/video/adjust_blend.h"
#include "zephrane/model/adjust/video/adjust_color_conform.h"
#include "zephrane/model/adjust/video/adjust_conform.h"
#include "zephrane/model/adjust/video/adjust_crop.h"
#include "zephrane/model/adjust/video/adjust_stereo_3d.h"
#include "zephrane/model/adjust/video/adjust_transform.h"
#include "zephrane/model/adjust/video/adjust_transform_360.h"
#include "zephrane/xml/child.h"
#include "zephrane/xml/embedded.h"

namespace zephrane {

struct AdjustLiveDrawing : PropertyGroup {
    Child<std::optional<AdjustCrop>> crop{this, "crop"};
    Child<std::optional<AdjustCorners>> corners{this, "corners"};
    Child<std::optional<AdjustConform>> conform{this, "conform"};
    Child<std::optional<AdjustTransform>> transform{this, "transform"};
    Child<std::optional<AdjustBlend>> blend{this, "blend"};
    Child<std::optional<AdjustTransform360>> transform360{this, "transform360",
                                                          from(FCPXMLVersion::v1_7)};
    Child<std::optional<AdjustColorConform>> colorConform{this, "colorConform",
                                                          from(FCPXMLVersion::v1_11)};
    Child<std::optional<AdjustStereo3D>> stereo3D{this, "stereo3D", from(FCPXMLVersion::v1_13)};

    AdjustLiveDrawing();
    AdjustLiveDrawing(std::optional<AdjustCrop> crop, std::optional<AdjustCorners> corners,
                      std::optional<AdjustConform> conform,
                      std::optional<AdjustTransform> transform, std::optional<AdjustBlend> blend,
                      std::optional<AdjustTransform360> transform360,
                      std::optional<AdjustColorConform> colorConform,
                      std::optional<AdjustStereo3D> stereo3D) {
        this->crop = std::move(crop);
        this->corners = std::move(corners);
        this->conform = std::move(conform);
        this->transform = std::move(transform);
        this->blend = std::move(blend);
        this->transform360 = std::move(transform360);
        this->colorConform = std::move(colorConform);
        this->stereo3D = std::move(stereo3D);
    }

    friend bool operator==(const AdjustLiveDrawing& a, const AdjustLiveDrawing& b) {
        return a.propertiesEqual(b);
    }
};

}  // namespace zephrane
