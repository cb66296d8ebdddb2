#pragma once
// The fullscreen picture of the screenshot run: the sample day's first matched clip paused on
// its clap and sent to the display (fullscreen.png, the whole fullscreen window).
#include <functional>

#include "screenshots/playback_screenshots.h"

namespace korvel::app {

class MainWindow;
class AppServices;

// Takes the picture, closes the window, clears the selection and calls `done`; without a
// matched clip nothing is taken.
void takeFullscreenScreenshot(MainWindow& window, AppServices& services, SaveShot save, std::function<void()> done);

}  // namespace korvel::app
