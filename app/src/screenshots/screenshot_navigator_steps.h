#pragma once
// The screenshot steps of the sidebar and the clip-naming views: the sessions section with its
// folders, and the naming-pattern editor over the scanned day.
#include <QString>

namespace korvel::app {

class AppServices;
class MainWindow;

// Writes sidebar.png and naming-editor.png into `folder`; synchronous.
void captureSidebarAndNamingEditor(const QString& folder, MainWindow& window, AppServices& services);

}  // namespace korvel::app
