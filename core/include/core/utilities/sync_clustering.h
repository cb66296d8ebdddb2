#pragma once
// Camera clusters: the groups of one shot filmed by several cameras share a base name (the
// naming source's name with "-" as separator) and are each other's siblings.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/sync_group.h"
#include "core/platform/uuid.h"
#include "core/utilities/group_naming.h"

namespace korvel {

struct SyncCluster {
    std::string key;
    std::vector<Uuid> memberIDs;  // in the order of the input list

    friend bool operator==(const SyncCluster&, const SyncCluster&) = default;
};

namespace SyncClustering {

// The cluster key of a group: its base name by source with the separator "-". A custom
// pattern's name is the key only when its scene, video, audio or timecode token gives it
// something; a name made of the rest alone (a take without a scene, the camera letter, the
// reel, the date, the counter, the pattern's own text) is shared by unrelated clips, so the
// key is then the video stem.
std::string clusterKey(const SyncGroup& group, GroupNaming::Source source,
                       const std::optional<std::string>& customPattern);
// The groups of `groups` (in their order) whose key equals the group's; groups excluded from
// multicam are skipped. An excluded group is its own only sibling.
std::vector<SyncGroup> siblings(const SyncGroup& group, const std::vector<SyncGroup>& groups,
                                GroupNaming::Source source,
                                const std::optional<std::string>& customPattern);
// Keys shared by two or more groups, in file-browser order of their keys.
std::vector<SyncCluster> clusters(const std::vector<SyncGroup>& groups,
                                  GroupNaming::Source source,
                                  const std::optional<std::string>& customPattern);

}  // namespace SyncClustering
}  // namespace korvel
