#pragma once

// Decides each recorder track's role (boom, lav, mix or unknown): first from the track names
// the recorder wrote into the iXML chunk, and where a track has no usable name from its level
// and spectral width. Also pulls a speaker's name out of a track name ("Lav - Bob" → "bob") and
// marks tracks whose name says they are already mixed. Names win over conventions: every track
// named as a mix ("Mix L", "Mix R") is a mix, and the recorder convention that channels 1 and 2
// carry the mix applies only when no track is named as one; of two tracks that only the
// convention calls the mix, the second is demoted to lav.

#include <cstdint>
#include <vector>

#include "core/models/ixml_data.h"
#include "core/services/smart_audio/smart_audio_block_model.h"

namespace korvel {

// Per-track input of the classifier, as the analysis measures it.
struct ChannelStats {
    int64_t trackIndex = 0;
    float averageRMS = 0;     // mean window RMS, linear
    float peakRMS = 0;        // largest window peak
    float spectralWidth = 0;  // mean zero-crossing rate (sign changes per sample)
    float dynamicRangeDB = 0;
    float speechRatio = 0;

    friend bool operator==(const ChannelStats&, const ChannelStats&) = default;
};

namespace ChannelClassifier {

// One classification per track 1 … channelCount, in track order (empty below 1). Only
// `averageRMS` and `spectralWidth` of the statistics take part.
std::vector<ChannelClassification> classify(int64_t channelCount,
                                            const std::vector<IXMLTrack>& ixmlTracks,
                                            const std::vector<ChannelStats>& perChannelStats);

}  // namespace ChannelClassifier

}  // namespace korvel
