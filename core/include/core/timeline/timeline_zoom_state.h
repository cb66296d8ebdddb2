#pragma once
// The zoom and scroll state of the detail view's mini timeline and the geometry derived from
// it. With pps = fitPixelsPerSecond() × zoomScale, clip time t lies at content x
// (preRollSeconds + t) × pps and at viewport x that minus scrollOffset. Plain value: the view
// that owns it repaints after each change.
#include <optional>
#include <string>

namespace korvel {

class TimelineZoomState {
  public:
    static constexpr double minimumZoom = 1.0;
    static constexpr double maximumZoom = 64.0;
    // Zoom factors of one keyboard or scroll-wheel step.
    static constexpr double zoomInStep = 1.25;
    static constexpr double zoomOutStep = 0.8;

    double zoomScale = 1.0;
    double scrollOffset = 0;
    double viewportWidth = 800;
    double clipDuration = 0;
    // The pointer's viewport x while it hovers over the timeline.
    std::optional<double> cursorViewportX;
    double playheadSeconds = 0;
    double preRollSeconds = 5;
    double postRollSeconds = 5;

    // Points per second at which the whole padded span fits the viewport at zoom 1; 60 while
    // the span or the viewport has no width.
    double fitPixelsPerSecond() const;
    double pixelsPerSecond() const { return fitPixelsPerSecond() * zoomScale; }
    double paddedSpanSeconds() const { return preRollSeconds + clipDuration + postRollSeconds; }
    double contentWidth() const { return paddedSpanSeconds() * pixelsPerSecond(); }
    // Viewport x of a clip time, and the clip time under a viewport x.
    double viewportX(double clipSeconds) const;
    double clipSeconds(double viewportX) const;

    // Multiplies the zoom (kept within 1…64), keeping the instant under the pointer, else the
    // playhead, else the viewport's centre, at its viewport x as far as the scroll limits allow.
    void applyZoom(double scaleDelta);
    // Zooms so that the clip alone fills the viewport, and scrolls to the start.
    void zoomFit();

    // The badge text: the whole percentage truncated ("125%"), none at zoom 1.001 or below.
    static std::optional<std::string> zoomBadgeText(double zoomScale);
};

// Heights of the mini timeline's rows, in points.
namespace MiniTimelineLayout {
inline constexpr double rulerHeight = 22;
inline constexpr double videoLaneHeight = 60;
inline constexpr double rowGap = 3;
inline constexpr double audioHeaderHeight = 14;
inline constexpr double bestChannelRowHeight = 14;
inline constexpr double collapsedAudioHeight = 70;
inline constexpr double channelRowHeight = 60;
inline constexpr double channelRowGap = 5;
inline constexpr double routingStripRowHeight = 16;
inline constexpr double altLaneHeight = 26;
inline constexpr double altLaneGap = 4;
inline constexpr double bottomPadding = 6;

// The audio block's body: one 60 pt row per channel 5 pt apart when expanded, else 70 pt.
double audioBodyHeight(int channelCount, bool expanded);
// The whole mini timeline: `channelCount` of the first recording (below 1 counts as 1), the
// routing strip row when shown, and the alternate lanes.
double height(int channelCount, bool expanded, bool routingStripShown, int alternateLanes);
}  // namespace MiniTimelineLayout

}  // namespace korvel
