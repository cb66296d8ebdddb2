#pragma once

// Predicts by how many LU the editing application's voice isolation, loudness and uniformity
// effects change a clip's integrated loudness, from the stored calibration (the exactly
// measured combination, else the nearest one) or, without one, from a fixed rule of thumb;
// and the master gain that brings the clip to a target. Immutable once built.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/services/calibration/calibration_records.h"

namespace korvel {

class UserDefaults;

struct SmartAudioPreset {
    int64_t voiceIsolation = 0;
    int64_t loudness = 0;
    int64_t uniformity = 0;
    std::string label;

    static const SmartAudioPreset cinematic;    // 40, 15, 10
    static const SmartAudioPreset drama;        // 40, 25, 25
    static const SmartAudioPreset documentary;  // 50, 35, 50
    static const std::vector<SmartAudioPreset>& all();

    // `smartAudio.preset`: "Cinematic" and "Documentary" exactly, anything else drama.
    static SmartAudioPreset fromStoredName(const std::optional<std::string>& name);
    static SmartAudioPreset fromUserDefaults(const UserDefaults& defaults);
    // `smartAudio.targetLUFS`, −27 when unset or not a number.
    static double targetLUFSFromUserDefaults(const UserDefaults& defaults);

    friend bool operator==(const SmartAudioPreset&, const SmartAudioPreset&) = default;

    nlohmann::json toJson() const;
    static SmartAudioPreset fromJson(const nlohmann::json& value);
};

struct SmartAudioPrediction {
    double clipLUFS = 0;
    SmartAudioPreset preset;
    double targetLUFS = 0;
    double postProcessingLUFS = 0;
    double masterGainDB = 0;
    double predictedLUFS = 0;
    bool clippingRisk = false;  // master gain above 12 dB
};

class SmartAudioPredictor {
  public:
    explicit SmartAudioPredictor(std::optional<CalibrationResult> calibration)
        : calibration_(std::move(calibration)) {}

    // Over "calibration.json" of the calibration folder as it is now; no calibration when the
    // file is missing or does not decode.
    static SmartAudioPredictor loadingFromDisk();

    double lookupLUFSDelta(const SmartAudioPreset& preset) const;
    SmartAudioPrediction predict(double clipLUFS, const SmartAudioPreset& preset,
                                 double targetLUFS) const;

    const std::optional<CalibrationResult>& calibration() const { return calibration_; }

  private:
    std::optional<CalibrationResult> calibration_;
};

}  // namespace korvel
