#include "design_kit/painting.h"

#include <QImage>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace design_kit {

QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    const double limit = std::min(rect.width(), rect.height()) / 2;
    radius = std::clamp(radius, 0.0, limit);
    if (radius <= 0) {
        path.addRect(rect);
        return path;
    }
    // Each corner is one cubic that starts farther from the corner than a circular arc would
    // (1.28 r) and passes through the arc's midpoint, so the curvature grows gently out of the
    // straight edge instead of jumping to 1/r.
    const double a = std::min(radius * 1.28, limit);
    const double c = std::max(0.0, (radius * 2.343 - a) / 3.0);
    const double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    path.moveTo(l + a, t);
    path.lineTo(r - a, t);
    path.cubicTo(r - c, t, r, t + c, r, t + a);
    path.lineTo(r, b - a);
    path.cubicTo(r, b - c, r - c, b, r - a, b);
    path.lineTo(l + a, b);
    path.cubicTo(l + c, b, l, b - c, l, b - a);
    path.lineTo(l, t + a);
    path.cubicTo(l, t + c, l + c, t, l + a, t);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    const double r = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, r, r);
    return path;
}

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& fill) {
    if (fill.alpha() == 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(rect, radius), fill);
    painter.restore();
}

void strokeRoundedInside(QPainter& painter, const QRectF& rect, double radius, const QColor& stroke,
                         double width) {
    if (stroke.alpha() == 0 || width <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double half = width / 2;
    const QRectF inner = rect.adjusted(half, half, -half, -half);
    painter.setPen(QPen(stroke, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(inner, std::max(0.0, radius - half)));
    painter.restore();
}

void paintUltraThinMaterial(QPainter& painter, const QPainterPath& shape) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, QColor(34, 36, 42, 72));
    const QRectF bounds = shape.boundingRect();
    QLinearGradient sheen(bounds.topLeft(), bounds.bottomLeft());
    sheen.setColorAt(0, QColor(255, 255, 255, 10));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillPath(shape, sheen);
    painter.restore();
}

void paintHudMaterial(QPainter& painter, const QPainterPath& shape) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, QColor(24, 25, 29, 214));
    const QRectF bounds = shape.boundingRect();
    QLinearGradient sheen(bounds.topLeft(), bounds.bottomLeft());
    sheen.setColorAt(0, QColor(255, 255, 255, 8));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillPath(shape, sheen);
    painter.restore();
}

void paintGlass(QPainter& painter, const QRectF& rect, double cornerRadius, double opacity,
                GlassBorder border) {
    const QPainterPath shape = continuousRoundedRect(rect, cornerRadius);
    paintUltraThinMaterial(painter, shape);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, static_cast<float>(opacity)));
    painter.restore();
    const double strength = border == GlassBorder::compact ? 0.1 : 0.08;
    strokeRoundedInside(painter, rect, cornerRadius,
                        QColor::fromRgbF(1, 1, 1, static_cast<float>(strength)));
}

void paintGlassEdgeToEdge(QPainter& painter, const QRectF& rect, double opacity) {
    QPainterPath shape;
    shape.addRect(rect);
    paintUltraThinMaterial(painter, shape);
    painter.fillRect(rect, QColor::fromRgbF(0, 0, 0, static_cast<float>(opacity)));
}

void paintHudBackground(QPainter& painter, const QRectF& rect, const QColor& color,
                        double opacity) {
    QPainterPath shape;
    shape.addRect(rect);
    paintHudMaterial(painter, shape);
    QColor tint = color;
    tint.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    painter.fillRect(rect, tint);
}

namespace {

void paintHudGroundThroughPainter(QPainter& painter, const QRectF& rect, const QColor& color,
                                  double opacity) {
    painter.fillRect(rect, Qt::black);
    paintHudBackground(painter, rect, color, opacity);
}

bool onWholePixel(double v) { return std::abs(v - std::round(v)) < 1e-6; }

// The image a painter draws into and the pixels `rect` covers there, when the ground can be
// written into its rows; no image otherwise.
struct GroundRows {
    QImage* image = nullptr;
    QRect pixels;
};

GroundRows groundRows(QPainter& painter, const QRectF& rect) {
    QPaintEngine* engine = painter.paintEngine();
    if (!painter.isActive() || engine == nullptr || engine->type() != QPaintEngine::Raster) return {};
    QPaintDevice* device = engine->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image) return {};
    auto* image = static_cast<QImage*>(device);
    switch (image->format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            break;
        default:
            return {};
    }
    if (painter.hasClipping() || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return {};
    if (!(rect.width() > 0) || !(rect.height() > 0)) return {};
    const QTransform& toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() <= 0 || toDevice.m22() <= 0) return {};
    const QRectF mapped = toDevice.mapRect(rect);
    if (!onWholePixel(mapped.left()) || !onWholePixel(mapped.top()) ||
        !onWholePixel(mapped.right()) || !onWholePixel(mapped.bottom()))
        return {};
    const QRect pixels(QPoint(static_cast<int>(std::lround(mapped.left())),
                              static_cast<int>(std::lround(mapped.top()))),
                       QPoint(static_cast<int>(std::lround(mapped.right())) - 1,
                              static_cast<int>(std::lround(mapped.bottom())) - 1));
    return {image, pixels};
}

}  // namespace

bool writesHudGroundInRows(QPainter& painter, const QRectF& rect) {
    return groundRows(painter, rect).image != nullptr;
}

void paintHudGround(QPainter& painter, const QRectF& rect, const QColor& color, double opacity) {
    const GroundRows target = groundRows(painter, rect);
    if (target.image == nullptr) {
        paintHudGroundThroughPainter(painter, rect, color, opacity);
        return;
    }
    QImage& image = *target.image;
    QRegion area = QRegion(target.pixels) & QRegion(image.rect());
    const QRegion systemClip = painter.paintEngine()->systemClip();
    if (!systemClip.isEmpty()) area &= systemClip;
    if (area.isEmpty()) return;

    // The colour of each row comes from painting one column of the same rows the ordinary way:
    // the same transform, moved sideways only, so every row meets the same rounding of the
    // material, its sheen and the tint as the whole width would. Black first makes each row
    // opaque, so the column does not depend on what was under it.
    const QRect bounds = area.boundingRect();
    QImage column(1, bounds.bottom() + 1, image.format());
    {
        QPainter columnPainter(&column);
        columnPainter.setRenderHints(painter.renderHints());
        const QTransform& toDevice = painter.deviceTransform();
        columnPainter.setTransform(QTransform(toDevice.m11(), 0, 0, toDevice.m22(),
                                              toDevice.dx() - target.pixels.left(), toDevice.dy()));
        paintHudGroundThroughPainter(columnPainter, rect, color, opacity);
    }
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (const QRect& span : area) {
        for (int y = span.top(); y <= span.bottom(); ++y) {
            const QRgb pixel = reinterpret_cast<const QRgb*>(column.constScanLine(y))[0];
            std::fill_n(reinterpret_cast<QRgb*>(bits + y * stride) + span.left(), span.width(), pixel);
        }
    }
}

bool showsFocusRing(const QWidget* widget) {
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void paintFocusRing(QPainter& painter, const QRectF& rect, double radius) {
    strokeRoundedInside(painter, rect, radius, QColor::fromRgbF(0.0f, 0.549f, 0.847f, 0.8f), 2);
}

void paintShadow(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& color,
                 double radius, const QPointF& offset) {
    if (color.alpha() == 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A blur approximated by nested rounded rectangles whose alphas add up to the colour's.
    const int steps = std::max(1, static_cast<int>(std::ceil(radius)));
    const QRectF base = rect.translated(offset);
    for (int i = steps; i >= 1; --i) {
        // Layers from half a radius inside the shape to half a radius beyond it.
        const double spread = radius * i / steps - radius / 2;
        QColor layer = color;
        layer.setAlphaF(static_cast<float>(color.alphaF() / steps));
        painter.setBrush(layer);
        painter.drawPath(continuousRoundedRect(base.adjusted(-spread, -spread, spread, spread),
                                               std::max(0.0, cornerRadius + spread)));
    }
    painter.restore();
}

}  // namespace design_kit
