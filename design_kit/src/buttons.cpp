#include "design_kit/buttons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/painting.h"
#include "design_kit/tokens.h"

namespace design_kit {

ButtonLook korvelButtonLook(bool isActive, bool isPressed) {
    return {isActive ? color::accentBackground() : QColor(Qt::transparent),
            QColor::fromRgbF(1, 1, 1, isPressed ? 0.15f : 0.08f), isPressed ? 0.8 : 1.0};
}

ButtonLook korvelIconButtonLook(bool isPressed) {
    return {isPressed ? color::selection() : QColor(Qt::transparent),
            QColor::fromRgbF(1, 1, 1, 0.08f), isPressed ? 0.8 : 1.0};
}

KorvelButton::KorvelButton(const QString& text, bool isActive, QWidget* parent)
    : QPushButton(text, parent), active_(isActive) {
    setFont(korvelFont(14, FontWeight::medium));
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KorvelButton::setActive(bool active) {
    active_ = active;
    update();
}

void KorvelButton::setForeground(const QColor& color) {
    foreground_ = color;
    update();
}

QSize KorvelButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    double width = metrics.horizontalAdvance(text());
    if (!icon().isNull()) width += iconSize().width() + 6;
    return QSize(static_cast<int>(std::ceil(width)) + 24,
                 static_cast<int>(std::ceil(metrics.height())) + 16);
}

void KorvelButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ButtonLook look = korvelButtonLook(active_, isDown());
    painter.setOpacity(look.opacity);
    fillRounded(painter, rect(), CornerRadius::button, look.fill);
    strokeRoundedInside(painter, rect(), CornerRadius::button, look.border);
    if (showsFocusRing(this)) paintFocusRing(painter, rect(), CornerRadius::button);
    QColor fg = foreground_.isValid() ? foreground_ : palette().color(QPalette::ButtonText);
    if (!isEnabled()) fg = color::textTertiary();
    painter.setPen(fg);
    painter.setFont(font());
    QRect content = rect().adjusted(12, 8, -12, -8);
    if (!icon().isNull()) {
        const QFontMetricsF metrics(font());
        const int total =
            iconSize().width() + 6 + static_cast<int>(metrics.horizontalAdvance(text()));
        const int left = content.left() + (content.width() - total) / 2;
        icon().paint(&painter, QRect(left, content.center().y() - iconSize().height() / 2,
                                     iconSize().width(), iconSize().height()));
        content.setLeft(left + iconSize().width() + 6);
        painter.drawText(content, Qt::AlignVCenter | Qt::AlignLeft, text());
    } else {
        painter.drawText(content, Qt::AlignCenter, text());
    }
}

KorvelIconButton::KorvelIconButton(const QString& symbol, const QString& accessibleName,
                                   double size, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), size_(size), symbolColor_(color::textSecondary()) {
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

void KorvelIconButton::setSymbolColor(const QColor& color) {
    symbolColor_ = color;
    update();
}

QSize KorvelIconButton::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void KorvelIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ButtonLook look = korvelIconButtonLook(isDown());
    painter.setOpacity(look.opacity);
    const QRectF circle(0, 0, size_, size_);
    const double radius = size_ / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.fill);
    painter.drawEllipse(circle);
    painter.setPen(QPen(look.border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    if (showsFocusRing(this)) paintFocusRing(painter, circle, radius);
    const double glyph = std::min(16.0, size_ * 0.5);
    const QPixmap pixmap = symbolPixmap(
        symbol_, glyph, isEnabled() ? symbolColor_ : color::textTertiary(), devicePixelRatioF());
    painter.drawPixmap(QPointF(radius - glyph / 2, radius - glyph / 2), pixmap);
}

bool KorvelIconButton::hitButton(const QPoint& pos) const {
    const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - QPointF(size_ / 2, size_ / 2);
    return d.x() * d.x() + d.y() * d.y() <= size_ * size_ / 4;
}

}  // namespace design_kit
