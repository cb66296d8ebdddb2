#pragma once
// The clip page pictures of the screenshot run: a matched clip paused on its clap
// (detail-matched.png) and a clip without sound (detail-mos.png), in the main window.
#include <functional>

#include "screenshots/playback_screenshots.h"

namespace korvel::app {

class MainWindow;
class AppServices;

// Takes both pictures, then clears the selection and calls `done`; a missing clip is skipped.
void takeDetailScreenshots(MainWindow& window, AppServices& services, SaveShot save, std::function<void()> done);

}  // namespace korvel::app
