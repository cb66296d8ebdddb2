#pragma once
// Reading what a widget draws as text: each text run its painting hands to the painter, with the
// box it is drawn in. A widget that paints its text itself (a badge, a list's delegate, a ruler's
// figures) has no label to read; this is what a person reads off it.
#include <QColor>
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

// One thing a control paints, in the order painted: a text run (in the pen's colour), a filled
// shape (in the brush's colour; `gradient` names a gradient's stops), a stroke (in the pen's colour)
// or an image (an icon's colour is the one most of its solid pixels have; a picture larger than an
// icon has none). Colours carry the painter's opacity in their alpha, so a control dimmed while
// disabled paints other colours than an enabled one.
struct PaintedMark {
    enum class Kind { text, fill, stroke, image, picture };
    Kind kind;
    QString text;
    QColor colour;
    QList<QColor> gradient;
};
// What `control` itself paints (its shown children left out), in order.
QList<PaintedMark> paintedMarks(QWidget* control);

}  // namespace design_kit::testing
