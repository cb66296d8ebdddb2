#include "core/naming/clip_names.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "core/services/export/fcpxml_exporter.h"
#include "core/utilities/group_naming.h"
#include "core/utilities/sync_clustering.h"

namespace korvel::ClipNames {

namespace {

std::string trimmedManualName(const SyncGroup& group) {
    return group.manualClipName ? GroupNaming::trimSpacesAndTabs(*group.manualClipName) : std::string();
}

// Each position's counter value: its place in the counting order, from the first value on.
std::vector<int64_t> counters(const std::vector<SyncGroup>& groups) {
    std::vector<int64_t> values(groups.size(), firstCounter);
    int64_t next = firstCounter;
    for (const std::size_t at : countingOrder(groups)) values[at] = next++;
    return values;
}

}  // namespace

std::vector<std::size_t> countingOrder(const std::vector<SyncGroup>& groups) {
    std::vector<std::size_t> order;
    order.reserve(groups.size());
    std::vector<std::size_t> leftOut;
    for (std::size_t i = 0; i < groups.size(); ++i)
        (FCPXMLExporter::reasonLeftOut(groups[i]) ? leftOut : order).push_back(i);
    order.insert(order.end(), leftOut.begin(), leftOut.end());
    return order;
}

std::map<Uuid, std::string> sourceNames(const std::vector<SyncGroup>& groups, const NamingSettings& settings) {
    const std::vector<int64_t> counter = counters(groups);
    std::map<Uuid, std::string> result;
    for (std::size_t i = 0; i < groups.size(); ++i)
        result[groups[i].id] = GroupNaming::baseName(groups[i], settings.source, settings.customPattern,
                                                     settings.separator, counter[i]);
    return result;
}

std::map<Uuid, std::string> names(const std::vector<SyncGroup>& groups, const NamingSettings& settings) {
    const std::size_t n = groups.size();
    const std::vector<int64_t> counter = counters(groups);
    // 1. The manual name, else the name by source with the clip's counter.
    std::vector<std::string> name(n);
    std::unordered_map<std::string, int> sharing;
    for (std::size_t i = 0; i < n; ++i) {
        name[i] = trimmedManualName(groups[i]);
        if (name[i].empty())
            name[i] = GroupNaming::baseName(groups[i], settings.source, settings.customPattern, settings.separator,
                                            counter[i]);
        ++sharing[name[i]];
    }
    // 2. The camera letter for a clip with camera siblings (their base names agree), and for one
    // in multicam whose name another clip has too. A clip taken out of multicam keeps its name
    // plain.
    std::unordered_map<std::string, int64_t> clusterSize;
    std::vector<std::string> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
        keys[i] = SyncClustering::clusterKey(groups[i], settings.source, settings.customPattern);
        if (!groups[i].isExcludedFromMulticam()) ++clusterSize[keys[i]];
    }
    for (std::size_t i = 0; i < n; ++i) {
        const SyncGroup& group = groups[i];
        const bool inMulticam = !group.isExcludedFromMulticam();
        const bool siblings = inMulticam && clusterSize[keys[i]] >= 2;
        const bool shared = inMulticam && sharing[name[i]] >= 2;
        std::string full = name[i];
        if (siblings || shared)
            if (const auto letter = GroupNaming::cameraLetter(group.video)) full += " Cam " + *letter;
        if (group.isPickup) full += " PU";
        name[i] = std::move(full);
    }
    // 3. Names still shared (one camera's two files of a take, clips without a camera letter):
    // every clip after the first, in counting order, takes the next free number.
    std::set<std::string> taken(name.begin(), name.end());
    std::set<std::string> seen;
    for (const std::size_t i : countingOrder(groups)) {
        if (seen.insert(name[i]).second) continue;
        for (int copy = 2;; ++copy) {
            std::string told = name[i] + " (" + std::to_string(copy) + ")";
            if (taken.count(told)) continue;
            taken.insert(told);
            seen.insert(told);
            name[i] = std::move(told);
            break;
        }
    }
    std::map<Uuid, std::string> result;
    for (std::size_t i = 0; i < n; ++i) result[groups[i].id] = name[i];
    return result;
}

std::string shownName(const SyncGroup& group, const std::vector<SyncGroup>& groups, const NamingSettings& settings) {
    std::map<Uuid, std::string> all;
    if (std::any_of(groups.begin(), groups.end(), [&](const SyncGroup& g) { return g.id == group.id; })) {
        all = names(groups, settings);
    } else {
        std::vector<SyncGroup> with = groups;
        with.push_back(group);
        all = names(with, settings);
    }
    return GroupNaming::appendingOffspeedTag(all[group.id], group);
}

std::vector<std::string> othersHolding(const Uuid& recordingID, const SyncGroup& group,
                                       const std::vector<SyncGroup>& groups, const NamingSettings& settings) {
    std::vector<std::string> result;
    std::map<Uuid, std::string> all;
    for (const SyncGroup& other : groups) {
        if (other.id == group.id) continue;
        const bool holds = std::any_of(other.audioMatches.begin(), other.audioMatches.end(),
                                       [&](const AudioMatch& match) { return match.audio.id() == recordingID; });
        if (!holds) continue;
        if (all.empty()) all = names(groups, settings);
        result.push_back(GroupNaming::appendingOffspeedTag(all[other.id], other));
    }
    return result;
}

}  // namespace korvel::ClipNames
