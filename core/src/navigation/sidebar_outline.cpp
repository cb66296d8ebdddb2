#include "core/navigation/sidebar_outline.h"

#include <algorithm>
#include <map>

#include "core/utilities/sync_clustering.h"

namespace korvel::SidebarOutline {

namespace {

// A clip without a camera letter sorts after every lettered one.
std::string sortLetter(const SyncGroup& group) {
    return GroupNaming::cameraLetter(group.video).value_or("Z");
}

}  // namespace

std::vector<SidebarNode> build(const std::vector<SyncGroup>& groups, GroupNaming::Source source,
                               const std::optional<std::string>& customPattern) {
    std::vector<std::string> keys;
    std::map<std::string, std::vector<const SyncGroup*>> byKey;
    for (const SyncGroup& group : groups) {
        std::string key = SyncClustering::clusterKey(group, source, customPattern);
        if (group.isExcludedFromMulticam()) key = "__excluded__" + group.id.toString();
        auto [slot, added] = byKey.try_emplace(key);
        if (added) keys.push_back(key);
        slot->second.push_back(&group);
    }

    std::vector<SidebarNode> nodes;
    nodes.reserve(keys.size());
    for (const std::string& key : keys) {
        std::vector<const SyncGroup*>& members = byKey[key];
        std::stable_sort(members.begin(), members.end(), [](const SyncGroup* a, const SyncGroup* b) {
            return sortLetter(*a) < sortLetter(*b);
        });
        if (members.size() == 1) {
            const SyncGroup& group = *members.front();
            nodes.push_back({group.id.toString(), GroupNaming::baseName(group, source, customPattern, "-"), &group,
                             {}, false});
            continue;
        }
        SidebarNode cluster{key, key, nullptr, {}, false};
        cluster.children.push_back({key + "__multicam", key, nullptr, {}, true});
        for (const SyncGroup* group : members)
            cluster.children.push_back(
                {group->id.toString(),
                 GroupNaming::fcpClipName(*group, source, customPattern, 2, "-", true), group, {}, false});
        nodes.push_back(std::move(cluster));
    }
    return nodes;
}

}  // namespace korvel::SidebarOutline
