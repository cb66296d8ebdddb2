#pragma once

#include <cstddef>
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

    // The timecode clock an asset's start counts on: the rate and numbering of its start label
    // (a recorder's time reference counts at its timecode rate too), else its project rate, its
    // frame rate or 24.
    static TimecodeRate clockRate(const MediaAsset& asset);
    // The length of a day on that clock, in real seconds: the clock wraps to midnight after 24
    // hours of its frames (86,400 at whole rates, 86,486.4 at 23.976 and 29.97 non-drop,
    // 86,399.9136 at 29.97 drop-frame). Whatever is moved across midnight to meet something on
    // the day before or after it moves by days of its own clock.
    static double timecodeDaySeconds(const MediaAsset& asset);
    // A span moved by whole days (of the clock it counts on) to start as near as possible to
    // `near`: where something rolled on the other side of midnight lies on a clock that runs
    // on past 24:00.
    static TCRange onDayNearest(const TCRange& range, double near, double day);
    // Whether an asset of shoot day `after` can have rolled past the midnight that followed one
    // of day `before`: its day is later, by no more than the day window, or either is unknown.
    static bool isNextDay(std::optional<Date> before, std::optional<Date> after);

    // min(end₁, end₂) − max(start₁, start₂) when greater than 0; spans that only touch do not
    // overlap.
    static std::optional<double> overlapDuration(const TCRange& a, const TCRange& b);

    // A recording whose timecode span meets a clip's on the same timecode day, but which the day
    // window kept from the clip: both are dated, and their shoot days lie further apart than the
    // window allows. A camera (or recorder) whose clock was set to another date is unmatched
    // this way, though its timecode lies inside the recording.
    struct RecordingOnAnotherDay {
        std::size_t recording;  // index into the recordings given
        Date clipDay;
        Date recordingDay;
    };
    // For each of `clips`, the recording of `recordings` that the day window left out and that
    // overlaps the clip most (the first given among equal overlaps); none for a clip without a
    // span or a shoot day, or where no recording was left out so. Room tone is never a
    // candidate, so never named. The recordings are indexed once for all the clips.
    static std::vector<std::optional<RecordingOnAnotherDay>> recordingsOnAnotherDay(
        const std::vector<const MediaAsset*>& clips, const std::vector<const MediaAsset*>& recordings);
};

}  // namespace korvel
