#pragma once
// The arithmetic of correcting a clip's sync by eye and ear: frame nudges, scroll-wheel frame
// steps, turning a drag of the audio lane into an offset change, a camera sibling's offset
// proposed for this clip, the timecode box over the picture and the timeline's room around
// the clip. Plain values and functions, free of any window, so tests call them directly.
//
// The total offset of a clip is the first match's automatic offset plus its manual offset: a
// time a of the recording plays at clip time a + total offset.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/models/sync_group.h"

namespace korvel {

namespace OffsetEditing {

// First match's `syncOffsetSeconds` (0 without one) plus the manual offset.
double totalOffset(const SyncGroup& group);

// The offset change of a nudge of `frames` frames at `frameRate`: (1 / rate) × frames, so a
// run of nudges adds exactly frames / rate and is never snapped to the frame grid.
double nudgeSeconds(int64_t frames, double frameRate);

// An offset in frames: "+0f" below 0.001 s, else the frame count rounded half away from zero
// with "+" when not negative ("+3f", "-2f").
std::string formatOffset(double seconds, double frameRate);

// The frame-step target of a seek to an anchor: anchor + total offset, no later than the clip's
// end and no earlier than min(total offset, 0).
double anchorPictureSeconds(double anchorInAudio, double totalOffset, double clipDuration);

// Why `match`'s recording lies nowhere under its clip, where it does not: it plays from clip
// time (its offset + the manual offset) for its length, and the clip runs from 0 for its own.
// "“T01.wav” does not overlap the clip: it starts 297.0 s after the clip ends." None while it
// overlaps by any amount, or while a length is unknown.
std::optional<std::string> noOverlapText(const SyncGroup& group, const AudioMatch& match);

}  // namespace OffsetEditing

// Turns scroll deltas into whole frame steps. Precise devices (trackpads) report many small
// deltas, so each counts a quarter; a wheel notch counts as it stands. The part of a frame not
// yet stepped carries to the next event with its sign.
class FrameAccumulator {
  public:
    static constexpr double preciseDeltaScale = 0.25;
    // The whole frames to step now, positive forward.
    int64_t frames(double deltaY, bool hasPreciseDeltas);
    double remainder() const { return remainder_; }

  private:
    double remainder_ = 0;
};

// One drag of the audio lane, turned into offset changes. Each event's movement in points is
// converted at that event's scale and summed in seconds, so a zoom change during the drag
// moves the audio by what the pointer moved at the scale it moved at, and a drag out and back
// to the press point sums to nothing.
class AudioDragAccumulator {
  public:
    // The offset change to hand on for an event `dx` points from the press at `pixelsPerSecond`;
    // none when the scale is unusable or nothing changed.
    std::optional<double> update(double dx, double pixelsPerSecond);
    // The drag's offset change so far (the live figure while dragging); none when idle.
    std::optional<double> liveSeconds() const { return live_; }
    bool isDragging() const { return live_.has_value(); }
    void end();

  private:
    double lastDx_ = 0;
    std::optional<double> live_;
};

// A camera sibling whose manual offset this clip could take.
struct SiblingProposal {
    Uuid siblingID;
    double siblingOffset = 0;
    std::string dismissKey;
};

namespace SiblingSuggestion {
// "<UUID>:<offset in whole milliseconds, truncated toward zero>".
std::string dismissKey(const Uuid& sibling, double offset);
// The first sibling (in list order, the clip itself skipped) shifted by hand by at least one
// frame, whose shift differs from the clip's own by at least one frame, and not dismissed at
// that offset. None at a frame rate that is not above 0.
std::optional<SiblingProposal> activeSuggestion(const SyncGroup& group,
                                                const std::vector<SyncGroup>& siblings,
                                                double frameRate,
                                                const std::set<std::string>& dismissed);
}  // namespace SiblingSuggestion

// The timecode box over the picture.
namespace TimecodeOverlay {
// Timecode text to seconds at the rate (0 for text that is no timecode, such as "—").
double parseTC(const std::string& text, double fps);
// Seconds to timecode text ("—" for negative or unusable times), ";" at drop-frame rates.
std::string formatTC(double seconds, double fps);
std::string formatTC(double seconds, const TimecodeRate& rate);

struct Lines {
    std::string video;
    std::string audio;
    std::optional<std::string> nudge;  // shown only for a manual offset above 0.001 s
};
// The lines at clip time `playheadSeconds`, all at the clip's timecode rate (its start
// timecode's own, else that of `frameRate`). The audio line reads the first recording that
// plays at that time, "—" where none does.
Lines lines(const SyncGroup& group, double playheadSeconds, double frameRate);
}  // namespace TimecodeOverlay

// The timeline's room before and after the clip so the whole first recording fits around it:
// at least 5 s each side, 2 s beyond the recording's ends.
struct TimelinePadding {
    double preRollSeconds = 5;
    double postRollSeconds = 5;
    static TimelinePadding forRecording(double recordingDuration, double totalOffset,
                                        double clipDuration);
};

}  // namespace korvel
