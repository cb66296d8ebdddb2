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

// Two files of one recording must not name two recorders, tapes, scenes or takes, nor two
// file sets unless both name the same take.
bool sameRecording(const SplitRecordingDetector::Candidate& a,
                   const SplitRecordingDetector::Candidate& b) {
    if (conflict(a.bextOriginator, b.bextOriginator) || conflict(a.tape, b.tape) ||
        conflict(a.scene, b.scene) || conflict(a.take, b.take))
        return false;
    const bool sameTake =
        !normalizedName(a.take).empty() && normalizedName(a.take) == normalizedName(b.take);
    return sameTake || !conflict(a.familyUID, b.familyUID);
}

}  // namespace

bool SplitRecordingDetector::isContinuousChain(std::span<const Candidate> candidates) {
    if (candidates.size() < 2) return false;
    std::vector<const Candidate*> ordered;
    for (const auto& candidate : candidates) ordered.push_back(&candidate);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Candidate* a, const Candidate* b) {
        return a->range.startSeconds < b->range.startSeconds;
    });
    // The parts in start order, each the files that start together.
    std::vector<std::vector<const Candidate*>> parts;
    for (const Candidate* candidate : ordered) {
        if (parts.empty() || !(std::abs(candidate->range.startSeconds -
                                        parts.back().front()->range.startSeconds) <=
                               sideBySideToleranceSeconds))
            parts.emplace_back();
        parts.back().push_back(candidate);
    }
    if (parts.size() < 2) return false;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        for (std::size_t i = 0; i < parts[p].size(); ++i)
            for (std::size_t k = i + 1; k < parts[p].size(); ++k)
                if (!sameRecording(*parts[p][i], *parts[p][k])) return false;
        if (p == 0) continue;
        const double start = parts[p].front()->range.startSeconds;
        for (const Candidate* previous : parts[p - 1]) {
            if (!(std::abs(start - previous->range.endSeconds) <= contiguityToleranceSeconds))
                return false;
            for (const Candidate* next : parts[p])
                if (!sameRecording(*previous, *next)) return false;
        }
    }
    return true;
}

}  // namespace korvel
