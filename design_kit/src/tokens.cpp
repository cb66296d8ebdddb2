#include "design_kit/tokens.h"

namespace design_kit {

namespace {
QColor rgbF(double r, double g, double b, double a = 1.0) { return QColor::fromRgbF(r, g, b, a); }
}  // namespace

// The dark appearance's system colours of the platform the design was drawn on.
namespace system_color {
const QColor& red() {
    static const QColor c(255, 69, 58);
    return c;
}
const QColor& green() {
    static const QColor c(48, 209, 88);
    return c;
}
const QColor& yellow() {
    static const QColor c(255, 214, 10);
    return c;
}
const QColor& grey() {
    static const QColor c(142, 142, 147);
    return c;
}
const QColor& primaryForeground() {
    static const QColor c(255, 255, 255);
    return c;
}
}  // namespace system_color

QColor withOpacity(const QColor& c, double opacity) {
    QColor result = c;
    result.setAlphaF(static_cast<float>(c.alphaF() * opacity));
    return result;
}

namespace color {
// Function-local statics: created once on first use, safely under concurrent first use.
#define DESIGN_KIT_TOKEN(name, value)  \
    const QColor& name() {             \
        static const QColor c = value; \
        return c;                      \
    }
DESIGN_KIT_TOKEN(divider, rgbF(1, 1, 1, 0.08))
DESIGN_KIT_TOKEN(hover, withOpacity(system_color::primaryForeground(), 0.05))
DESIGN_KIT_TOKEN(selection, withOpacity(accent(), 0.25))
DESIGN_KIT_TOKEN(accentBackground, withOpacity(accent(), 0.2))
DESIGN_KIT_TOKEN(accentStroke, withOpacity(accent(), 0.5))
DESIGN_KIT_TOKEN(accentStrokeFaint, withOpacity(accent(), 0.3))
DESIGN_KIT_TOKEN(chipFill, rgbF(1, 1, 1, 0.06))
DESIGN_KIT_TOKEN(hoverSubtle, withOpacity(system_color::primaryForeground(), 0.03))
DESIGN_KIT_TOKEN(cardFill, rgbF(1, 1, 1, 0.05))
DESIGN_KIT_TOKEN(cardFillRaised, rgbF(1, 1, 1, 0.1))
DESIGN_KIT_TOKEN(textSecondary, rgbF(1, 1, 1, 0.7))
DESIGN_KIT_TOKEN(textTertiary, rgbF(1, 1, 1, 0.5))
DESIGN_KIT_TOKEN(recording, system_color::red())
DESIGN_KIT_TOKEN(recordingGlow, withOpacity(system_color::red(), 0.3))
DESIGN_KIT_TOKEN(base, rgbF(0.06, 0.07, 0.09))
DESIGN_KIT_TOKEN(surface, rgbF(0.1, 0.11, 0.13))
DESIGN_KIT_TOKEN(accent, rgbF(0.0, 0.549, 0.847))
DESIGN_KIT_TOKEN(cyanElectric, rgbF(0.0, 0.85, 1.0))
DESIGN_KIT_TOKEN(timecodeBlue, rgbF(0.4, 0.6, 1.0))
DESIGN_KIT_TOKEN(deepNavy, rgbF(0.05, 0.1, 0.2))
DESIGN_KIT_TOKEN(vibrantBlue, rgbF(0.2, 0.4, 0.9))
#undef DESIGN_KIT_TOKEN
}  // namespace color

std::optional<QColor> colorFromHex(QStringView text) {
    QString digits = text.trimmed().toString();
    digits.remove(QLatin1Char('#'));
    if (digits.size() != 6) return std::nullopt;
    // Like a text scanner reading a hexadecimal number: an optional 0x prefix, then the longest
    // run of hex digits; whatever follows is ignored.
    qsizetype pos = 0;
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) pos = 2;
    unsigned value = 0;
    qsizetype start = pos;
    for (; pos < digits.size(); ++pos) {
        const char ch = digits.at(pos).toLatin1();
        int v = -1;
        if (ch >= '0' && ch <= '9') {
            v = ch - '0';
        } else if (ch >= 'a' && ch <= 'f') {
            v = ch - 'a' + 10;
        } else if (ch >= 'A' && ch <= 'F') {
            v = ch - 'A' + 10;
        }
        if (v < 0) break;
        value = value * 16 + static_cast<unsigned>(v);
    }
    if (pos == start) return std::nullopt;
    return QColor::fromRgbF(static_cast<float>(((value >> 16) & 0xFF) / 255.0),
                            static_cast<float>(((value >> 8) & 0xFF) / 255.0),
                            static_cast<float>((value & 0xFF) / 255.0));
}

Shadow elevationShadow(Elevation elevation) {
    switch (elevation) {
        case Elevation::card:
            return {rgbF(0, 0, 0, 0.2), 4, {0, 1}};
        case Elevation::panel:
            return {rgbF(0, 0, 0, 0.3), 10, {0, 3}};
        case Elevation::floating:
            return {rgbF(0, 0, 0, 0.4), 20, {0, 8}};
    }
    return {};
}

}  // namespace design_kit
