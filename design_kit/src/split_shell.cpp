#include "design_kit/split_shell.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "design_kit/painting.h"
#include "design_kit/tokens.h"

namespace design_kit {

double dragSidebarWidth(double startWidth, double translation, double minWidth, double maxWidth) {
    double proposed = startWidth + translation;
    if (proposed < minWidth) proposed = minWidth;
    if (!(proposed < maxWidth)) proposed = maxWidth;
    return proposed;
}

// The transparent strip on the card's right edge that resizes the sidebar.
class SplitShellHandle : public QWidget {
  public:
    explicit SplitShellHandle(SplitShell* shell) : QWidget(shell), shell_(shell) {
        setCursor(Qt::SizeHorCursor);
        setAccessibleName(QStringLiteral("Resize Sidebar"));
        setAttribute(Qt::WA_TranslucentBackground);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        pressX_ = event->globalPosition().x();
        dragging_ = false;
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!pressX_) return;
        const double translation = event->globalPosition().x() - *pressX_;
        // The gesture starts only once the pointer has moved at least a point.
        if (!dragging_ && std::abs(translation) < 1) return;
        dragging_ = true;
        shell_->dragChanged(translation);
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        if (dragging_) shell_->dragEnded();
        pressX_.reset();
        dragging_ = false;
    }

  private:
    SplitShell* shell_;
    std::optional<double> pressX_;
    bool dragging_ = false;
};

SplitShell::SplitShell(const Options& options, QWidget* parent)
    : QWidget(parent),
      options_(options),
      handle_(new SplitShellHandle(this)),
      sidebarWidth_(options.idealSidebarWidth) {
    if (!options_.baseColor.isValid()) options_.baseColor = color::base();
    if (!options_.sidebarCardColor.isValid()) options_.sidebarCardColor = color::surface();
    setAttribute(Qt::WA_OpaquePaintEvent);
    relayout();
}

void SplitShell::setSidebar(QWidget* sidebar) {
    delete sidebar_;
    sidebar_ = sidebar;
    if (sidebar_) {
        sidebar_->setParent(this);
        sidebar_->setVisible(!collapsed_ || slide_ < 1);
    }
    handle_->raise();
    relayout();
}

void SplitShell::setContent(QWidget* content) {
    delete content_;
    content_ = content;
    if (content_) {
        content_->setParent(this);
        content_->show();
    }
    handle_->raise();
    relayout();
}

void SplitShell::setColors(const QColor& base, const QColor& sidebarCard) {
    options_.baseColor = base;
    options_.sidebarCardColor = sidebarCard;
    update();
}

void SplitShell::setSidebarCollapsed(bool collapsed, int animationMs) {
    if (collapsed == collapsed_) return;
    collapsed_ = collapsed;
    if (slideAnimation_) slideAnimation_->stop();
    const double target = collapsed ? 1.0 : 0.0;
    if (animationMs <= 0) {
        slide_ = target;
        relayout();
        return;
    }
    if (!slideAnimation_) {
        slideAnimation_ = new QVariantAnimation(this);
        slideAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
        connect(slideAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            slide_ = v.toDouble();
            relayout();
        });
    }
    slideAnimation_->setDuration(animationMs);
    slideAnimation_->setStartValue(slide_);
    slideAnimation_->setEndValue(target);
    slideAnimation_->start();
}

void SplitShell::dragChanged(double translation) {
    const double start = dragStartWidth_.value_or(sidebarWidth_);
    dragStartWidth_ = start;
    const double width =
        dragSidebarWidth(start, translation, options_.minSidebarWidth, options_.maxSidebarWidth);
    if (width != sidebarWidth_) {
        sidebarWidth_ = width;
        relayout();
        emit sidebarWidthChanged(sidebarWidth_);
    }
}

void SplitShell::dragEnded() { dragStartWidth_.reset(); }

QRect SplitShell::sidebarCardRect() const {
    const double shift = slide_ * (sidebarWidth_ + 2 * cardPadding);
    return QRect(static_cast<int>(std::lround(cardPadding - shift)), cardPadding,
                 static_cast<int>(std::lround(sidebarWidth_)),
                 std::max(0, height() - 2 * cardPadding));
}

QWidget* SplitShell::resizeHandle() const { return handle_; }

void SplitShell::relayout() {
    const QRect card = sidebarCardRect();
    const bool sidebarShown = slide_ < 1.0;
    if (sidebar_) {
        sidebar_->setVisible(sidebarShown);
        sidebar_->setGeometry(card);
    }
    // The handle lies over the card's right padding plus one point; only that point is laid out.
    handle_->setVisible(!collapsed_ && slide_ == 0.0);
    handle_->setGeometry(card.right() + 1, 0, handleWidth, height());
    const int contentLeft = sidebarShown ? std::max(0, card.right() + 1 + cardPadding + 1) : 0;
    if (content_) content_->setGeometry(contentLeft, 0, width() - contentLeft, height());
    handle_->raise();
    update();
}

void SplitShell::resizeEvent(QResizeEvent*) { relayout(); }

void SplitShell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintHudGround(painter, rect(), options_.baseColor, options_.baseOpacity);
    if (slide_ < 1.0) {
        const QRectF card = sidebarCardRect();
        fillRounded(painter, card, CornerRadius::panel,
                    withOpacity(options_.sidebarCardColor, options_.sidebarCardOpacity));
        strokeRoundedInside(painter, card, CornerRadius::panel, QColor::fromRgbF(1, 1, 1, 0.06f));
    }
}

}  // namespace design_kit
