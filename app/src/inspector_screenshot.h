#pragma once
// The inspector's picture for the screenshot script: the inspector column of the first clip
// with a recording, in a plain window of the inspector's width.
#include <QString>

namespace korvel::app {
class AppServices;
// Writes "inspector.png" into `folder`.
void saveInspectorScreenshot(const QString& folder, AppServices& services);
}  // namespace korvel::app
