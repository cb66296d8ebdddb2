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
        // The recorder's scene and take, and the identifier its iXML gives the set of files
        // that belong to one recording.
        std::optional<std::string> scene;
        std::optional<std::string> take;
        std::optional<std::string> familyUID;
    };

    // True when there are at least two candidates that, in start order, follow each other within
    // the tolerance and never name two different recorders, tapes, scenes or takes (letter case
    // and surrounding white space ignored; a missing or blank name on either side does not
    // count). A recorder that rolls the next take at once writes it as a file set of its own:
    // neighbours of two different file sets are two recordings, unless both name the same take
    // (a recorder that continues one take in a new file).
    static bool isContinuousChain(std::span<const Candidate> candidates);
};

}  // namespace korvel
