#include "shell/session_bus.h"

#include <QDBusConnection>
#include <QThread>

namespace korvel::app {

bool platformUsesSessionBus(const QString& platformVariable) {
    // "xcb", "wayland", "wayland-egl", each maybe with options ("xcb:nograb") or a list of
    // fallbacks ("wayland;xcb"): the first is the one used when it loads.
    const QString first = platformVariable.section(QLatin1Char(';'), 0, 0).section(QLatin1Char(':'), 0, 0).trimmed();
    return first.isEmpty() || first == QLatin1String("xcb") || first.startsWith(QLatin1String("wayland"));
}

std::jthread connectSessionBusMeanwhile() {
    if (!platformUsesSessionBus(qEnvironmentVariable("QT_QPA_PLATFORM"))) return {};
    // The first thread that Qt sees becomes its main thread: this one, before the other starts.
    QThread::currentThread();
    return std::jthread([] { QDBusConnection::sessionBus(); });
}

}  // namespace korvel::app
