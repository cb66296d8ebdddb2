#include "core/services/calibration/smart_audio_predictor.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/platform/user_defaults.h"
#include "core/services/calibration/smart_audio_calibration.h"

namespace korvel {

const SmartAudioPreset SmartAudioPreset::cinematic{40, 15, 10, "Cinematic"};
const SmartAudioPreset SmartAudioPreset::drama{40, 25, 25, "Drama"};
const SmartAudioPreset SmartAudioPreset::documentary{50, 35, 50, "Documentary"};

const std::vector<SmartAudioPreset>& SmartAudioPreset::all() {
    static const std::vector<SmartAudioPreset> presets = {cinematic, drama, documentary};
    return presets;
}

SmartAudioPreset SmartAudioPreset::fromStoredName(const std::optional<std::string>& name) {
    if (name == "Cinematic") return cinematic;
    if (name == "Documentary") return documentary;
    return drama;
}

SmartAudioPreset SmartAudioPreset::fromUserDefaults(const UserDefaults& defaults) {
    const auto value = defaults.object("smartAudio.preset");
    return fromStoredName(value && value->is_string() ? std::optional(value->get<std::string>())
                                                      : std::nullopt);
}

double SmartAudioPreset::targetLUFSFromUserDefaults(const UserDefaults& defaults) {
    const auto value = defaults.object("smartAudio.targetLUFS");
    return value && value->is_number() ? value->get<double>() : -27.0;
}

nlohmann::json SmartAudioPreset::toJson() const {
    return {{"voiceIsolation", voiceIsolation},
            {"loudness", loudness},
            {"uniformity", uniformity},
            {"label", label}};
}

SmartAudioPreset SmartAudioPreset::fromJson(const nlohmann::json& value) {
    for (const char* key : {"voiceIsolation", "loudness", "uniformity", "label"}) {
        if (!value.is_object() || !value.contains(key)) {
            throw std::runtime_error(std::string("preset: missing key \"") + key + "\"");
        }
    }
    return {value.at("voiceIsolation").get<int64_t>(), value.at("loudness").get<int64_t>(),
            value.at("uniformity").get<int64_t>(), value.at("label").get<std::string>()};
}

SmartAudioPredictor SmartAudioPredictor::loadingFromDisk() {
    return SmartAudioPredictor(SmartAudioCalibration().loadSaved());
}

double SmartAudioPredictor::lookupLUFSDelta(const SmartAudioPreset& preset) const {
    const CalibrationPerm wanted{preset.voiceIsolation, preset.loudness, preset.uniformity};
    if (calibration_ && !calibration_->measurements.empty()) {
        const auto& measurements = calibration_->measurements;
        for (const auto& m : measurements) {
            if (m.perm == wanted) return m.lufsDeltaDB;
        }
        auto distance = [&](const CalibrationPerm& p) {
            const auto d = [](int64_t a, int64_t b) {
                const double difference = static_cast<double>(a - b);
                return difference * difference;
            };
            return d(p.voiceIsoAmount, wanted.voiceIsoAmount) +
                   d(p.loudnessAmount, wanted.loudnessAmount) + d(p.uniformity, wanted.uniformity);
        };
        const CalibrationMeasurement* nearest = &measurements.front();
        for (const auto& m : measurements) {
            if (distance(m.perm) < distance(nearest->perm)) nearest = &m;
        }
        return nearest->lufsDeltaDB;
    }
    const double voiceIsolationTerm = preset.voiceIsolation > 0 ? -6.0 : 0.0;
    const double loudnessTerm =
        preset.loudness != 0 && preset.uniformity != 0
            ? std::min(0.1 * static_cast<double>(preset.loudness) +
                           0.05 * static_cast<double>(preset.uniformity),
                       15.0)
            : 0.0;
    return voiceIsolationTerm + loudnessTerm;
}

SmartAudioPrediction SmartAudioPredictor::predict(double clipLUFS, const SmartAudioPreset& preset,
                                                  double targetLUFS) const {
    SmartAudioPrediction prediction;
    prediction.clipLUFS = clipLUFS;
    prediction.preset = preset;
    prediction.targetLUFS = targetLUFS;
    prediction.postProcessingLUFS = clipLUFS + lookupLUFSDelta(preset);
    prediction.masterGainDB = targetLUFS - prediction.postProcessingLUFS;
    prediction.predictedLUFS = prediction.postProcessingLUFS + prediction.masterGainDB;
    prediction.clippingRisk = prediction.masterGainDB > 12.0;
    return prediction;
}

}  // namespace korvel
