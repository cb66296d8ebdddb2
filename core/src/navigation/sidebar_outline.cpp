#include "core/navigation/sidebar_outline.h"

#include <map>
#include <set>

#include "core/naming/clip_names.h"
#include "core/naming/multicam_clips.h"

namespace korvel::SidebarOutline {

std::vector<SidebarNode> build(const std::vector<SyncGroup>& groups, const NamingSettings& naming) {
    // The multicam clips the export writes, each placed where its first clip stands.
    const std::vector<MulticamClips::Clip> multicams = MulticamClips::clips(groups, naming);
    std::map<Uuid, std::size_t> multicamOf;
    for (std::size_t i = 0; i < multicams.size(); ++i)
        for (const Uuid& id : multicams[i].memberIDs) multicamOf.try_emplace(id, i);
    std::map<Uuid, const SyncGroup*> byID;
    for (const SyncGroup& group : groups) byID.try_emplace(group.id, &group);
    // Every clip goes by the name the other views and the export give it.
    const std::map<Uuid, std::string> names = ClipNames::names(groups, naming);
    const auto nameOf = [&](const SyncGroup& group) {
        return GroupNaming::appendingOffspeedTag(names.at(group.id), group);
    };

    std::vector<SidebarNode> nodes;
    std::set<std::size_t> placed;
    for (const SyncGroup& group : groups) {
        const auto in = multicamOf.find(group.id);
        if (in == multicamOf.end()) {
            nodes.push_back({group.id.toString(), nameOf(group), &group, {}, false});
            continue;
        }
        if (!placed.insert(in->second).second) continue;
        const MulticamClips::Clip& multicam = multicams[in->second];
        SidebarNode cluster{multicam.key, multicam.title, nullptr, {}, false};
        cluster.children.push_back({multicam.key + "__multicam", multicam.title, nullptr, {}, true});
        for (const Uuid& id : multicam.memberIDs) {
            const SyncGroup* member = byID.at(id);
            cluster.children.push_back({id.toString(), nameOf(*member), member, {}, false});
        }
        nodes.push_back(std::move(cluster));
    }
    return nodes;
}

std::vector<SidebarNode> build(const std::vector<SyncGroup>& groups, GroupNaming::Source source,
                               const std::optional<std::string>& customPattern) {
    NamingSettings naming;
    naming.source = source;
    naming.customPattern = GroupNaming::effectivePattern(customPattern, "-");
    return build(groups, naming);
}

}  // namespace korvel::SidebarOutline
