#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/models/sync_group.h"
#include "core/services/export/lockit_field_mapping.h"
#include "core/services/metadata/lockit_records.h"

namespace korvel {

class LockitOAuthService;

// Pulls per-clip production metadata from the Lockit Network service into the groups' Lockit
// metadata: the session's camera file names are matched day by day against the project
// linked to the session's folder.
namespace LockitSync {

// "shot-take" from two parts trimmed of white space; a blank part counts as absent, so one
// part alone is returned as it is, and none when both are blank. The export's field mapping
// composes takes by the same rule.
using korvel::composedTake;

// The Lockit metadata map of one clip record ("scene", "take", "shotDescription",
// "takeComment", "intExtDayNight", "sceneContent", "setName", "tags", "episode",
// "cameraName"): the first present source of each, trimmed, kept only when not blank.
std::map<std::string, std::string> metadataFor(const LockitClip& clip);

// Writes the clips of a match response onto the groups whose video file name they are listed
// under, replacing each such group's whole Lockit metadata; a clip whose values are all blank,
// or null, leaves its group as it was. Returns the number of groups written.
int64_t applyLockitMatches(const ClipMatchResponse& response, std::vector<SyncGroup>& groups);

// The whole sync: asks for the project's days, then matches every group's file name day by
// day (all names every day) until every group carries Lockit metadata. Returns the status
// line. A 401 answer signs the user out (the stored tokens are deleted); groups written for
// earlier days keep their values.
std::string run(LockitOAuthService& service, const std::optional<std::string>& projectID,
                std::vector<SyncGroup>& groups);

}  // namespace LockitSync

}  // namespace korvel
