#pragma once
// The session controller's Smart Audio results and preview renders, per group identifier.
// None of it is saved.
#include <cstdint>
#include <filesystem>
#include <map>

#include "core/controllers/observable.h"
#include "core/platform/uuid.h"
#include "core/services/smart_audio/smart_audio_model.h"

namespace korvel {

class SmartAudioState : public ObservableObject {
  public:
    template <typename Value>
    using PerGroup = std::map<Uuid, Value>;

    Published<PerGroup<SmartAudioResult>> results{*this, "results"};
    Published<PerGroup<std::filesystem::path>> viProcessedURLs{*this, "viProcessedURLs"};
    Published<PerGroup<std::filesystem::path>> mixdownURLs{*this, "mixdownURLs"};
    // The soloed track, counted from 1.
    Published<PerGroup<int64_t>> soloMonitorTracks{*this, "soloMonitorTracks"};
    Published<PerGroup<std::filesystem::path>> soloMonitorURLs{*this, "soloMonitorURLs"};
    Published<bool> isAnalyzing{*this, "isAnalyzing", false};
};

}  // namespace korvel
