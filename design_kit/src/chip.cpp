#include "design_kit/chip.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/painting.h"
#include "design_kit/tokens.h"

namespace design_kit {

namespace {
constexpr double chipIconSize = 12;
constexpr double chipSpacing = 4;
}  // namespace

ChipColors chipColors(const ChipStyle& style, bool isSelected, const QColor& tint,
                      bool isDisabled) {
    const QColor clear(Qt::transparent);
    const QColor white(Qt::white);
    ChipColors colors;
    switch (style.kind) {
        case ChipStyle::Kind::standard:
            colors.fill = isSelected ? withOpacity(tint, 0.2) : color::chipFill();
            colors.stroke = isSelected ? withOpacity(tint, 0.5) : clear;
            colors.foreground = isSelected ? tint : color::textSecondary();
            break;
        case ChipStyle::Kind::plain:
            colors.fill = clear;
            colors.stroke = isSelected ? withOpacity(tint, 0.5) : color::accentStrokeFaint();
            colors.foreground = isSelected ? tint : color::textSecondary();
            break;
        case ChipStyle::Kind::tabBare:
            colors.fill = clear;
            colors.stroke = clear;
            colors.foreground = isSelected ? white : color::textSecondary();
            break;
        case ChipStyle::Kind::colored:
            colors.fill = isSelected ? withOpacity(style.color, 0.9) : color::chipFill();
            colors.stroke = isSelected ? clear : withOpacity(style.color, 0.3);
            colors.foreground = isSelected ? white : style.color;
            break;
    }
    if (isDisabled) colors.foreground = color::textTertiary();
    return colors;
}

QMargins chipPadding(ChipSize size) {
    return size == ChipSize::compact ? QMargins(8, 4, 8, 4) : QMargins(10, 6, 10, 6);
}

namespace {
void paintChrome(QPainter& painter, const QRectF& rect, const ChipColors& colors) {
    fillRounded(painter, rect, chipCornerRadius, colors.fill);
    strokeRoundedInside(painter, rect, chipCornerRadius, colors.stroke);
}
}  // namespace

ChipChrome::ChipChrome(QWidget* content, bool isSelected, QColor tint, ChipStyle style,
                       ChipSize size, QWidget* parent)
    : QWidget(parent),
      selected_(isSelected),
      tint_(tint.isValid() ? tint : color::accent()),
      style_(style),
      size_(size) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(chipPadding(size_));
    layout->setSpacing(0);
    if (content) layout->addWidget(content);
}

void ChipChrome::setSelected(bool selected) {
    selected_ = selected;
    update();
}

void ChipChrome::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintChrome(painter, rect(), chipColors(style_, selected_, tint_));
}

Chip::Chip(const QString& label, const QString& icon, bool isSelected, QColor tint, ChipStyle style,
           ChipSize size, bool isDisabled, QWidget* trailing, QWidget* parent)
    : QAbstractButton(parent),
      label_(label),
      icon_(icon),
      selected_(isSelected),
      tint_(tint.isValid() ? tint : color::accent()),
      style_(style),
      size_(size),
      trailing_(trailing) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(label_);
    setText(label_);
    setEnabled(!isDisabled);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (trailing_) {
        trailing_->setParent(this);
        trailing_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    relayout();
}

void Chip::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    updateGeometry();
    relayout();
    update();
}

void Chip::setTint(const QColor& tint) {
    tint_ = tint;
    update();
}

void Chip::setChipStyle(const ChipStyle& style) {
    style_ = style;
    update();
}

void Chip::setDisabledChip(bool disabled) { setEnabled(!disabled); }

ChipColors Chip::colors() const { return chipColors(style_, selected_, tint_, !isEnabled()); }

QFont Chip::labelFont() const {
    return korvelFont(14, selected_ ? FontWeight::demiBold : FontWeight::medium);
}

QFont Chip::labelFontIn(double room) const {
    QFont font = labelFont();
    if (!wraps_ || label_.size() < 2) return font;
    const double whole = QFontMetricsF(font).horizontalAdvance(label_);
    if (whole <= room || whole > room * 1.05) return font;
    // The spacing after every character but the last, less a hair for rounding.
    const double tighter = (whole - room) / static_cast<double>(label_.size() - 1) + 0.01;
    font.setLetterSpacing(QFont::AbsoluteSpacing, -tighter);
    return font;
}

QSize Chip::sizeHint() const {
    const QMargins pad = chipPadding(size_);
    const QFontMetricsF metrics(labelFont());
    double width = metrics.horizontalAdvance(label_);
    double height = metrics.height();
    if (!icon_.isEmpty()) {
        width += chipIconSize + (label_.isEmpty() ? 0 : chipSpacing);
        height = std::max(height, chipIconSize);
    }
    if (trailing_) {
        const QSize t = trailing_->sizeHint();
        width += t.width() + chipSpacing;
        height = std::max(height, static_cast<double>(t.height()));
    }
    return QSize(static_cast<int>(std::ceil(width)) + pad.left() + pad.right(),
                 static_cast<int>(std::ceil(height)) + pad.top() + pad.bottom());
}

void Chip::setWrapsLabel(bool wraps) {
    if (wraps_ == wraps) return;
    wraps_ = wraps;
    QSizePolicy policy(wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed,
                       wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wraps);
    setSizePolicy(policy);
    updateGeometry();
}

// The width beside the label: padding, the icon and the trailing widget.
static double chipChromeWidth(ChipSize size, bool icon, bool emptyLabel, const QWidget* trailing) {
    const QMargins pad = chipPadding(size);
    double width = pad.left() + pad.right();
    if (icon) width += chipIconSize + (emptyLabel ? 0 : chipSpacing);
    if (trailing) width += trailing->sizeHint().width() + chipSpacing;
    return width;
}

QSize Chip::minimumSizeHint() const {
    const QSize whole = sizeHint();
    if (!wraps_) return whole;
    const QFontMetricsF metrics(labelFont());
    double widest = 0;
    for (const QString& word : label_.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    const double chrome = chipChromeWidth(size_, !icon_.isEmpty(), label_.isEmpty(), trailing_);
    return QSize(std::min(whole.width(), static_cast<int>(std::ceil(widest + chrome))), whole.height());
}

int Chip::heightForWidth(int width) const {
    const QSize whole = sizeHint();
    if (!wraps_ || width >= whole.width()) return whole.height();
    const QMargins pad = chipPadding(size_);
    const double room = width - chipChromeWidth(size_, !icon_.isEmpty(), label_.isEmpty(), trailing_);
    const QFontMetricsF metrics(labelFontIn(room));
    if (metrics.horizontalAdvance(label_) <= room) return whole.height();
    const QRectF text = metrics.boundingRect(QRectF(0, 0, std::max(1.0, room), 100000), Qt::TextWordWrap, label_);
    const double inner = std::max(text.height(), icon_.isEmpty() ? 0.0 : chipIconSize);
    return std::max(whole.height(), static_cast<int>(std::ceil(inner)) + pad.top() + pad.bottom());
}

void Chip::relayout() {
    if (!trailing_) return;
    const QMargins pad = chipPadding(size_);
    const QSize t = trailing_->sizeHint();
    trailing_->setGeometry(width() - pad.right() - t.width(), (height() - t.height()) / 2,
                           t.width(), t.height());
}

void Chip::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    relayout();
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ChipColors c = colors();
    paintChrome(painter, rect(), c);
    if (showsFocusRing(this)) paintFocusRing(painter, rect(), chipCornerRadius);
    const QMargins pad = chipPadding(size_);
    double x = pad.left();
    const double mid = height() / 2.0;
    if (!icon_.isEmpty()) {
        const QPixmap pixmap = symbolPixmap(icon_, chipIconSize, c.foreground, devicePixelRatioF());
        painter.drawPixmap(QPointF(x, mid - chipIconSize / 2), pixmap);
        x += chipIconSize + chipSpacing;
    }
    painter.setPen(c.foreground);
    const double room = width() - x - pad.right() - (trailing_ ? trailing_->width() + chipSpacing : 0);
    const QFont font = labelFontIn(room);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    if (wraps_ && metrics.horizontalAdvance(label_) > room) {
        painter.drawText(QRectF(x, pad.top(), room, height() - pad.top() - pad.bottom()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, label_);
        return;
    }
    painter.drawText(QPointF(x, mid + (metrics.ascent() - metrics.descent()) / 2), label_);
}

bool Chip::hitButton(const QPoint& pos) const {
    return continuousRoundedRect(rect(), chipCornerRadius)
        .contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void Chip::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) update();
    QAbstractButton::changeEvent(event);
}

}  // namespace design_kit
