#pragma once
// The screenshot steps of the settings page, the export sheet and the room-tone builder:
// settings-output/audio/metadata/models/keyboard/developer.png, export-sheet.png,
// export-sheet-scenes.png and room-tone.png. The room-tone builder is shown over the shoot
// named by KORVEL_SCREENSHOT_ROOM_TONE_SHOOT (camera/ and sound/), scanned last, so that it has
// quiet stretches to list.
#include <QWidget>
#include <functional>

namespace korvel::app {

class AppServices;
class MainWindow;

// Runs the steps on the event loop; `save` writes one picture; `done` follows the last step.
void captureSettingsAndExport(MainWindow& window, AppServices& services,
                              std::function<void(QWidget&, const char*)> save, std::function<void()> done);

}  // namespace korvel::app
