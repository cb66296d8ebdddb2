#pragma once
// Turns SIGTERM and SIGINT into a close request of the main window, as a desktop session's
// log-out would send: the window closes through its normal path and the run ends with the
// session store's writes finished.
class QWidget;

namespace korvel::app {

void closeWindowOnTerminationSignals(QWidget& window);

}  // namespace korvel::app
