#pragma once
// The screenshot steps of the keyboard settings, the diagnostics page and the feedback sheet:
// keyboard-tab.png, diagnostics.png and feedback.png. They run one after another on the event
// loop and then call `next`.
#include <functional>

class QWidget;

namespace korvel::app {

class AppServices;
class MainWindow;

using SaveShot = std::function<void(QWidget& widget, const char* name)>;

void captureShellPages(MainWindow& window, AppServices& services, SaveShot save,
                       std::function<void()> next);

}  // namespace korvel::app
