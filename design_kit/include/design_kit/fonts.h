#pragma once
// The design names faces of Avenir Next ("AvenirNext-Medium") and the system font; both are
// served by Inter, mapped here once. Sizes are design points, one point per device-independent
// pixel, so text keeps its proportion to the metric tokens.
#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

class QWidget;

namespace design_kit {

enum class FontWeight { regular, medium, demiBold, bold, heavy };

// The PostScript name the design asks for ("AvenirNext-DemiBold").
QString fontName(FontWeight weight);
// The family every face is served by.
QString fontFamily();
// The Inter weight that stands in for a face.
QFont::Weight qtWeight(FontWeight weight);

// A font of the named face at `size` points.
QFont korvelFont(double size, FontWeight weight);
// A font from a PostScript face name of the design; an unknown name gives the regular face.
QFont fontNamed(const QString& postScriptName, double size);
// The platform's system font at a size and weight (also Inter here).
QFont systemFont(double size, QFont::Weight weight = QFont::Normal);

// The text styles of the kit.
enum class TextStyle {
    title,
    largeTitle,
    headline,
    body,
    bodySmall,
    control,
    label,
    caption,
    micro,
};

struct TextStyleSpec {
    FontWeight weight;
    double size;
    // Set only by the styles that also colour text (caption and micro).
    std::optional<QColor> foreground;
};

TextStyleSpec textStyleSpec(TextStyle style);
QFont textStyleFont(TextStyle style);
// Sets the style's font, and its foreground where it has one, on `widget`.
void applyTextStyle(QWidget* widget, TextStyle style);
// Sets the text colour (window text, text and button text roles) of `widget`.
void setForeground(QWidget* widget, const QColor& color);

}  // namespace design_kit
