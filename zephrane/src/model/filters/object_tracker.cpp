#include "zephrane/model/filters/object_tracker.h"

namespace zephrane {

ObjectTracker::ObjectTracker(std::vector<TrackingShape> trackingShapes) {
    if (trackingShapes.empty()) {
        throw ExpectationError::expectedAtLeast(1, std::string(TrackingShape::elementName), 0);
    }
    this->trackingShapes = std::move(trackingShapes);
}

}  // namespace zephrane
