#pragma once
// The project frame rate of an export: the user's fixed rate, else the rate most clips share
// (within 2 %), else 24.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/models/sync_group.h"

namespace korvel::ProjectFrameRateResolver {

struct Resolution {
    double fps = 24;
    // "user setting", "detected (N of M clips)" or "fallback 24".
    std::string source;
    // Clip names of counted clips whose project rate is not the same rate as `fps`.
    std::vector<std::string> disagreeingClips;

    friend bool operator==(const Resolution&, const Resolution&) = default;
};

// Two rates are the same rate when either is not above zero or they differ by at most 2 %.
bool sameRate(double a, double b);
Resolution resolve(const std::vector<SyncGroup>& groups, double userSetting);
// A vote with tolerance: buckets keep the first value that opened them; the largest count
// wins, ties go to the smaller representative. None for an empty list.
std::optional<std::pair<double, int64_t>> mode(const std::vector<double>& rates);

}  // namespace korvel::ProjectFrameRateResolver
