#pragma once
// Turns SIGTERM and SIGINT into a close request of the main window, as a desktop session's
// log-out would send: the window closes through its normal path and the run ends with the
// session store's writes finished.
class QWidget;

namespace korvel::app {

// The property set on the window (true) when it is closed for a signal: no question is asked
// then, as nobody may be there to answer it.
inline constexpr char kClosingForSignal[] = "closingForSignal";

void closeWindowOnTerminationSignals(QWidget& window);

}  // namespace korvel::app
