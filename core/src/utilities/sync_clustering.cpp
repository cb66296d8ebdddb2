#include "core/utilities/sync_clustering.h"

#include <algorithm>
#include <map>

#include "core/services/sync/file_name_order.h"

namespace korvel::SyncClustering {

std::string clusterKey(const SyncGroup& group, GroupNaming::Source source,
                       const std::optional<std::string>& customPattern) {
    return GroupNaming::baseName(group, source, customPattern, "-");
}

std::vector<SyncGroup> siblings(const SyncGroup& group, const std::vector<SyncGroup>& groups,
                                GroupNaming::Source source,
                                const std::optional<std::string>& customPattern) {
    if (group.isExcludedFromMulticam()) return {group};
    const std::string key = clusterKey(group, source, customPattern);
    std::vector<SyncGroup> result;
    for (const SyncGroup& other : groups) {
        if (other.isExcludedFromMulticam()) continue;
        if (clusterKey(other, source, customPattern) == key) result.push_back(other);
    }
    return result;
}

std::vector<SyncCluster> clusters(const std::vector<SyncGroup>& groups,
                                  GroupNaming::Source source,
                                  const std::optional<std::string>& customPattern) {
    std::map<std::string, std::vector<Uuid>> byKey;
    for (const SyncGroup& group : groups) {
        if (group.isExcludedFromMulticam()) continue;
        byKey[clusterKey(group, source, customPattern)].push_back(group.id);
    }
    std::vector<SyncCluster> result;
    for (auto& [key, ids] : byKey)
        if (ids.size() >= 2) result.push_back({key, std::move(ids)});
    std::stable_sort(result.begin(), result.end(), [](const SyncCluster& a, const SyncCluster& b) {
        return compareFileNames(a.key, b.key) < 0;
    });
    return result;
}

}  // namespace korvel::SyncClustering
