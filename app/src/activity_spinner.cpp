#include "activity_spinner.h"

#include <QPainter>

namespace korvel::app {

namespace {
constexpr int kSpokes = 12;
}

ActivitySpinner::ActivitySpinner(int diameter, QWidget* parent)
    : QWidget(parent), diameter_(diameter), color_(Qt::white) {
    setFixedSize(diameter_, diameter_);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("In progress"));
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kSpokes;
        update();
    });
}

void ActivitySpinner::setColor(const QColor& color) {
    color_ = color;
    update();
}

void ActivitySpinner::showEvent(QShowEvent*) { timer_.start(); }
void ActivitySpinner::hideEvent(QHideEvent*) { timer_.stop(); }

void ActivitySpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    const double outer = diameter_ / 2.0;
    const double inner = outer * 0.45;
    const double thickness = std::max(1.5, diameter_ / 9.0);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is brightest; the trail fades behind it.
        const int age = (step_ - i + kSpokes) % kSpokes;
        QColor c = color_;
        c.setAlphaF(c.alphaF() * (1.0 - age / double(kSpokes)) * 0.85 + 0.1);
        QPen pen(c, thickness, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.save();
        p.rotate(i * 360.0 / kSpokes);
        p.drawLine(QPointF(0, -inner), QPointF(0, -outer + thickness / 2));
        p.restore();
    }
}

}  // namespace korvel::app
