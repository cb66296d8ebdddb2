#include "core/utilities/sync_clustering.h"

#include <algorithm>
#include <map>

#include "core/services/sync/file_name_order.h"
#include "core/utilities/filename_utils.h"

namespace korvel::SyncClustering {

namespace {

// The tokens that tell one shot from another. A take without its scene, a camera letter, a
// reel, a date and a counter are shared by clips of unrelated shots.
constexpr std::string_view kShotTokens[] = {"{scene}", "{video}", "{audio}", "{tc}"};

void erase(std::string& text, std::string_view token) {
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at))
        text.erase(at, token.size());
}

}  // namespace

std::string clusterKey(const SyncGroup& group, GroupNaming::Source source,
                       const std::optional<std::string>& customPattern) {
    std::string name = GroupNaming::baseName(group, source, customPattern, "-");
    if (source != GroupNaming::Source::custom) return name;
    // A pattern name joins clips only through what it says of their shot: when the shot
    // tokens add nothing to it ("{scene}-{take}_{counter}" without a scene gives "1" for
    // every clip), the clip keeps its own video stem and stays alone.
    std::string pattern = GroupNaming::effectivePattern(customPattern, "-");
    for (std::string_view token : kShotTokens) erase(pattern, token);
    if (GroupNaming::resolve(pattern, group, 1) == name)
        return FilenameUtils::deletingPathExtension(group.video.filename());
    return name;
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
