// The session bus is connected early only where the platform plugin's accessibility bridge will
// use it: the desktop plugins, not the offscreen one the tests and screenshots run on.
#include <gtest/gtest.h>

#include <QString>

#include "shell/session_bus.h"

namespace korvel::app {
namespace {

TEST(SessionBus, OnlyTheDesktopPlatformsConnectToIt) {
    const struct {
        const char* variable;
        bool usesBus;
    } cases[] = {
        {"", true},                 // unset: the default, X11 or Wayland
        {"xcb", true},
        {"xcb:nograb", true},       // a plugin's options
        {"wayland", true},
        {"wayland-egl", true},
        {"wayland;xcb", true},      // fallbacks: the first is used when it loads
        {" xcb ", true},
        {"offscreen", false},
        {"offscreen;xcb", false},
        {"minimal", false},
        {"vnc:size=800x600", false},
        {"eglfs", false},
        {"xcbx", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platformUsesSessionBus(QString::fromLatin1(c.variable)), c.usesBus) << '"' << c.variable << '"';
}

TEST(SessionBus, AnOffscreenRunStartsNoConnection) {
    // The tests' application runs on the offscreen plugin with a configuration file of its own.
    ASSERT_TRUE(qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QStringLiteral("offscreen:")));
    EXPECT_FALSE(connectSessionBusMeanwhile().joinable());
}

}  // namespace
}  // namespace korvel::app
