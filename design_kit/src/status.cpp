#include "design_kit/status.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "design_kit/fonts.h"
#include "design_kit/painting.h"
#include "design_kit/tokens.h"

namespace design_kit {

QFont sectionHeaderFont() { return systemFont(13, QFont::Medium); }

void applySectionHeaderStyle(QWidget* widget) {
    widget->setFont(sectionHeaderFont());
    setForeground(widget, color::textSecondary());
}

SectionHeader::SectionHeader(const QString& title, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(title);
    applySectionHeaderStyle(this);
}

StatusDot::StatusDot(QColor color, double size, bool glow, QWidget* parent)
    : QWidget(parent), color_(color), size_(size), glow_(glow) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

void StatusDot::setColor(const QColor& color) {
    color_ = color;
    update();
}

void StatusDot::setGlow(bool glow) {
    glow_ = glow;
    update();
}

QSize StatusDot::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_)) + 2 * glowMargin;
    return {side, side};
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre(width() / 2.0, height() / 2.0);
    if (glow_) {
        // A halo of radius 4 around the dot in its colour at half strength.
        QRadialGradient halo(centre, size_ / 2 + 4);
        QColor inner = withOpacity(color_, 0.5);
        QColor outer = inner;
        outer.setAlpha(0);
        halo.setColorAt(0, inner);
        halo.setColorAt(size_ / 2 / (size_ / 2 + 4), inner);
        halo.setColorAt(1, outer);
        painter.setBrush(halo);
        painter.drawEllipse(centre, size_ / 2 + 4, size_ / 2 + 4);
    }
    painter.setBrush(color_);
    painter.drawEllipse(centre, size_ / 2, size_ / 2);
}

PillBadge::PillBadge(const QString& text, QColor tint, PillBadgeStyle style, QWidget* parent)
    : QWidget(parent), text_(text), tint_(tint), style_(style) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont PillBadge::font() const {
    QFont f = systemFont(12, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    return f;
}

QColor PillBadge::fillColor() const {
    return style_ == PillBadgeStyle::solid ? tint_ : withOpacity(tint_, 0.18);
}

QColor PillBadge::textColor() const {
    return style_ == PillBadgeStyle::solid ? QColor(Qt::white) : tint_;
}

QSize PillBadge::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(shownText()))) + 12,
                 static_cast<int>(std::ceil(metrics.height())) + 4);
}

void PillBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(capsule(rect()), fillColor());
    painter.setFont(font());
    painter.setPen(textColor());
    painter.drawText(rect(), Qt::AlignCenter, shownText());
}

Divider::Divider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(inset, 0, std::max(0, width() - 2 * inset), 1), color::divider());
}

namespace {
QFont countFont() { return systemFont(12, QFont::DemiBold); }
}  // namespace

CountBadge::CountBadge(long long count, QColor tint, QWidget* parent)
    : QWidget(parent), count_(count), tint_(tint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(text());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CountBadge::setCount(long long count) {
    count_ = count;
    setAccessibleName(text());
    updateGeometry();
    update();
}

double CountBadge::digitAdvance() const {
    const QFontMetricsF metrics(countFont());
    double widest = 0;
    for (char d = '0'; d <= '9'; ++d)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(d)));
    return widest;
}

QSize CountBadge::sizeHint() const {
    const QFontMetricsF metrics(countFont());
    const QString t = text();
    double width = 0;
    for (QChar c : t) width += c.isDigit() ? digitAdvance() : metrics.horizontalAdvance(c);
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height())));
}

void CountBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(countFont());
    painter.setPen(tint_);
    const QFontMetricsF metrics(countFont());
    const double cell = digitAdvance();
    double x = 0;
    const double baseline = (height() + metrics.ascent() - metrics.descent()) / 2.0;
    // Each digit centred in a cell as wide as the widest digit.
    for (QChar c : text()) {
        const double advance = metrics.horizontalAdvance(c);
        const double w = c.isDigit() ? cell : advance;
        painter.drawText(QPointF(x + (w - advance) / 2, baseline), QString(c));
        x += w;
    }
}

}  // namespace design_kit
