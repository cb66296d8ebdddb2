#pragma once
// The adjustment set of "mc-clip": volume, then panner.
#include <optional>
#include <utility>

#include "zephrane/model/adjust/audio/adjust_panner.h"
#include "zephrane/model/adjust/audio/adjust_volume.h"
#include "zephrane/xml/child.h"
#include "zephrane/xml/embedded.h"

namespace zephrane {

struct AdjustAudio : PropertyGroup {
    Child<std::optional<AdjustVolume>> volume{this, "volume"};
    Child<std::optional<AdjustPanner>> panner{this, "panner"};

    AdjustAudio();
    AdjustAudio(std::optional<AdjustVolume> volume, std::optional<AdjustPanner> panner) {
        this->volume = std::move(volume);
        this->panner = std::move(panner);
    }

    friend bool operator==(const AdjustAudio& a, const AdjustAudio& b) {
        return a.propertiesEqual(b);
    }
};

}  // namespace zephrane
