#pragma once
// Whether a clip's audio is heard at a playback rate, and how the player stretches it: the
// pitch stays at normal speed and in fast shuttle up to 2×, follows the speed in slow motion,
// and the audio is muted at standstill and beyond 2×. The engine hands the plan to its player,
// whose mixer renders by it.
#include <optional>
#include <string_view>

namespace korvel::playback {

enum class PitchAlgorithm { spectral, timeDomain, varispeed };

std::string_view rawValue(PitchAlgorithm algorithm);
// None for any text that is not exactly one of the raw values.
std::optional<PitchAlgorithm> pitchAlgorithmFromRaw(std::string_view raw);

struct AudioRenderPlan {
    bool isAudible = false;
    PitchAlgorithm algorithm = PitchAlgorithm::timeDomain;
    bool isPitchCorrected = false;

    static constexpr AudioRenderPlan silent() { return {}; }
    friend bool operator==(const AudioRenderPlan&, const AudioRenderPlan&) = default;
};

// The fastest shuttle rate at which audio is heard.
inline constexpr double maxAudibleShuttleRate = 2.0;

// For a player rate (negative in reverse): ±1× time-domain, up to ±2× spectral (both
// pitch-corrected), standstill, faster rates and non-numbers silent.
AudioRenderPlan planForShuttleRate(double rate);
// Slow motion keeps the audio audible at lowered pitch (varispeed); rate 0 is silent.
AudioRenderPlan planForSlowMotionRate(double rate);

}  // namespace korvel::playback
