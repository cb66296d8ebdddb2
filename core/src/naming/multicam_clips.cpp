#include "core/naming/multicam_clips.h"

#include <algorithm>
#include <map>

#include "core/naming/clip_names.h"
#include "core/services/export/fcpxml_exporter.h"
#include "core/utilities/sync_clustering.h"

namespace korvel::MulticamClips {

bool writesAngleFor(const SyncGroup& group) {
    return !group.isExcludedFromExport && !group.audioMatches.empty() && group.matchStatus.isOK();
}

std::vector<std::string> angleNames(const std::vector<const SyncGroup*>& members) {
    std::vector<std::string> names;
    names.reserve(members.size());
    std::map<std::string, int> uses;
    for (std::size_t i = 0; i < members.size(); ++i) {
        // Two cameras whose files give one letter still need angles of their own.
        std::string name = FCPXMLExporter::deriveCameraName(members[i]->video, static_cast<int64_t>(i));
        if (const int used = ++uses[name]; used > 1) name += " " + std::to_string(used);
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> angleNames(const std::vector<SyncGroup>& members) {
    std::vector<const SyncGroup*> pointers;
    pointers.reserve(members.size());
    for (const SyncGroup& member : members) pointers.push_back(&member);
    return angleNames(pointers);
}

std::vector<Clip> clips(const std::vector<SyncGroup>& groups, const NamingSettings& naming) {
    std::vector<const SyncGroup*> candidates;
    std::map<Uuid, const SyncGroup*> byID;
    for (const SyncGroup& group : groups) {
        if (!writesAngleFor(group)) continue;
        candidates.push_back(&group);
        byID.try_emplace(group.id, &group);
    }
    std::vector<Clip> result;
    if (candidates.size() < 2) return result;
    const std::map<Uuid, std::string> names = ClipNames::names(groups, naming);
    const std::map<Uuid, std::string> bySource = ClipNames::sourceNames(groups, naming);
    for (std::vector<Uuid>& cluster : FCPXMLExporter::findMulticamGroups(candidates)) {
        Clip clip;
        std::vector<const SyncGroup*> members;
        for (const Uuid& id : cluster) members.push_back(byID.at(id));
        clip.key = cluster.front().toString();
        clip.angleNames = angleNames(members);
        const std::string& shared = bySource.at(cluster.front());
        const bool oneName = !shared.empty() && std::all_of(cluster.begin(), cluster.end(), [&](const Uuid& id) {
            return bySource.at(id) == shared;
        });
        if (oneName) {
            clip.title = shared;
        } else {
            for (const Uuid& id : cluster) clip.title += (clip.title.empty() ? "" : " + ") + names.at(id);
        }
        clip.memberIDs = std::move(cluster);
        result.push_back(std::move(clip));
    }
    return result;
}

std::optional<Clip> holding(const Uuid& id, const std::vector<SyncGroup>& groups, const NamingSettings& naming) {
    for (Clip& clip : clips(groups, naming))
        if (std::find(clip.memberIDs.begin(), clip.memberIDs.end(), id) != clip.memberIDs.end()) return std::move(clip);
    return std::nullopt;
}

std::optional<Clip> find(std::string_view key, const std::vector<SyncGroup>& groups, const NamingSettings& naming) {
    std::vector<Clip> all = clips(groups, naming);
    for (Clip& clip : all)
        if (clip.key == key) return std::move(clip);
    for (const SyncGroup& group : groups) {
        const bool named =
            GroupNaming::baseName(group, naming.source, naming.customPattern, naming.separator) == key ||
            SyncClustering::clusterKey(group, naming.source, naming.customPattern) == key;
        if (!named) continue;
        for (Clip& clip : all)
            if (std::find(clip.memberIDs.begin(), clip.memberIDs.end(), group.id) != clip.memberIDs.end())
                return std::move(clip);
    }
    return std::nullopt;
}

}  // namespace korvel::MulticamClips
