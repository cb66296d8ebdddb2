#pragma once
// The screenshot steps of the group list: the clip context menu, the rename sheet and the
// raw-files panel with a recording being previewed, each as the window shows it.
#include <QPixmap>
#include <functional>

namespace korvel::app {

class MainWindow;

// Saves context-menu.png, rename-sheet.png and raw-files.png through `save`, then calls `then`.
void shootGroupListPages(MainWindow& window, std::function<void(const QPixmap&, const char*)> save,
                         std::function<void()> then);

}  // namespace korvel::app
