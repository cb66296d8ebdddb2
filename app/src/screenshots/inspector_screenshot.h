#pragma once
// The inspector's pictures for the screenshot script: the inspector column of the clip with the
// most channels, in a plain window of the inspector's width and as tall as its cards.
#include <QString>

namespace korvel::app {
class AppServices;
// Writes "inspector.png", "inspector-offspeed.png" (the clip as an offspeed clip with a measured
// loudness) and "inspector-developer.png" (the channel list in developer mode) into `folder`.
void saveInspectorScreenshot(const QString& folder, AppServices& services);
}  // namespace korvel::app
