#pragma once
// Painting helpers shared by the kit's components: rounded shapes with continuous corners, the
// one-point inner stroke, and the glass and HUD fills that stand in for a blurred material
// (the window's own background shows through; nothing behind the window is blurred).
#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;
class QWidget;

namespace design_kit {

// A rounded rectangle with continuous-curvature (squircle-like) corners.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);
// A capsule: corners of half the shorter side.
QPainterPath capsule(const QRectF& rect);

// Fills the rounded rectangle.
void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& fill);
// A stroke of `width` drawn entirely inside the rounded rectangle's outline.
void strokeRoundedInside(QPainter& painter, const QRectF& rect, double radius, const QColor& stroke,
                         double width = 1);

// The stand-in for the platform's ultra-thin material: a faint dark translucent fill with a
// slight top-down sheen.
void paintUltraThinMaterial(QPainter& painter, const QPainterPath& shape);
// The stand-in for the HUD-window material: a denser dark fill.
void paintHudMaterial(QPainter& painter, const QPainterPath& shape);

enum class GlassBorder { regular, compact };
// Glass: the material, black at `opacity`, and an inner border of white at 0.08 (regular) or
// 0.1 (compact).
void paintGlass(QPainter& painter, const QRectF& rect, double cornerRadius, double opacity,
                GlassBorder border = GlassBorder::regular);
// Edge-to-edge glass: material and black at `opacity`, square and borderless.
void paintGlassEdgeToEdge(QPainter& painter, const QRectF& rect, double opacity);
// A HUD backdrop: the HUD material and `color` at `opacity` over it.
void paintHudBackground(QPainter& painter, const QRectF& rect, const QColor& color, double opacity);
// The ground of a window: opaque black with the HUD backdrop over it, the same pixels as
// `fillRect(rect, Qt::black)` followed by paintHudBackground. Every row of it is one colour, so
// on a raster image whose rows it covers whole it is written straight into the rows (within the
// paint's clip), and painted the ordinary way elsewhere.
void paintHudGround(QPainter& painter, const QRectF& rect, const QColor& color, double opacity);
// Whether paintHudGround writes `rect` straight into the rows of the painter's image: a raster
// image of 32-bit pixels, drawn on at full opacity, in source-over, without the painter's own
// clip, with `rect` scaled and moved (no rotation) onto whole pixels.
bool writesHudGroundInRows(QPainter& painter, const QRectF& rect);
// Whether `widget` has the focus and got it from the keyboard (when a focus ring shows).
bool showsFocusRing(const QWidget* widget);
// A 2 pt accent ring just inside the rounded rectangle, for keyboard focus.
void paintFocusRing(QPainter& painter, const QRectF& rect, double radius);
// A soft drop shadow of a rounded rectangle (the elevation shadows).
void paintShadow(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& color,
                 double radius, const QPointF& offset);

}  // namespace design_kit
