#pragma once
// A staged take routed as the application routes it (the take's iXML track names given, the
// default block settings), and its blocks written out for a failure message.

#include <cstdint>
#include <sstream>
#include <string>

#include "core/services/smart_audio/smart_audio_router.h"
#include "support/speakers_on_microphones.h"

namespace korvel::testing {

inline SmartAudioResult routeTake(const StagedTake& take) {
    SmartAudioRouter::Request request;
    request.audioURL = take.file;
    request.channelCount = static_cast<int64_t>(take.names.size());
    for (size_t i = 0; i < take.names.size(); ++i)
        request.ixmlTracks.push_back({static_cast<int64_t>(i) + 1, take.names[i]});
    request.blockSettings = SmartAudioBlockSettings{};
    return SmartAudioRouter(std::nullopt).analyze(request);
}

inline std::string describe(const SmartAudioResult& result) {
    std::ostringstream out;
    for (const auto& block : result.blocks) {
        out << "\n  " << block.startSeconds << "-" << block.endSeconds << " T" << block.activeTrack
            << " " << rawValue(block.kind) << " (" << block.reason << ")";
    }
    out << "\n  active:";
    for (int64_t t : result.activeTracks) out << " T" << t;
    return out.str();
}

}  // namespace korvel::testing
