#pragma once
// The session's flat list of sync groups as the navigator's outline: clips that share a base
// name form a camera cluster (a multicam entry, then its members by camera letter), every other
// clip stands alone. Pure: the outline is rebuilt from the groups at every draw, and a node's
// identity across draws is its `id`.
#include <optional>
#include <string>
#include <vector>

#include "core/models/sync_group.h"
#include "core/utilities/group_naming.h"

namespace korvel {

struct SidebarNode {
    // The group's identifier as text, the cluster key, or the key followed by "__multicam".
    std::string id;
    std::string label;
    // The clip of a clip node, in the list the outline was built from (valid while that list is).
    const SyncGroup* group = nullptr;
    std::vector<SidebarNode> children;
    bool isMulticam = false;
};

namespace SidebarOutline {

// Top-level nodes in the order of each key's first group; the key is the base name with the
// separator "-", or "__excluded__<id>" for a clip excluded from multicam, which always stands
// alone.
std::vector<SidebarNode> build(const std::vector<SyncGroup>& groups, GroupNaming::Source source,
                               const std::optional<std::string>& customPattern);

}  // namespace SidebarOutline

}  // namespace korvel
