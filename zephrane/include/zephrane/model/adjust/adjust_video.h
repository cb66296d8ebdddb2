#pragma once
// The video adjustment set of "video", "title" and "mc-source": fourteen optional
// adjustment elements written as children of the element that embeds the set, at the
// set's place, each in the versions given here.
#include <optional>
#include <utility>

#include "zephrane/model/adjust/video/adjust_blend.h"
#include "zephrane/model/adjust/video/adjust_color_conform.h"
#include "zephrane/model/adjust/video/adjust_conform.h"
#include "zephrane/model/adjust/video/adjust_crop.h"
#include "zephrane/model/adjust/video/adjust_orientation.h"
#include "zephrane/model/adjust/video/adjust_stabilization.h"
#include "zephrane/model/adjust/video/adjust_stereo_3d.h"
#include "zephrane/model/adjust/video/adjust_transform.h"
#include "zephrane/model/adjust/video/adjust_transform_360.h"
#include "zephrane/model/filters/object_tracker.h"
#include "zephrane/xml/child.h"
#include "zephrane/xml/embedded.h"

namespace zephrane {

struct AdjustVideo : PropertyGroup {
    Child<std::optional<ObjectTracker>> objectTracker{this, "objectTracker",
                                                      from(FCPXMLVersion::v1_10)};
    Child<std::optional<AdjustCrop>> crop{this, "crop"};
    Child<std::optional<AdjustCorners>> corners{this, "corners"};
    Child<std::optional<AdjustConform>> conform{this, "conform"};
    Child<std::optional<AdjustTransform>> transform{this, "transform"};
    Child<std::optional<AdjustBlend>> blend{this, "blend"};
    Child<std::optional<AdjustStabilization>> stabilization{this, "stabilization"};
    Child<std::optional<AdjustRollingShutter>> rollingShutter{this, "rollingShutter"};
    Child<std::optional<AdjustTransform360>> transform360{this, "transform360",
                                                          from(FCPXMLVersion::v1_7)};
    Child<std::optional<AdjustReorient>> reorient{this, "reorient", from(FCPXMLVersion::v1_7)};
    Child<std::optional<AdjustOrientation>> orientation{this, "orientation",
                                                        from(FCPXMLVersion::v1_7)};
    Child<std::optional<AdjustCinematic>> cinematic{this, "cinematic", from(FCPXMLVersion::v1_10)};
    Child<std::optional<AdjustColorConform>> colorConform{this, "colorConform",
                                                          from(FCPXMLVersion::v1_11)};
    Child<std::optional<AdjustStereo3D>> stereo3D{this, "stereo3D", from(FCPXMLVersion::v1_13)};

    AdjustVideo();
    AdjustVideo(std::optional<ObjectTracker> objectTracker, std::optional<AdjustCrop> crop,
                std::optional<AdjustCorners> corners, std::optional<AdjustConform> conform,
                std::optional<AdjustTransform> transform, std::optional<AdjustBlend> blend,
                std::optional<AdjustStabilization> stabilization,
                std::optional<AdjustRollingShutter> rollingShutter,
                std::optional<AdjustTransform360> transform360,
                std::optional<AdjustReorient> reorient,
                std::optional<AdjustOrientation> orientation,
                std::optional<AdjustCinematic> cinematic,
                std::optional<AdjustColorConform> colorConform,
                std::optional<AdjustStereo3D> stereo3D) {
        this->objectTracker = std::move(objectTracker);
        this->crop = std::move(crop);
        this->corners = std::move(corners);
        this->conform = std::move(conform);
        this->transform = std::move(transform);
        this->blend = std::move(blend);
        this->stabilization = std::move(stabilization);
        this->rollingShutter = std::move(rollingShutter);
        this->transform360 = std::move(transform360);
        this->reorient = std::move(reorient);
        this->orientation = std::move(orientation);
        this->cinematic = std::move(cinematic);
        this->colorConform = std::move(colorConform);
        this->stereo3D = std::move(stereo3D);
    }

    friend bool operator==(const AdjustVideo& a, const AdjustVideo& b) {
        return a.propertiesEqual(b);
    }
};

}  // namespace zephrane
