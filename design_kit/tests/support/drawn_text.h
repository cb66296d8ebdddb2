#pragma once
// Reading what a widget draws as text: each text run its painting hands to the painter, with the
// box it is drawn in. A widget that paints its text itself (a badge, a list's delegate, a ruler's
// figures) has no label to read; this is what a person reads off it.
#include <QList>
#include <QRectF>
#include <QString>

class QWidget;

namespace design_kit::testing {

// A text drawn in a control: what it says and the box it is drawn in, in the control's
// coordinates (from the left end of its baseline up by the font's ascent, down by its descent).
struct DrawnText {
    QString text;
    QRectF where;
};
// The texts `control` and its shown children draw when they paint as on screen, in the order
// they are drawn.
QList<DrawnText> drawnTexts(QWidget* control);

}  // namespace design_kit::testing
