#include "timeline/timeline_sync_marks.h"

#include <QPainter>
#include <QPainterPath>

#include "design_kit/icons.h"
#include "design_kit/tokens.h"
#include "timeline/timeline_overlays.h"

namespace korvel::app {

namespace {
constexpr double kFlagWidth = 18;
constexpr double kSymbolGap = 2;

// A path filled with a soft black shadow under it, as the marker's parts are drawn.
void fillWithShadow(QPainter& painter, const QPainterPath& path, const QColor& fill, double shadowOpacity,
                    double radius) {
    for (double spread = radius; spread > 0; spread -= 1) {
        QPainterPathStroker stroker;
        stroker.setWidth(spread * 2);
        painter.fillPath(stroker.createStroke(path), QColor::fromRgbF(0, 0, 0, static_cast<float>(shadowOpacity / (radius * 2))));
    }
    painter.fillPath(path, fill);
}
}  // namespace

QColor SyncAnchorView::markerColor() { return QColor::fromRgbF(0.35f, 0.75f, 0.95f); }

SyncAnchorView::SyncAnchorView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("Audio anchor"));
}

void SyncAnchorView::setAnchor(std::optional<double> x, std::optional<double> bottomY) {
    x_ = x;
    bottomY_ = bottomY;
    update();
}

bool SyncAnchorView::showsMarker() const { return x_ && *x_ >= 0 && *x_ <= width(); }

void SyncAnchorView::paintEvent(QPaintEvent*) {
    if (!showsMarker()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double x = *x_;
    const double y = bottomY_.value_or(height());
    const QColor color = markerColor();
    QPainterPath line;
    line.addRect(QRectF(x - 1, 0, 2, y));
    QColor lineColor = color;
    lineColor.setAlphaF(0.95f);
    fillWithShadow(painter, line, lineColor, 0.7, 2);
    QPainterPath flag;
    flag.addRect(QRectF(x, 7, kFlagWidth, 9));
    flag.moveTo(x, 5);
    flag.lineTo(x, 2);
    flag.lineTo(x + kFlagWidth, 0);
    flag.lineTo(x + kFlagWidth, 3);
    flag.closeSubpath();
    fillWithShadow(painter, flag, color, 0.7, 2);
    QPainterPath foot;
    foot.moveTo(x - 4, y - 6);
    foot.lineTo(x + 4, y - 6);
    foot.lineTo(x, y);
    foot.closeSubpath();
    fillWithShadow(painter, foot, color, 0.6, 1);
}

LockBadge::LockBadge(bool compact, QWidget* parent) : QWidget(parent), compact_(compact) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setLocked(false);
}

void LockBadge::setLocked(bool locked) {
    locked_ = locked;
    setToolTip({});
    setAccessibleName(locked ? QStringLiteral("Sync locked") : QStringLiteral("Sync not locked"));
    updateGeometry();
    update();
}

QStringList LockBadge::symbols() const {
    return locked_ ? QStringList{QStringLiteral("checkmark.circle.fill"), QStringLiteral("lock.fill")}
                   : QStringList{QStringLiteral("circle")};
}

namespace {
// The room of `count` symbols of `size` side by side.
QSize symbolsSize(double size, double count) {
    return QSizeF(count * size + (count - 1) * kSymbolGap, size).toSize() + QSize(1, 1);
}
}  // namespace

QSize LockBadge::sizeHint() const { return symbolsSize(pointSize(), static_cast<double>(symbols().size())); }

QSize LockBadge::minimumSizeHint() const { return symbolsSize(pointSize(), 2); }

void LockBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double size = pointSize();
    QColor color = LockedOverlay::lockGreen();
    if (!locked_) {
        color = design_kit::color::textTertiary();
        color.setAlphaF(color.alphaF() * 0.4f);
    }
    double x = 0;
    for (const QString& symbol : symbols()) {
        painter.drawPixmap(QPointF(x, (height() - size) / 2), design_kit::symbolPixmap(symbol, size, color));
        x += size + kSymbolGap;
    }
}

}  // namespace korvel::app
