#pragma once
// The adjustment set of "asset-clip", "clip", "ref-clip" and "sync-clip": the fourteen
// video adjustments of AdjustVideo, in the same order, then volume and panner. (The
// format's documents put "adjust-volume" and "adjust-panner" after every video adjustment,
// "adjust-cinematic" included.)
#include <optional>
#include <utility>

#include "zephrane/model/adjust/adjust_video.h"
#include "zephrane/model/adjust/audio/adjust_panner.h"
#include "zephrane/model/adjust/audio/adjust_volume.h"

namespace zephrane {

struct AdjustAudioVideo : AdjustVideo {
    Child<std::optional<AdjustVolume>> volume{this, "volume"};
    Child<std::optional<AdjustPanner>> panner{this, "panner"};

    AdjustAudioVideo() = default;
    /// The members in writing order.
    AdjustAudioVideo(std::optional<ObjectTracker> objectTracker, std::optional<AdjustCrop> crop,
                     std::optional<AdjustCorners> corners, std::optional<AdjustConform> conform,
                     std::optional<AdjustTransform> transform, std::optional<AdjustBlend> blend,
                     std::optional<AdjustStabilization> stabilization,
                     std::optional<AdjustRollingShutter> rollingShutter,
                     std::optional<AdjustTransform360> transform360,
                     std::optional<AdjustReorient> reorient,
                     std::optional<AdjustOrientation> orientation,
                     std::optional<AdjustCinematic> cinematic,
                     std::optional<AdjustColorConform> colorConform,
                     std::optional<AdjustStereo3D> stereo3D, std::optional<AdjustVolume> volume,
                     std::optional<AdjustPanner> panner)
        : AdjustVideo(std::move(objectTracker), std::move(crop), std::move(corners),
                      std::move(conform), std::move(transform), std::move(blend),
                      std::move(stabilization), std::move(rollingShutter),
                      std::move(transform360), std::move(reorient), std::move(orientation),
                      std::move(cinematic), std::move(colorConform), std::move(stereo3D)) {
        this->volume = std::move(volume);
        this->panner = std::move(panner);
    }

    friend bool operator==(const AdjustAudioVideo& a, const AdjustAudioVideo& b) {
        return a.propertiesEqual(b);
    }
};

}  // namespace zephrane
