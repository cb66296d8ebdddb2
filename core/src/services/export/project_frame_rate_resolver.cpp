#include "core/services/export/project_frame_rate_resolver.h"

#include <algorithm>
#include <cmath>

namespace korvel::ProjectFrameRateResolver {

bool sameRate(double a, double b) {
    if (!(a > 0) || !(b > 0)) return true;
    return std::fabs(std::max(a, b) / std::min(a, b) - 1) <= 0.02;
}

std::optional<std::pair<double, int64_t>> mode(const std::vector<double>& rates) {
    std::vector<std::pair<double, int64_t>> buckets;
    // A rate that is not above zero is the same rate as any other: it votes with the first
    // bucket, but never opens one, so the winner is always a usable rate.
    int64_t wildcards = 0;
    for (double rate : rates) {
        if (!(rate > 0)) {
            if (buckets.empty())
                ++wildcards;
            else
                ++buckets.front().second;
            continue;
        }
        auto it = std::find_if(buckets.begin(), buckets.end(),
                               [&](const auto& bucket) { return sameRate(bucket.first, rate); });
        if (it != buckets.end())
            ++it->second;
        else
            buckets.emplace_back(rate, 1);
    }
    if (buckets.empty()) return std::nullopt;
    buckets.front().second += wildcards;
    auto best = buckets.begin();
    for (auto it = buckets.begin() + 1; it != buckets.end(); ++it) {
        if (it->second > best->second || (it->second == best->second && it->first < best->first))
            best = it;
    }
    return *best;
}

Resolution resolve(const std::vector<SyncGroup>& groups, double userSetting) {
    std::vector<const SyncGroup*> counted;
    for (const SyncGroup& group : groups)
        if (!group.isExcludedFromExport && group.matchStatus.isOK()) counted.push_back(&group);

    Resolution resolution;
    const auto detected = [&](double fps, int64_t votes) {
        resolution.fps = fps;
        resolution.source = "detected (" + std::to_string(votes) + " of " +
                            std::to_string(counted.size()) + " clips)";
    };
    std::vector<double> projectRates, fileRates;
    for (const SyncGroup* group : counted) {
        if (group->video.projectFrameRate) projectRates.push_back(*group->video.projectFrameRate);
        if (group->video.frameRate) fileRates.push_back(*group->video.frameRate);
    }
    if (userSetting > 0) {
        resolution.fps = userSetting;
        resolution.source = "user setting";
    } else if (auto vote = mode(projectRates)) {
        detected(vote->first, vote->second);
    } else if (auto fileVote = mode(fileRates)) {
        detected(fileVote->first, fileVote->second);
    } else {
        resolution.fps = 24.0;
        resolution.source = "fallback 24";
    }
    for (const SyncGroup* group : counted) {
        const auto rate = group->video.projectFrameRate;
        if (rate && *rate > 0 && resolution.fps > 0 && !sameRate(*rate, resolution.fps))
            resolution.disagreeingClips.push_back(group->clipName);
    }
    return resolution;
}

}  // namespace korvel::ProjectFrameRateResolver
