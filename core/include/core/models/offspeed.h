#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

// Offspeed (slow-motion) rules: the verdict on a clip, the rate comparisons behind it and the
// clock that a video file's duration runs in.
namespace korvel {

// The clock of a video file's duration: `sensorRate` frames run at the capture rate (the
// duration is real time); `conformedExternally` the clip was conformed to the project rate
// (the file is longer than real time by the slow-motion factor).
enum class SourceRateDomain { sensorRate, conformedExternally };

inline constexpr std::array<SourceRateDomain, 2> allSourceRateDomains{
    SourceRateDomain::sensorRate, SourceRateDomain::conformedExternally};

// "sensorRate" / "conformedExternally".
std::string_view rawValue(SourceRateDomain domain);
std::optional<SourceRateDomain> sourceRateDomainFromRawValue(std::string_view text);

// The domain a file's rates imply: `conformedExternally` when the file rate matches the
// project rate and not the sensor rate; `sensorRate` otherwise and when rates are missing.
SourceRateDomain deriveSourceRateDomain(std::optional<double> fileRate,
                                        std::optional<double> sensor,
                                        std::optional<double> project);

// The offspeed verdict for a clip.
struct OffspeedConfidence {
    enum class Case { confirmed, suspectedUnconfirmed };

    Case kind = Case::confirmed;
    bool isOffspeed = false;  // meaningful for `confirmed` only
    double factor = 1.0;      // sensor rate ÷ project rate

    static OffspeedConfidence confirmed(bool isOffspeed, double factor);
    static OffspeedConfidence suspectedUnconfirmed(double factor);

    // Same case and equal values (isOffspeed compared for `confirmed` only).
    friend bool operator==(const OffspeedConfidence& a, const OffspeedConfidence& b);

    // {"confirmed": {"isOffspeed": true, "factor": 5}} or {"suspectedUnconfirmed": {"factor": 2}}.
    // Encoding throws JsonEncodeError for a factor that is not finite.
    nlohmann::json toJson() const;
    // Exactly one case key must be present ("Invalid number of keys found, expected one.").
    static OffspeedConfidence fromJson(const nlohmann::json& value);
};

namespace OffspeedDetector {

// Relative difference (larger ÷ smaller − 1) above which two rates differ.
inline constexpr double rateMatchTolerance = 0.02;

// False when either rate is absent or not above 0; else |larger/smaller − 1| > 0.02.
bool ratesDifferSignificantly(std::optional<double> a, std::optional<double> b);
// sensor ÷ project when both present and project > 0; otherwise 1.0.
double slowMotionFactor(std::optional<double> sensor, std::optional<double> project);
// `confirmed(true, sensor/project)` when both rates are above 0 and differ significantly;
// none otherwise (vendorConfirmed does not change the result).
std::optional<OffspeedConfidence> classify(std::optional<double> sensorFrameRate,
                                           std::optional<double> projectFrameRate,
                                           bool vendorConfirmed);

}  // namespace OffspeedDetector

}  // namespace korvel
