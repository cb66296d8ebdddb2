// The sensor rate the user states for a clip, and the project rate inferred for it.
#include <algorithm>
#include <cmath>
#include <map>

#include "core/controllers/import_controller.h"
#include "core/models/offspeed.h"

namespace korvel {

void ImportController::setManualSensorFrameRate(const Uuid& groupID, std::optional<double> fps) {
    withUndo("Set Sensor FPS", 0, [&] {
        const SyncGroup* group = findGroup(groupID);
        if (!group || group->isLocked) return;
        const double inferred =
            fps && !group->video.projectFrameRate ? inferredProjectFrameRate(groupID) : 0;
        changeGroup(groupID, [&](SyncGroup& g) {
            MediaAsset& video = g.video;
            video.sensorFrameRate = fps;
            if (!fps) {
                video.projectFrameRate.reset();
                video.offspeedConfidence = OffspeedConfidence::suspectedUnconfirmed(1.0);
                return;
            }
            if (!video.projectFrameRate) video.projectFrameRate = inferred;
            video.offspeedConfidence = OffspeedConfidence::confirmed(
                OffspeedDetector::ratesDifferSignificantly(fps, video.projectFrameRate),
                OffspeedDetector::slowMotionFactor(fps, video.projectFrameRate));
        });
        removeSmartAudioEntries(groupID, {SmartAudioEntry::mixdown, SmartAudioEntry::viProcessed,
                                          SmartAudioEntry::soloURL});
    });
}

double ImportController::inferredProjectFrameRate(const Uuid& excluding) const {
    std::map<double, int> counts;
    for (const auto& group : *syncGroups) {
        const auto rate = group.video.projectFrameRate;
        if (group.id != excluding && rate && *rate > 0) ++counts[*rate];
    }
    if (counts.empty()) return 24.0;
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

}  // namespace korvel
