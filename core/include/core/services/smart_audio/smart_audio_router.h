#pragma once

// The Smart Audio analysis: turns the multichannel production recording of one sync group (one
// file, or every file of the take side by side and one after the other) into a
// `SmartAudioResult`. The whole recording is streamed once in windows of 0.25 s; every track
// is measured in every window (RMS, peak, speech flag, zero-crossing rate, clipping). A window
// holds speech only where the signal shows it: loud enough (within 40 dB of the take's loudest
// speech, so that the same take recorded hotter or quieter flags the same windows), its level
// moving at syllable rate and its energy in the speech band, so hum, hiss and a timecode track
// never count as speech. The routing needs one entry per track and window; a long take's
// entries wait in a file of the caches folder while they are not read, so memory does not grow
// with the take (where no file can be written they stay in memory, with the same result).
// From these come the per-track voice-isolation / loudness / hum / volume
// suggestions, the clip's best track and a best track over time, the stem levels when stems
// are given, the channel classification and the block routing.
//
// `analyze` never fails: an unreadable file or a channel count below 1 gives an empty result.
// Analyses are independent and may run on several threads; `analyzeAll` runs many on a worker
// pool.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "core/models/ixml_data.h"
#include "core/services/smart_audio/audio_stem_separator.h"
#include "core/services/smart_audio/smart_audio_block_model.h"
#include "core/services/smart_audio/smart_audio_block_router.h"
#include "core/services/smart_audio/smart_audio_model.h"
#include "core/services/smart_audio/take_audio_reader.h"

namespace korvel {

class SmartAudioRouter {
  public:
    static constexpr double windowSeconds = 0.25;

    struct Request {
        std::filesystem::path audioURL;
        // The files of a take of several recordings, read as one recording of `channelCount`
        // tracks (TakeAudioReader); empty: `audioURL` alone, its channels in order.
        std::vector<TakeAudioReader::Source> takeFiles;
        // Tracks to analyse (the asset's channel count, 2 when it has none).
        int64_t channelCount = 2;
        SmartAudioMode mode = SmartAudioMode::standard;
        // None: the mode's preset. Passed in the custom mode only.
        std::optional<SmartAudioConfig> config;
        std::vector<IXMLTrack> ixmlTracks;
        // None: neither classification nor block routing runs.
        std::optional<SmartAudioBlockSettings> blockSettings;
        std::optional<SeparatedStems> stems;
        // Empty: every track takes part in the routing.
        std::set<int64_t> candidateTracks;
    };

    // The routing diagnostics report goes to the standard location.
    SmartAudioRouter();
    // The report goes to `reportFile`; none writes no report.
    explicit SmartAudioRouter(std::optional<std::filesystem::path> reportFile);

    // Where a long take's measures wait while they are not read; an empty folder means the
    // caches folder (the default), none keeps them in memory. The result is the same.
    void setMeasuresSpill(std::optional<SmartAudioBlockRouter::MeasuresSpill> spill) {
        spill_ = std::move(spill);
    }

    SmartAudioResult analyze(const Request& request) const;
    // One result per request, in request order, at most `maxThreads` analyses at a time.
    std::vector<SmartAudioResult> analyzeAll(const std::vector<Request>& requests,
                                             int maxThreads) const;

    // Per-window RMS and peak of the dialogue stem, RMS of the music stem, and the music
    // probability (music mean level over `sourceAvgRMS`, 0 … 1). Unreadable stems give empty
    // lists.
    static StemMetrics computeStemMetrics(const SeparatedStems& stems, double windowSeconds,
                                          float sourceAvgRMS);

  private:
    std::optional<std::filesystem::path> reportFile_;
    bool standardReport_ = false;
    std::optional<SmartAudioBlockRouter::MeasuresSpill> spill_ =
        SmartAudioBlockRouter::MeasuresSpill{};
};

}  // namespace korvel
