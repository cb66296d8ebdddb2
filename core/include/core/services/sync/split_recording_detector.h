#pragma once

#include <optional>
#include <span>
#include <string>

#include "core/services/sync/sync_engine.h"

namespace korvel {

// Decides whether recordings matched to one clip are consecutive fragments of one take (a
// recorder that split a long take into several files).
class SplitRecordingDetector {
  public:
    SplitRecordingDetector() = delete;

    // Largest distance in seconds between the end of one fragment and the start of the next.
    static constexpr double contiguityToleranceSeconds = 0.5;

    struct Candidate {
        SyncEngine::TCRange range;
        std::optional<std::string> bextOriginator;
        std::optional<std::string> tape;
    };

    // True when there are at least two candidates that, in start order, follow each other within
    // the tolerance and never name two different recorders or tapes (letter case and surrounding
    // white space ignored; a missing or blank name on either side does not count).
    static bool isContinuousChain(std::span<const Candidate> candidates);
};

}  // namespace korvel
