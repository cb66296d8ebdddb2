// The window's own buttons: idle grey, coloured together while the group is hovered, acting
// on the hosting window once it is known.
#include "design_kit/traffic_lights.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "support/painted.h"
#include "support/window_clicks.h"

namespace design_kit {
namespace {

using testing::clickThroughWindow;
using testing::over;
using testing::renderOnBlack;

TEST(TrafficLights, IdleGreyUntilHoveredThenRedYellowGreen) {
    TrafficLights lights;
    EXPECT_EQ(lights.size(), QSize(52, 12));
    const QColor black(Qt::black);
    const QColor idle = over(QColor::fromRgbF(1, 1, 1, 0.22f), black);
    // A point of each circle clear of its glyph: the circles are 12 wide, 8 apart.
    const int xs[] = {2, 22, 42};
    const QImage before = renderOnBlack(lights);
    for (int x : xs) EXPECT_PIXEL(before, x, 6, idle);

    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&lights, &enter);
    EXPECT_TRUE(lights.isHovering());
    const QImage lit = renderOnBlack(lights);
    EXPECT_PIXEL(lit, xs[0], 6, QColor::fromRgbF(1.0f, 0.373f, 0.341f));
    EXPECT_PIXEL(lit, xs[1], 6, QColor::fromRgbF(0.996f, 0.737f, 0.18f));
    EXPECT_PIXEL(lit, xs[2], 6, QColor::fromRgbF(0.157f, 0.784f, 0.251f));
    // The glyph shows only while lit: the centre of the close light is darker than its rim.
    EXPECT_LT(lit.pixelColor(6, 6).red(), lit.pixelColor(xs[0], 6).red() - 40);
    EXPECT_PIXEL(before, 6, 6, idle);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&lights, &leave);
    EXPECT_FALSE(lights.isHovering());
}

TEST(TrafficLights, LightsAreNamedAndActOnTheirWindowOnceKnown) {
    TrafficLights loose;
    EXPECT_EQ(loose.closeButton()->accessibleName(), QString("Close"));
    EXPECT_EQ(loose.minimizeButton()->accessibleName(), QString("Minimize"));
    EXPECT_EQ(loose.zoomButton()->accessibleName(), QString("Zoom"));
    // Before the window is known a click does nothing (and does not crash): clicked in the turn
    // the lights show in, alone in a window of their own.
    loose.show();
    EXPECT_EQ(loose.hostWindow(), nullptr);
    EXPECT_TRUE(clickThroughWindow(loose.closeButton()));
    EXPECT_TRUE(loose.isVisible());

    QWidget window;
    window.resize(300, 200);
    auto* lights = new TrafficLights(&window);
    window.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return lights->hostWindow() == &window; }, 5000));
    EXPECT_TRUE(clickThroughWindow(lights->closeButton()));
    EXPECT_FALSE(window.isVisible());
}

TEST(TrafficLights, ZoomTogglesMaximised) {
    QWidget window;
    window.resize(300, 200);
    auto* lights = new TrafficLights(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lights->hostWindow() != nullptr; }, 5000));
    EXPECT_TRUE(clickThroughWindow(lights->zoomButton()));
    EXPECT_TRUE(window.isMaximized());
    EXPECT_TRUE(clickThroughWindow(lights->zoomButton()));
    EXPECT_FALSE(window.isMaximized());
}

}  // namespace
}  // namespace design_kit
