#pragma once
// The clip page with its mini timeline: a matched clip whose sync is locked
// (timeline-locked.png) and the same clip zoomed in around its clap (timeline-zoomed.png).
#include <functional>

#include "screenshots/playback_screenshots.h"

namespace korvel::app {

class MainWindow;
class AppServices;

// Takes both pictures, leaves the clip as it was, clears the selection and calls `done`.
void takeDetailTimelineScreenshots(MainWindow& window, AppServices& services, SaveShot save,
                                   std::function<void()> done);

}  // namespace korvel::app
