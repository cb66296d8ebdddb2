#pragma once
// The kit's vocabulary of values: colour tokens, the colour-from-hex reader, metric tokens and
// elevation shadows. The values are the design; every view draws with them, so they are
// reproduced exactly. The interface is dark throughout; colours are sRGB.
#include <QColor>
#include <QPointF>
#include <QString>
#include <QStringView>
#include <optional>

namespace design_kit {

// The platform colours the design names ("the system red"), as the dark appearance shows them.
namespace system_color {
const QColor& red();
const QColor& green();
const QColor& yellow();
const QColor& grey();
// The primary foreground of the dark appearance: white.
const QColor& primaryForeground();
}  // namespace system_color

// Colour tokens, in declaration order of the design. Each is created once, on first use.
namespace color {
const QColor& divider();            // white at 0.08
const QColor& hover();              // primary foreground at 0.05
const QColor& selection();          // accent at 0.25
const QColor& accentBackground();   // accent at 0.2
const QColor& accentStroke();       // accent at 0.5
const QColor& accentStrokeFaint();  // accent at 0.3
const QColor& chipFill();           // white at 0.06
const QColor& hoverSubtle();        // primary foreground at 0.03
const QColor& cardFill();           // white at 0.05
const QColor& cardFillRaised();     // white at 0.1
const QColor& textSecondary();      // white at 0.7
const QColor& textTertiary();       // white at 0.5
const QColor& recording();          // system red
const QColor& recordingGlow();      // system red at 0.3
const QColor& base();               // 0.06, 0.07, 0.09
const QColor& surface();            // 0.1, 0.11, 0.13
const QColor& accent();             // 0.0, 0.549, 0.847
const QColor& cyanElectric();       // 0.0, 0.85, 1.0
const QColor& timecodeBlue();       // 0.4, 0.6, 1.0
const QColor& deepNavy();           // 0.05, 0.1, 0.2
const QColor& vibrantBlue();        // 0.2, 0.4, 0.9
}  // namespace color

// `c` with its own opacity multiplied by `opacity` (how the derived tokens are made).
QColor withOpacity(const QColor& c, double opacity);

// Reads "#RRGGBB" (blanks around it and every "#" ignored, exactly six characters left, read as
// a hexadecimal number up to the first non-hex character); nothing for anything else.
std::optional<QColor> colorFromHex(QStringView text);

// Metric tokens, in points (one point is one device-independent pixel).
namespace Spacing {
inline constexpr double tight = 4;
inline constexpr double standard = 8;
inline constexpr double comfortable = 12;
inline constexpr double generous = 16;
}  // namespace Spacing
namespace CornerRadius {
inline constexpr double panel = 14;
inline constexpr double button = 8;
inline constexpr double thumbnail = 8;
inline constexpr double card = 10;
}  // namespace CornerRadius
namespace DotSize {
inline constexpr double dense = 6;
inline constexpr double standard = 8;
}  // namespace DotSize
namespace IconSize {
inline constexpr double small = 12;
inline constexpr double standard = 14;
inline constexpr double medium = 16;
inline constexpr double large = 20;
}  // namespace IconSize
namespace Layout {
inline constexpr double leftSidebar = 360;
inline constexpr double rightSidebar = 330;
}  // namespace Layout

enum class Elevation { card, panel, floating };

// One drop shadow: colour (black at some opacity), blur radius and offset, in points.
struct Shadow {
    QColor color;
    double radius = 0;
    QPointF offset;
};

Shadow elevationShadow(Elevation elevation);

}  // namespace design_kit
