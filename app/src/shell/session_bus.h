#pragma once
// The session bus, connected while the application starts. The accessibility bridge connects to
// it when the window gets its first accessible name and waits for the connection; where no bus
// runs, libdbus first tries to start one (it forks and searches the PATH for dbus-launch), which
// took longer than building the rest of the window. Asked for on a thread from the start of
// `main`, the connection is made while Qt connects to the display, and the bridge finds it.
#include <QString>
#include <thread>

namespace korvel::app {

// Whether the platform plugin that `QT_QPA_PLATFORM` (`platformVariable`, empty when unset)
// picks has the desktop's accessibility bridge, which talks over the session bus: the X11 and
// Wayland plugins do (the default is one of them); the offscreen, minimal and other plugins
// used for tests and screenshots do not.
bool platformUsesSessionBus(const QString& platformVariable);

// Starts connecting to the session bus on a thread when the platform will use it; the thread
// ends once the connection is made or has failed. Call it first thing in `main`, before the
// application object (it marks the calling thread as the main thread first), and join it before
// anything may end the process with `exit` (the command line's --help and --version do).
std::jthread connectSessionBusMeanwhile();

}  // namespace korvel::app
