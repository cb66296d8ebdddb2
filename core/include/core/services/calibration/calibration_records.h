#pragma once

// The records of a Smart Audio calibration: one effect permutation with its file-name tag,
// the level change measured on one bounced clip, and one calibration run as stored in
// "calibration.json" (compact JSON, keys in the order listed by the records, the date as
// seconds since 2001-01-01 UTC).

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/json_file.h"

namespace korvel {

// Voice isolation, loudness and uniformity amounts in percent.
struct CalibrationPerm {
    int64_t voiceIsoAmount = 0;
    int64_t loudnessAmount = 0;
    int64_t uniformity = 0;

    // "VI50_L25_U10".
    std::string filenameTag() const;
    // Reads a tag anywhere in a name split at "_": components "VI<n>", "L<n>", "U<n>" in any
    // order, later ones overriding earlier ones; none unless all three are present.
    static std::optional<CalibrationPerm> parse(std::string_view name);

    friend bool operator==(const CalibrationPerm&, const CalibrationPerm&) = default;
    friend auto operator<=>(const CalibrationPerm&, const CalibrationPerm&) = default;
};

struct CalibrationMeasurement {
    CalibrationPerm perm;
    double peakDeltaDB = 0;  // bounced peak dBFS − source peak dBFS
    double rmsDeltaDB = 0;   // bounced RMS dBFS − source RMS dBFS
    double lufsDeltaDB = 0;  // bounced LUFS − source LUFS; 0 when not measured
    std::string bouncedFilename;

    friend bool operator==(const CalibrationMeasurement&, const CalibrationMeasurement&) = default;
};

struct CalibrationResult {
    Date measuredAt;
    double sourcePeakDBFS = 0;
    double sourceRMSDBFS = 0;
    double sourceLUFS = -23.0;
    std::vector<CalibrationMeasurement> measurements;

    friend bool operator==(const CalibrationResult&, const CalibrationResult&) = default;

    // The stored form, keys in their listed order.
    nlohmann::ordered_json toJson() const;
    // Every listed key is required (extra keys are ignored); throws std::runtime_error naming
    // the missing or mistyped key.
    static CalibrationResult fromJson(const nlohmann::json& value);
};

// Sample peak and RMS in dBFS with the floor of 0.000001 (silence reads −120 dBFS).
double levelDBFS(double linear);

}  // namespace korvel
