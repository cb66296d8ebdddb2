#include "design_kit/traffic_lights.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include "design_kit/icons.h"

namespace design_kit {

void zoomWindow(QWidget* window) {
    if (!window) return;
    if (window->isMaximized()) {
        window->showNormal();
    } else {
        window->showMaximized();
    }
}

class TrafficLight : public QAbstractButton {
  public:
    TrafficLight(TrafficLights* group, QColor color, QString symbol, const QString& name)
        : QAbstractButton(group), group_(group), color_(color), symbol_(std::move(symbol)) {
        setAccessibleName(name);
        setFixedSize(12, 12);
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const bool lit = group_->isHovering();
        painter.setBrush(lit ? color_ : TrafficLights::idleColor());
        painter.drawEllipse(QRectF(0, 0, 12, 12));
        if (lit) {
            const double glyph = 8;
            painter.drawPixmap(QPointF(2, 2),
                               drawnSymbolPixmap(symbol_, glyph, QColor::fromRgbF(0, 0, 0, 0.55f),
                                                 devicePixelRatioF()));
        }
    }

  private:
    TrafficLights* group_;
    QColor color_;
    QString symbol_;
};

const QColor& TrafficLights::idleColor() {
    static const QColor c = QColor::fromRgbF(1, 1, 1, 0.22f);
    return c;
}
const QColor& TrafficLights::redColor() {
    static const QColor c = QColor::fromRgbF(1.0f, 0.373f, 0.341f);
    return c;
}
const QColor& TrafficLights::yellowColor() {
    static const QColor c = QColor::fromRgbF(0.996f, 0.737f, 0.18f);
    return c;
}
const QColor& TrafficLights::greenColor() {
    static const QColor c = QColor::fromRgbF(0.157f, 0.784f, 0.251f);
    return c;
}

TrafficLights::TrafficLights(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(QStringLiteral("Window Controls"));
    setFixedSize(52, 12);
    lights_[0] = new TrafficLight(this, redColor(), "xmark", QStringLiteral("Close"));
    lights_[1] = new TrafficLight(this, yellowColor(), "minus", QStringLiteral("Minimize"));
    lights_[2] = new TrafficLight(this, greenColor(), "arrow.up.left.and.arrow.down.right",
                                  QStringLiteral("Zoom"));
    for (int i = 0; i < 3; ++i) lights_[i]->move(i * 20, 0);
    // Each acts on the hosting window once it is known; before that, a click does nothing.
    connect(lights_[0], &QAbstractButton::clicked, this, [this] {
        if (window_) window_->close();
    });
    connect(lights_[1], &QAbstractButton::clicked, this, [this] {
        if (window_) window_->showMinimized();
    });
    connect(lights_[2], &QAbstractButton::clicked, this, [this] { zoomWindow(window_); });
}

QAbstractButton* TrafficLights::closeButton() const { return lights_[0]; }
QAbstractButton* TrafficLights::minimizeButton() const { return lights_[1]; }
QAbstractButton* TrafficLights::zoomButton() const { return lights_[2]; }

void TrafficLights::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    for (auto* light : lights_) light->update();
}

void TrafficLights::grabWindow() {
    QWidget* current = window();
    // Written only when the window changed, so staying in one window writes it once.
    if (current != window_.data()) window_ = current;
}

bool TrafficLights::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Enter:
            setHovering(true);
            break;
        case QEvent::Leave:
            setHovering(false);
            break;
        case QEvent::Show:
        case QEvent::ParentChange:
            // After the current layout pass, like a window read once the view is placed.
            QTimer::singleShot(0, this, &TrafficLights::grabWindow);
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

WindowGrabber::WindowGrabber(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void WindowGrabber::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (QWindow* handle = window()->windowHandle()) {
            handle->startSystemMove();
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void WindowGrabber::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) zoomWindow(window());
}

}  // namespace design_kit
