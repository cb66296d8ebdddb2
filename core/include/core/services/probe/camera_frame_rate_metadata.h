#pragma once

#include <optional>
#include <vector>

#include "core/models/media_asset.h"
#include "core/models/offspeed.h"
#include "core/services/probe/container_probe.h"

namespace korvel {

// Sensor (capture) and project (playback) frame rates that offspeed-capable cameras write into
// their files under keys of their own, and the offspeed verdict drawn from them.
class CameraFrameRateMetadata {
  public:
    // Walks the items in order; an item whose key (lower-cased) contains a sensor word sets
    // `sensorFrameRate`, one containing a project word sets `projectFrameRate` (the last
    // readable item of each kind wins). True when a project-rate item gave a number.
    static bool extractOffspeedMetadata(const std::vector<ContainerMetadataItem>& items,
                                        MediaAsset& asset);

    // The item's number, else its text read whole as a C-locale floating-point number.
    static std::optional<double> loadDoubleValue(const ContainerMetadataItem& item);

    // The verdict for a camera file: `OffspeedDetector::classify` of the two rates; failing
    // that, `suspectedUnconfirmed(1.0)` when a positive sensor rate is known and no project
    // rate came from the timecode track or the metadata.
    static std::optional<OffspeedConfidence> offspeedVerdict(const MediaAsset& asset,
                                                             bool timecodeTrackGaveProjectRate,
                                                             bool metadataGaveProjectRate);
};

}  // namespace korvel
