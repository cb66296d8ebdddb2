#pragma once
// The mini timeline's pictures for the screenshot script: the clip with the most channels,
// collapsed and expanded, in a plain window of the detail view's width.
#include <QString>

namespace korvel::app {
class AppServices;
// Writes "timeline-collapsed.png" and "timeline-expanded.png" into `folder`.
void saveTimelineScreenshots(const QString& folder, AppServices& services);
}  // namespace korvel::app
