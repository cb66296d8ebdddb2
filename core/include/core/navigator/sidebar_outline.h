#pragma once
// The navigator's outline: the session's flat group list arranged into camera clusters (groups
// that share a base name, each cluster led by its multicam entry) and standalone groups. The
// group list draws it afresh on every redraw; nothing is cached.
#include <optional>
#include <string>
#include <vector>

#include "core/models/sync_group.h"
#include "core/utilities/group_naming.h"

namespace korvel {

// One node of the outline, identified by `id` across redraws: a group's identifier text, a
// cluster's key, or the key followed by "__multicam" for a cluster's multicam entry.
struct SidebarNode {
    std::string id;
    std::string label;
    std::optional<SyncGroup> group;     // group and member nodes only
    std::vector<SidebarNode> children;  // a cluster's multicam node, then its members
    bool isMulticam = false;

    bool isCluster() const { return !children.empty(); }
};

namespace SidebarOutline {

// The suffix of a multicam node's id after its cluster key.
inline constexpr const char* multicamSuffix = "__multicam";
// The key of a group kept out of multicam, followed by its identifier: it always stands alone.
inline constexpr const char* excludedKeyPrefix = "__excluded__";

// Clusters come in the order of their first group in `groups`; members are ordered by camera
// letter (none sorts as "Z"), equal letters keeping their input order. Keys are base names
// formed with the separator "-", whatever the user's separator setting, so that a cluster does
// not split when the setting changes.
std::vector<SidebarNode> build(const std::vector<SyncGroup>& groups, GroupNaming::Source source,
                               const std::string& customPattern);

// The naming source a stored `clipNamingSource` text stands for; scene and take for any text
// that is not exactly one of the four raw values.
GroupNaming::Source sourceFromSetting(const std::string& stored);

}  // namespace SidebarOutline

}  // namespace korvel
