// Taking imported ALE and Lockit Network metadata off the clips: each call one undo step.
#include "core/controllers/import_controller.h"

namespace korvel {

void ImportController::clearALEMetadata(const Uuid& groupID) {
    editGroup("Clear ALE Metadata", 0, groupID,
              [](SyncGroup& group) { ImportedMetadataClearing::clearALEMetadata(group); });
}

void ImportController::clearLockitMetadata(const Uuid& groupID) {
    editGroup("Clear Lockit Metadata", 0, groupID,
              [](SyncGroup& group) { ImportedMetadataClearing::clearLockitMetadata(group); });
}

int64_t ImportController::clearALEMetadataForAllClips() {
    int64_t cleared = 0;
    withUndo("Clear ALE Metadata (All)", 0, [&] {
        cleared = changeGroups(ImportedMetadataClearing::clearALEMetadataForAllClips);
    });
    return cleared;
}

int64_t ImportController::clearLockitMetadataForAllClips() {
    int64_t cleared = 0;
    withUndo("Clear Lockit Metadata (All)", 0, [&] {
        cleared = changeGroups(ImportedMetadataClearing::clearLockitMetadataForAllClips);
    });
    return cleared;
}

}  // namespace korvel
