#include "design_kit/backgrounds.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "design_kit/painting.h"

namespace design_kit {

GlassFrame::GlassFrame(Kind kind, double cornerRadius, double opacity, QWidget* parent)
    : QWidget(parent), kind_(kind), cornerRadius_(cornerRadius), opacity_(opacity) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void GlassFrame::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

void GlassFrame::setOpacity(double opacity) {
    opacity_ = opacity;
    update();
}

void GlassFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF area = rect();
    switch (kind_) {
        case Kind::regular:
            paintGlass(painter, area, cornerRadius_, opacity_, GlassBorder::regular);
            break;
        case Kind::compact:
            paintGlass(painter, area, cornerRadius_, opacity_, GlassBorder::compact);
            break;
        case Kind::edgeToEdge:
            paintGlassEdgeToEdge(painter, area, opacity_);
            break;
    }
}

HudBackground::HudBackground(QColor color, double opacity, QWidget* parent)
    : QWidget(parent), color_(color), opacity_(opacity) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void HudBackground::setTint(const QColor& color, double opacity) {
    color_ = color;
    opacity_ = opacity;
    update();
}

void HudBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintHudBackground(painter, rect(), color_, opacity_);
}

void applyElevation(QWidget* widget, Elevation elevation) {
    const Shadow shadow = elevationShadow(elevation);
    auto* effect = new QGraphicsDropShadowEffect(widget);
    effect->setColor(shadow.color);
    // The design's radius is the blur's reach on each side, which Qt calls its blur radius
    // when given twice over (Qt's blur radius spans the whole transition).
    effect->setBlurRadius(shadow.radius * 2);
    effect->setOffset(shadow.offset);
    widget->setGraphicsEffect(effect);
}

namespace {

// Turns presses near the edges of a frameless window into system resizes.
class EdgeResizer : public QObject {
  public:
    EdgeResizer(QWidget* window, int margin) : QObject(window), window_(window), margin_(margin) {}

    Qt::Edges edgesAt(const QPoint& globalPos) const {
        const QPoint pos = window_->mapFromGlobal(globalPos);
        const QRect r = window_->rect();
        Qt::Edges edges;
        if (window_->isMaximized() || window_->isFullScreen()) return edges;
        if (pos.x() < margin_) edges |= Qt::LeftEdge;
        if (pos.x() >= r.width() - margin_) edges |= Qt::RightEdge;
        if (pos.y() < margin_) edges |= Qt::TopEdge;
        if (pos.y() >= r.height() - margin_) edges |= Qt::BottomEdge;
        return edges;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != window_) return false;
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            const Qt::Edges edges = edgesAt(mouse->globalPosition().toPoint());
            if (edges && window_->windowHandle()) {
                window_->windowHandle()->startSystemResize(edges);
                return true;
            }
        } else if (event->type() == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons() != Qt::NoButton) return false;
            updateCursor(edgesAt(mouse->globalPosition().toPoint()));
        } else if (event->type() == QEvent::Leave && watched == window_) {
            updateCursor({});
        }
        return false;
    }

  private:
    void updateCursor(Qt::Edges edges) {
        Qt::CursorShape shape = Qt::ArrowCursor;
        const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
        const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
        if (horizontal && vertical) {
            const bool main = (edges & Qt::LeftEdge && edges & Qt::TopEdge) ||
                              (edges & Qt::RightEdge && edges & Qt::BottomEdge);
            shape = main ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
        } else if (horizontal) {
            shape = Qt::SizeHorCursor;
        } else if (vertical) {
            shape = Qt::SizeVerCursor;
        }
        if (shape == Qt::ArrowCursor) {
            if (overridden_) window_->unsetCursor();
            overridden_ = false;
        } else {
            window_->setCursor(shape);
            overridden_ = true;
        }
    }

    QWidget* window_;
    int margin_;
    bool overridden_ = false;
};

}  // namespace

void configureFramelessWindow(QWidget* window, std::optional<QSize> minSize, int resizeMargin) {
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    if (minSize) window->setMinimumSize(*minSize);
    window->setMouseTracking(true);
    // Children see the presses first; an application-wide filter sees them all and keeps only
    // those inside this window's edge margin.
    qApp->installEventFilter(new EdgeResizer(window, resizeMargin));
}

}  // namespace design_kit
