#pragma once
// The adjustment set of "audio-channel-source" and "audio-role-source": the enhancements,
// voice isolation (from 1.11), volume and panner.
#include <optional>
#include <utility>

#include "zephrane/model/adjust/audio/adjust_enhancements.h"
#include "zephrane/model/adjust/audio/adjust_eq.h"
#include "zephrane/model/adjust/audio/adjust_panner.h"
#include "zephrane/model/adjust/audio/adjust_voice_isolation.h"
#include "zephrane/model/adjust/audio/adjust_volume.h"
#include "zephrane/xml/child.h"
#include "zephrane/xml/embedded.h"

namespace zephrane {

struct AdjustAudioEnhanced : PropertyGroup {
    Child<std::optional<AdjustLoudness>> loudness{this, "loudness"};
    Child<std::optional<AdjustNoiseReduction>> noiseReduction{this, "noiseReduction"};
    Child<std::optional<AdjustHumReduction>> humReduction{this, "humReduction"};
    Child<std::optional<AdjustAudioEQ>> eq{this, "eq"};
    Child<std::optional<AdjustVoiceIsolation>> voiceIsolation{this, "voiceIsolation",
                                                              from(FCPXMLVersion::v1_11)};
    Child<std::optional<AdjustVolume>> volume{this, "volume"};
    Child<std::optional<AdjustPanner>> panner{this, "panner"};

    AdjustAudioEnhanced();
    AdjustAudioEnhanced(std::optional<AdjustLoudness> loudness,
                        std::optional<AdjustNoiseReduction> noiseReduction,
                        std::optional<AdjustHumReduction> humReduction,
                        std::optional<AdjustAudioEQ> eq,
                        std::optional<AdjustVoiceIsolation> voiceIsolation,
                        std::optional<AdjustVolume> volume, std::optional<AdjustPanner> panner) {
        this->loudness = std::move(loudness);
        this->noiseReduction = std::move(noiseReduction);
        this->humReduction = std::move(humReduction);
        this->eq = std::move(eq);
        this->voiceIsolation = std::move(voiceIsolation);
        this->volume = std::move(volume);
        this->panner = std::move(panner);
    }

    friend bool operator==(const AdjustAudioEnhanced& a, const AdjustAudioEnhanced& b) {
        return a.propertiesEqual(b);
    }
};

}  // namespace zephrane
