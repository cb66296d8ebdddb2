#include "core/playback/audio_render_plan.h"

#include <cmath>

namespace korvel::playback {

namespace {
// Rates within this distance of a rung count as that rung.
constexpr double rateTolerance = 0.001;
}  // namespace

std::string_view rawValue(PitchAlgorithm algorithm) {
    switch (algorithm) {
        case PitchAlgorithm::spectral: return "spectral";
        case PitchAlgorithm::timeDomain: return "timeDomain";
        case PitchAlgorithm::varispeed: return "varispeed";
    }
    return "timeDomain";
}

std::optional<PitchAlgorithm> pitchAlgorithmFromRaw(std::string_view raw) {
    for (auto algorithm :
         {PitchAlgorithm::spectral, PitchAlgorithm::timeDomain, PitchAlgorithm::varispeed}) {
        if (raw == rawValue(algorithm)) return algorithm;
    }
    return std::nullopt;
}

AudioRenderPlan planForShuttleRate(double rate) {
    const double speed = std::fabs(rate);
    if (!(speed > rateTolerance)) return AudioRenderPlan::silent();
    if (std::fabs(speed - 1.0) <= rateTolerance) return {true, PitchAlgorithm::timeDomain, true};
    if (speed <= maxAudibleShuttleRate + rateTolerance) {
        return {true, PitchAlgorithm::spectral, true};
    }
    return AudioRenderPlan::silent();
}

AudioRenderPlan planForSlowMotionRate(double rate) {
    if (!(std::fabs(rate) > rateTolerance)) return AudioRenderPlan::silent();
    return {true, PitchAlgorithm::varispeed, false};
}

}  // namespace korvel::playback
