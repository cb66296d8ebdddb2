#include "design_kit/floating_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/painting.h"
#include "design_kit/status.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"

namespace design_kit {

namespace {

// A borderless symbol button of the panel header.
class HeaderButton : public QAbstractButton {
  public:
    HeaderButton(const QString& symbol, const QString& name, QWidget* parent)
        : QAbstractButton(parent), symbol_(symbol) {
        setAccessibleName(name);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(16, 16);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const double glyph = 11;
        painter.drawPixmap(
            QPointF((width() - glyph) / 2, (height() - glyph) / 2),
            symbolPixmap(symbol_, glyph, color::textTertiary(), devicePixelRatioF()));
    }

  private:
    QString symbol_;
};

QLabel* symbolLabel(const QString& symbol, double size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(symbolPixmap(symbol, size, color, parent->devicePixelRatioF()));
    label->setFixedSize(static_cast<int>(size), static_cast<int>(size));
    return label;
}

}  // namespace

FloatingPanel::FloatingPanel(const QString& title, const QString& icon,
                             std::function<void()> onExpand, std::function<void()> onClose,
                             QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(title);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 8);
    header->setSpacing(8);
    if (!icon.isEmpty()) header->addWidget(symbolLabel(icon, 12, color::textSecondary(), this));
    header->addWidget(new SectionHeader(title, this));
    header->addStretch(1);
    if (onExpand) {
        auto* expand = new HeaderButton("arrow.up.left.and.arrow.down.right", "Expand", this);
        connect(expand, &QAbstractButton::clicked, this, [onExpand] { onExpand(); });
        Tooltip::install(expand, "Expand");
        header->addWidget(expand);
        expand_ = expand;
    }
    if (onClose) {
        auto* close = new HeaderButton("xmark", "Close", this);
        connect(close, &QAbstractButton::clicked, this, [onClose] { onClose(); });
        Tooltip::install(close, "Close");
        header->addWidget(close);
        close_ = close;
    }
    stack->addLayout(header);

    content_ = new QVBoxLayout;
    content_->setContentsMargins(12, 0, 12, 12);
    content_->setSpacing(8);
    stack->addLayout(content_);
    // Header and content stay at the top; the card takes the rest of the height.
    stack->addStretch(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

void FloatingPanel::setContent(QWidget* content) { content_->addWidget(content); }

void FloatingPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    fillRounded(painter, rect(), CornerRadius::panel, color::cardFill());
    strokeRoundedInside(painter, rect(), CornerRadius::panel, QColor::fromRgbF(1, 1, 1, 0.06f));
}

KitGlassSection::KitGlassSection(const QString& title, const QString& icon, QWidget* parent)
    : FloatingPanel(title, icon, {}, {}, parent) {}

FloatingPanelColumn::FloatingPanelColumn(double width, HorizontalEdge edge, QWidget* parent)
    : QWidget(parent), edge_(edge) {
    setFixedWidth(static_cast<int>(width));
    column_ = new QVBoxLayout(this);
    column_->setSpacing(8);
    column_->setContentsMargins(edge == HorizontalEdge::leading ? 8 : 0, 8,
                                edge == HorizontalEdge::trailing ? 8 : 0, 8);
}

void FloatingPanelColumn::addPanel(QWidget* panel) { column_->addWidget(panel); }

namespace {
// Where the column rests at its edge of the parent, and where it hides beyond it.
QPoint restingPos(const QWidget* column, HorizontalEdge edge) {
    const QWidget* parent = column->parentWidget();
    if (!parent) return column->pos();
    return {edge == HorizontalEdge::leading ? 0 : parent->width() - column->width(), column->y()};
}
QPoint hiddenPos(const QWidget* column, HorizontalEdge edge) {
    const QWidget* parent = column->parentWidget();
    if (!parent) return column->pos();
    return {edge == HorizontalEdge::leading ? -column->width() : parent->width(), column->y()};
}
}  // namespace

void FloatingPanelColumn::slideIn(bool animated) {
    QWidget::show();
    if (!animated || !parentWidget()) {
        move(restingPos(this, edge_));
        return;
    }
    auto* slide = new QPropertyAnimation(this, "pos", this);
    slide->setDuration(200);
    slide->setEasingCurve(QEasingCurve::InOutCubic);
    slide->setStartValue(hiddenPos(this, edge_));
    slide->setEndValue(restingPos(this, edge_));
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void FloatingPanelColumn::slideOut(bool animated) {
    if (!animated || !parentWidget()) {
        QWidget::hide();
        return;
    }
    auto* slide = new QPropertyAnimation(this, "pos", this);
    slide->setDuration(200);
    slide->setEasingCurve(QEasingCurve::InOutCubic);
    slide->setStartValue(pos());
    slide->setEndValue(hiddenPos(this, edge_));
    connect(slide, &QAbstractAnimation::finished, this, &QWidget::hide);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

PanelToggleButton::PanelToggleButton(const QString& icon, bool isActive, const QString& help,
                                     QWidget* parent)
    : QAbstractButton(parent), icon_(icon), active_(isActive), help_(help) {
    setAccessibleName(help_);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    Tooltip::install(this, help_);
}

void PanelToggleButton::setActive(bool active) {
    active_ = active;
    update();
}

void PanelToggleButton::setLook(const QString& icon, const QString& help) {
    icon_ = icon;
    if (help != help_) {
        help_ = help;
        setAccessibleName(help_);
        if (Tooltip* tooltip = Tooltip::of(this)) tooltip->setText(help_);
    }
    update();
}

QColor PanelToggleButton::symbolColor() const {
    return active_ ? color::accent() : color::textSecondary();
}

QSize PanelToggleButton::sizeHint() const { return {20, 20}; }

void PanelToggleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double glyph = 14;
    painter.drawPixmap(QPointF((width() - glyph) / 2, (height() - glyph) / 2),
                       symbolPixmap(icon_, glyph, symbolColor(), devicePixelRatioF()));
}

}  // namespace design_kit
