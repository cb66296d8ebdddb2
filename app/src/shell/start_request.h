#pragma once
#include "shell/command_line.h"

namespace korvel::app {

class AppServices;
class MainWindow;

// Opens what the command line asks for, as the menu commands and the import screen would: a
// project file through the project command, folders in a new session of their own and then
// scanned. Called once the main window is shown (its most recent session is loaded by then).
void openStartRequest(const StartRequest& request, MainWindow& window, AppServices& services);
// What a second start handed over: the window comes to the front and opens it as above.
void openHandedOverRequest(const StartRequest& request, MainWindow& window, AppServices& services);

}  // namespace korvel::app
