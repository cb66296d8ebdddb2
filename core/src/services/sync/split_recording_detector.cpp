#include "core/services/sync/split_recording_detector.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace korvel {
namespace {

std::string normalizedName(const std::optional<std::string>& name) {
    if (!name) return {};
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(name->begin(), name->end(), isSpace);
    auto end = std::find_if_not(name->rbegin(), std::make_reverse_iterator(begin), isSpace).base();
    std::string result(begin, end);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Two names conflict only when both are given and differ.
bool conflict(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    const std::string x = normalizedName(a);
    const std::string y = normalizedName(b);
    return !x.empty() && !y.empty() && x != y;
}

}  // namespace

bool SplitRecordingDetector::isContinuousChain(std::span<const Candidate> candidates) {
    if (candidates.size() < 2) return false;
    std::vector<const Candidate*> ordered;
    for (const auto& candidate : candidates) ordered.push_back(&candidate);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Candidate* a, const Candidate* b) {
        return a->range.startSeconds < b->range.startSeconds;
    });
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        const Candidate& previous = *ordered[i - 1];
        const Candidate& next = *ordered[i];
        if (!(std::abs(next.range.startSeconds - previous.range.endSeconds) <=
              contiguityToleranceSeconds)) {
            return false;
        }
        if (conflict(previous.bextOriginator, next.bextOriginator)) return false;
        if (conflict(previous.tape, next.tape)) return false;
        if (conflict(previous.scene, next.scene)) return false;
        if (conflict(previous.take, next.take)) return false;
        const bool sameTake = !normalizedName(previous.take).empty() &&
                              normalizedName(previous.take) == normalizedName(next.take);
        if (!sameTake && conflict(previous.familyUID, next.familyUID)) return false;
    }
    return true;
}

}  // namespace korvel
