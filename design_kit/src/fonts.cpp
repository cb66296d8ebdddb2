#include "design_kit/fonts.h"

#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "design_kit/tokens.h"

namespace design_kit {

QString fontName(FontWeight weight) {
    switch (weight) {
        case FontWeight::regular:
            return QStringLiteral("AvenirNext-Regular");
        case FontWeight::medium:
            return QStringLiteral("AvenirNext-Medium");
        case FontWeight::demiBold:
            return QStringLiteral("AvenirNext-DemiBold");
        case FontWeight::bold:
            return QStringLiteral("AvenirNext-Bold");
        case FontWeight::heavy:
            return QStringLiteral("AvenirNext-Heavy");
    }
    return {};
}

QString fontFamily() { return QStringLiteral("Inter"); }

QFont::Weight qtWeight(FontWeight weight) {
    switch (weight) {
        case FontWeight::regular:
            return QFont::Normal;
        case FontWeight::medium:
            return QFont::Medium;
        case FontWeight::demiBold:
            return QFont::DemiBold;
        case FontWeight::bold:
            return QFont::Bold;
        case FontWeight::heavy:
            return QFont::ExtraBold;
    }
    return QFont::Normal;
}

namespace {
QFont interFont(double size, QFont::Weight weight) {
    QFont font(fontFamily());
    // Design points are device-independent pixels; Qt's pixel sizes are whole numbers, so a
    // fractional size (the window buttons' 6.5 pt glyphs) is given in points at 96 dpi instead.
    if (size == std::round(size)) {
        font.setPixelSize(std::max(1, static_cast<int>(size)));
    } else {
        font.setPointSizeF(size * 72.0 / 96.0);
    }
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}
}  // namespace

QFont korvelFont(double size, FontWeight weight) { return interFont(size, qtWeight(weight)); }

QFont fontNamed(const QString& postScriptName, double size) {
    for (FontWeight w : {FontWeight::regular, FontWeight::medium, FontWeight::demiBold,
                         FontWeight::bold, FontWeight::heavy}) {
        if (fontName(w) == postScriptName) return korvelFont(size, w);
    }
    return korvelFont(size, FontWeight::regular);
}

QFont systemFont(double size, QFont::Weight weight) { return interFont(size, weight); }

TextStyleSpec textStyleSpec(TextStyle style) {
    switch (style) {
        case TextStyle::title:
            return {FontWeight::demiBold, 20, std::nullopt};
        case TextStyle::largeTitle:
            return {FontWeight::demiBold, 22, std::nullopt};
        case TextStyle::headline:
            return {FontWeight::demiBold, 18, std::nullopt};
        case TextStyle::body:
            return {FontWeight::regular, 17, std::nullopt};
        case TextStyle::bodySmall:
            return {FontWeight::regular, 16, std::nullopt};
        case TextStyle::control:
            return {FontWeight::medium, 14, std::nullopt};
        case TextStyle::label:
            return {FontWeight::medium, 14, std::nullopt};
        case TextStyle::caption:
            return {FontWeight::regular, 13, color::textSecondary()};
        case TextStyle::micro:
            return {FontWeight::regular, 12, color::textTertiary()};
    }
    return {FontWeight::regular, 13, std::nullopt};
}

QFont textStyleFont(TextStyle style) {
    const TextStyleSpec spec = textStyleSpec(style);
    return korvelFont(spec.size, spec.weight);
}

void applyTextStyle(QWidget* widget, TextStyle style) {
    const TextStyleSpec spec = textStyleSpec(style);
    widget->setFont(korvelFont(spec.size, spec.weight));
    if (spec.foreground) setForeground(widget, *spec.foreground);
}

void setForeground(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(role, color);
    }
    widget->setPalette(palette);
}

}  // namespace design_kit
