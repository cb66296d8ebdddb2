#include "support/painted.h"

#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstdlib>

namespace design_kit::testing {

QImage renderOnBlack(QWidget& widget) {
    widget.ensurePolished();
    if (widget.size().isEmpty()) widget.resize(widget.sizeHint());
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_RGB32);
}

QColor over(const QColor& src, const QColor& dst, double opacity) {
    const double a = src.alphaF() * opacity;
    auto mix = [a](double s, double d) { return s * a + d * (1 - a); };
    const double outA = a + dst.alphaF() * (1 - a);
    return QColor::fromRgbF(static_cast<float>(mix(src.redF(), dst.redF())),
                            static_cast<float>(mix(src.greenF(), dst.greenF())),
                            static_cast<float>(mix(src.blueF(), dst.blueF())),
                            static_cast<float>(outA));
}

bool nearColor(const QColor& actual, const QColor& expected, int tolerance) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

std::string describe(const QColor& c) {
    return "rgb(" + std::to_string(c.red()) + ", " + std::to_string(c.green()) + ", " +
           std::to_string(c.blue()) + ")";
}

}  // namespace design_kit::testing
