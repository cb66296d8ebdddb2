#pragma once
// The session's flat list of sync groups as the navigator's outline: the cameras of a multicam
// clip the export writes stand together (a multicam entry, then its members in angle order),
// every other clip stands alone. Pure: the outline is rebuilt from the groups at every draw, and
// a node's identity across draws is its `id`.
#include <optional>
#include <string>
#include <vector>

#include "core/models/sync_group.h"
#include "core/naming/naming_settings.h"
#include "core/utilities/group_naming.h"

namespace korvel {

struct SidebarNode {
    // The group's identifier as text, the multicam clip's key, or that key followed by "__multicam".
    std::string id;
    std::string label;
    // The clip of a clip node, in the list the outline was built from (valid while that list is).
    const SyncGroup* group = nullptr;
    std::vector<SidebarNode> children;
    bool isMulticam = false;
};

namespace SidebarOutline {

// Top-level nodes in the order of each node's first group. A multicam node's id is the
// multicam clip's key (MulticamClips::Clip) and its label the clip's title; a clip is labelled
// by its name among `groups` (ClipNames) with its offspeed tag.
std::vector<SidebarNode> build(const std::vector<SyncGroup>& groups, const NamingSettings& naming);
// The same, named with the separator "-" and the custom pattern given ("{scene}-{take}" when
// none is).
std::vector<SidebarNode> build(const std::vector<SyncGroup>& groups, GroupNaming::Source source,
                               const std::optional<std::string>& customPattern);

}  // namespace SidebarOutline

}  // namespace korvel
