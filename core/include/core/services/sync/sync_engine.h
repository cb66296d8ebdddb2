#pragma once

#include <optional>
#include <vector>

#include "core/models/media_asset.h"
#include "core/models/sync_group.h"

namespace korvel {

// Pairs every camera clip with the production-sound recordings whose timecode spans overlap
// its own, ranks them and decides each clip's status. Works on probed metadata only: reads no
// files, keeps no state, throws nothing.
class SyncEngine {
  public:
    // An asset's span on the timecode clock, in seconds since timecode midnight.
    struct TCRange {
        double startSeconds = 0;
        double endSeconds = 0;
        double durationSeconds() const { return endSeconds - startSeconds; }
    };

    // Largest distance in seconds between a clip's and a recording's shoot day (one day and a
    // minute, so that neighbouring days match across a 23-hour daylight-saving day).
    static constexpr double dayWindowSeconds = 86'460;
    // Sample rate assumed for a Broadcast Wave time reference without a sample rate.
    static constexpr double defaultSampleRate = 48'000;
    // Frame rate for start timecode text of an asset without any rate.
    static constexpr double defaultFrameRate = 24;
    // A recording is weak when its overlap is less than this share of the best overlap.
    static constexpr double weakMatchRatio = 0.5;

    SyncEngine() = default;

    // One group per camera clip, sorted by the clip's file name as a file browser lists them
    // (clips with equal names keep their input order). Each group holds its matches best
    // (longest overlap) first. A recording may match any number of clips.
    std::vector<SyncGroup> match(const std::vector<MediaAsset>& videos,
                                 const std::vector<MediaAsset>& audios) const;

    // The asset's span, or none without a positive duration or a start. The start is the
    // Broadcast Wave time reference when it is not 0, else the exact start measured from
    // linear timecode, else the start timecode label read at the rate and numbering it was
    // written at; a label without a rate is read at `fallbackFrameRate`, else the asset's
    // project rate, its frame rate, or 24. Offspeed camera clips last their real (shorter)
    // time. A span that crosses midnight continues past 24:00; `match` compares clips in the
    // early hours with it one timecode day later.
    static std::optional<TCRange> tcRange(const MediaAsset& asset,
                                          std::optional<double> fallbackFrameRate = std::nullopt);

    // The length of a timecode day on the asset's clock, in real seconds: 86,400 at whole
    // rates and drop-frame rates close to it, 86,486.4 at 23.976 and 29.97 non-drop.
    static double timecodeDaySeconds(const MediaAsset& asset);

    // min(end₁, end₂) − max(start₁, start₂) when greater than 0; spans that only touch do not
    // overlap.
    static std::optional<double> overlapDuration(const TCRange& a, const TCRange& b);
};

}  // namespace korvel
