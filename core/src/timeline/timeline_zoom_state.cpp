#include "core/timeline/timeline_zoom_state.h"

#include <algorithm>
#include <cmath>

namespace korvel {

double TimelineZoomState::fitPixelsPerSecond() const {
    const double total = paddedSpanSeconds();
    if (!(total > 0) || !(viewportWidth > 0)) return 60;
    return viewportWidth / total;
}

double TimelineZoomState::viewportX(double clipSeconds) const {
    return (preRollSeconds + clipSeconds) * pixelsPerSecond() - scrollOffset;
}

double TimelineZoomState::clipSeconds(double x) const {
    const double pps = pixelsPerSecond();
    return pps > 0 ? (x + scrollOffset) / pps - preRollSeconds : 0;
}

void TimelineZoomState::applyZoom(double scaleDelta) {
    const double newScale = std::max(std::min(zoomScale * scaleDelta, maximumZoom), minimumZoom);
    if (newScale == zoomScale) return;
    const double fit = fitPixelsPerSecond();
    const double oldPps = fit * zoomScale;
    double anchor = viewportWidth * 0.5;
    if (cursorViewportX) {
        anchor = *cursorViewportX;
    } else if (oldPps > 0) {
        anchor = (preRollSeconds + playheadSeconds) * oldPps - scrollOffset;
    }
    const double anchorTime = (anchor + scrollOffset) / oldPps;
    zoomScale = newScale;
    const double wanted = anchorTime * fit * newScale - anchor;
    const double maxOffset = std::max(paddedSpanSeconds() * fit * newScale - viewportWidth, 0.0);
    scrollOffset = std::max(std::min(wanted, maxOffset), 0.0);
}

void TimelineZoomState::zoomFit() {
    zoomScale = clipDuration > 0 ? std::max(std::min(paddedSpanSeconds() / clipDuration,
                                                     maximumZoom),
                                            minimumZoom)
                                 : 1.0;
    scrollOffset = 0;
}

std::optional<std::string> TimelineZoomState::zoomBadgeText(double zoomScale) {
    if (!(zoomScale > 1.001) || !std::isfinite(zoomScale)) return std::nullopt;
    return std::to_string(static_cast<long long>(std::trunc(zoomScale * 100))) + "%";
}

namespace MiniTimelineLayout {

double audioBodyHeight(int channelCount, bool expanded) {
    const int c = std::max(channelCount, 1);
    return expanded ? c * channelRowHeight + (c - 1) * channelRowGap : collapsedAudioHeight;
}

double height(int channelCount, bool expanded, bool routingStripShown, int alternateLanes) {
    const double fixedRows = rulerHeight + rowGap + videoLaneHeight + rowGap +
                             audioHeaderHeight + bestChannelRowHeight;
    const double strip = routingStripShown ? routingStripRowHeight + rowGap : 0;
    const int n = alternateLanes;
    const double lanes = n >= 1 ? n * altLaneHeight + rowGap + (n - 1) * altLaneGap : 0;
    return audioBodyHeight(channelCount, expanded) + fixedRows + strip + lanes + bottomPadding;
}

}  // namespace MiniTimelineLayout
}  // namespace korvel
