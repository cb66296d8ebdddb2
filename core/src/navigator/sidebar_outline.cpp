#include "core/navigator/sidebar_outline.h"

#include <algorithm>
#include <map>

namespace korvel::SidebarOutline {

namespace {

std::string cameraSortLetter(const SyncGroup& group) {
    return GroupNaming::cameraLetter(group.video).value_or("Z");
}

SidebarNode groupNode(const SyncGroup& group, std::string label) {
    return SidebarNode{group.id.toString(), std::move(label), group, {}, false};
}

}  // namespace

std::vector<SidebarNode> build(const std::vector<SyncGroup>& groups, GroupNaming::Source source,
                               const std::string& customPattern) {
    const std::optional<std::string> pattern = customPattern;
    std::vector<std::string> keys;
    std::map<std::string, std::vector<const SyncGroup*>> byKey;
    for (const SyncGroup& group : groups) {
        std::string key = GroupNaming::baseName(group, source, pattern, "-");
        if (group.isExcludedFromMulticam()) key = excludedKeyPrefix + group.id.toString();
        auto [entry, isNew] = byKey.try_emplace(key);
        if (isNew) keys.push_back(key);
        entry->second.push_back(&group);
    }

    std::vector<SidebarNode> nodes;
    nodes.reserve(keys.size());
    for (const std::string& key : keys) {
        std::vector<const SyncGroup*>& members = byKey[key];
        std::stable_sort(members.begin(), members.end(), [](const SyncGroup* a, const SyncGroup* b) {
            return cameraSortLetter(*a) < cameraSortLetter(*b);
        });
        if (members.size() == 1) {
            // An excluded group's key is not its name: label it by its ordinary base name.
            const SyncGroup& group = *members.front();
            nodes.push_back(groupNode(group, GroupNaming::baseName(group, source, pattern, "-")));
            continue;
        }
        SidebarNode cluster{key, key, std::nullopt, {}, false};
        cluster.children.push_back(SidebarNode{key + multicamSuffix, key, std::nullopt, {}, true});
        for (const SyncGroup* group : members) {
            cluster.children.push_back(groupNode(
                *group, GroupNaming::fcpClipName(*group, source, pattern, 2, "-", true)));
        }
        nodes.push_back(std::move(cluster));
    }
    return nodes;
}

GroupNaming::Source sourceFromSetting(const std::string& stored) {
    return GroupNaming::sourceFromRawValue(stored).value_or(GroupNaming::Source::sceneTake);
}

}  // namespace korvel::SidebarOutline
