#pragma once

#include <optional>
#include <span>
#include <string>

#include "core/services/sync/sync_engine.h"

namespace korvel {

// Decides whether recordings matched to one clip are consecutive fragments of one take (a
// recorder that split a long take into several files). A recorder that writes one mono file per
// track splits every track at the same moment: each fragment is then a part of files side by
// side, all starting together.
class SplitRecordingDetector {
  public:
    SplitRecordingDetector() = delete;

    // Largest distance in seconds between the end of one fragment and the start of the next.
    static constexpr double contiguityToleranceSeconds = 0.5;
    // Largest distance in seconds between the starts of files that lie side by side in one part
    // (the mono files of one fragment start on the same sample, or under the same label).
    static constexpr double sideBySideToleranceSeconds = 0.001;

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

    // True when the candidates make at least two parts that, in start order, follow each other
    // within the tolerance, and no two files of one part or of neighbouring parts name two
    // different recorders, tapes, scenes or takes (letter case and surrounding white space
    // ignored; a missing or blank name on either side does not count). A part is the files that
    // start together; every file of a part must end where the next part starts. A recorder that
    // rolls the next take at once writes it as a file set of its own: files of two different
    // file sets are two recordings, unless both name the same take (a recorder that continues
    // one take in a new file).
    static bool isContinuousChain(std::span<const Candidate> candidates);
};

}  // namespace korvel
