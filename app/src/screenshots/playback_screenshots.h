#pragma once
// The playback pictures of the screenshot run: a paused frame of the sample day's first
// matched clip with its meters (player-paused.png), shown at the main window's default size, and
// the window on the page of the day's first multicam clip (multicam.png).
#include <QString>
#include <functional>

class QWidget;

namespace korvel {
class ImportController;
}

namespace korvel::app {

class MainWindow;

using SaveShot = std::function<void(QWidget&, const char*)>;

// Polls `ready` every 50 ms for at most `seconds`, then runs `next` either way.
void whenReady(std::function<bool()> ready, double seconds, std::function<void()> next);

// Takes both pictures, then calls `done`; a picture whose clip is missing is skipped.
void takePlaybackScreenshots(MainWindow& window, korvel::ImportController& controller, SaveShot save,
                             std::function<void()> done);

}  // namespace korvel::app
