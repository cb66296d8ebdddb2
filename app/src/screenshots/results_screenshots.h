#pragma once
// The screenshot steps of the results page: the issues filter, a bundle with a camera picked,
// and the preset chip's menu open; then `next` runs.
#include <functional>

class QWidget;

namespace korvel::app {

class AppServices;
class MainWindow;

void takeResultsScreenshots(MainWindow& window, AppServices& services,
                            const std::function<void(QWidget&, const char*)>& save,
                            std::function<void()> next);

}  // namespace korvel::app
