#pragma once
// Checking what a widget paints: render it over black and compare pixels with colours
// composited by hand (source-over, the way the design's translucent colours are seen).
#include <QColor>
#include <QImage>
#include <string>

class QWidget;

namespace design_kit::testing {

// The widget and its children rendered over opaque black, at device pixel ratio 1.
QImage renderOnBlack(QWidget& widget);
// `src` drawn over `dst` (opaque result when `dst` is opaque), at `opacity` overall.
QColor over(const QColor& src, const QColor& dst, double opacity = 1.0);
// Each channel within `tolerance` of 255-based values (antialiasing and rounding).
bool nearColor(const QColor& actual, const QColor& expected, int tolerance = 2);
std::string describe(const QColor& c);

}  // namespace design_kit::testing

// EXPECT_PIXEL(image, x, y, expected)
#define EXPECT_PIXEL(image, x, y, expected)                                \
    do {                                                                   \
        const QColor actual_ = (image).pixelColor((x), (y));               \
        EXPECT_TRUE(::design_kit::testing::nearColor(actual_, (expected))) \
            << "pixel (" << (x) << ", " << (y) << ") is "                  \
            << ::design_kit::testing::describe(actual_) << ", expected "   \
            << ::design_kit::testing::describe(expected);                  \
    } while (false)
