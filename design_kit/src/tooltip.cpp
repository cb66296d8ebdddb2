#include "design_kit/tooltip.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <cmath>

#include "design_kit/fonts.h"
#include "design_kit/painting.h"
#include "design_kit/tokens.h"

namespace design_kit {

namespace {
constexpr double padX = 8;
constexpr double padY = 4;
constexpr double lineGap = 2;
constexpr int offset = 30;
constexpr int textFlags = Qt::AlignHCenter | Qt::TextWordWrap;

QFont textFont() { return korvelFont(12, FontWeight::medium); }
QFont shortcutFont() { return korvelFont(12, FontWeight::regular); }

QRectF wrapped(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    return metrics.boundingRect(QRectF(0, 0, TooltipBubble::maxWidth - 2 * padX, 1e6), textFlags,
                                text);
}

// Another window coming up while the pointer is over a tooltip's widget: a sheet or a popover
// the widget opened, an alert, a menu. The bubble is drawn on the widget's window, so it would
// stay behind or beside that window, and the window system need not tell the widget the pointer
// left: a modal sheet sends a leave only when the window system had said the pointer was over
// the window, and a popover takes the pointer without one. The pointer counts as gone; the
// bubble comes again once it enters anew.
class WindowWatch final : public QObject {
  public:
    WindowWatch(Tooltip* tooltip, QWidget* target)
        : QObject(tooltip), tooltip_(tooltip), target_(target) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* shown = static_cast<QWidget*>(watched);
        if (shown->isWindow() && target_ && shown != target_->window()) tooltip_->hoverLeft();
        return false;
    }

  private:
    Tooltip* tooltip_;
    QPointer<QWidget> target_;
};
}  // namespace

Tooltip* Tooltip::install(QWidget* target, const QString& text, std::optional<QString> shortcut,
                          Edge edge) {
    if (Tooltip* existing = of(target)) delete existing;
    return new Tooltip(target, text, std::move(shortcut), edge);
}

Tooltip* Tooltip::of(const QWidget* target) {
    return target ? target->findChild<Tooltip*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

Tooltip::Tooltip(QWidget* target, const QString& text, std::optional<QString> shortcut, Edge edge)
    : QObject(target), target_(target), text_(text), shortcut_(std::move(shortcut)), edge_(edge) {
    target->installEventFilter(this);
    target->setAttribute(Qt::WA_Hover);
    target->setAccessibleDescription(text_);
    if (target->accessibleName().isEmpty()) target->setAccessibleName(text_);
}

Tooltip::~Tooltip() { delete bubble_.data(); }

void Tooltip::setText(const QString& text) {
    text_ = text;
    if (target_) target_->setAccessibleDescription(text_);
    if (bubble_) {
        hide();
        show();
    }
}

bool Tooltip::isShown() const { return bubble_ != nullptr; }

QWidget* Tooltip::bubble() const { return bubble_; }

void Tooltip::hoverEntered() {
    hovering_ = true;
    if (!windowWatch_) {
        windowWatch_ = new WindowWatch(this, target_);
        QCoreApplication::instance()->installEventFilter(windowWatch_);
    }
    // Every entry starts its own delay; none is cancelled, so the first to expire while the
    // pointer is over the widget shows the bubble.
    QTimer::singleShot(delayMs, this, &Tooltip::delayExpired);
}

void Tooltip::hoverLeft() {
    hovering_ = false;
    // Deleted later: the watch may be what calls this, from the application's event filters.
    if (QObject* watch = windowWatch_.data()) {
        windowWatch_ = nullptr;
        QCoreApplication::instance()->removeEventFilter(watch);
        watch->deleteLater();
    }
    hide();
}

void Tooltip::delayExpired() {
    if (hovering_ && !bubble_) show();
}

bool Tooltip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target_) {
        switch (event->type()) {
            case QEvent::Enter:
                hoverEntered();
                break;
            case QEvent::Leave:
            case QEvent::Hide:
            // A wheel turned over the widget scrolls it from under the pointer, and no leave follows.
            case QEvent::Wheel:
                hoverLeft();
                break;
            default:
                break;
        }
    }
    return false;
}

void Tooltip::show() {
    if (!target_ || !target_->isVisible()) return;
    QWidget* host = target_->window();
    auto* bubble = new TooltipBubble(text_, shortcut_, host);
    bubble->resize(bubble->sizeHint());
    const QRect target(target_->mapTo(host, QPoint(0, 0)), target_->size());
    const int x = target.center().x() + 1 - bubble->width() / 2;
    const int y = edge_ == Edge::top ? target.top() - offset
                                     : target.bottom() + 1 + offset - bubble->height();
    bubble->move(x, y);
    auto* fade = new QGraphicsOpacityEffect(bubble);
    fade->setOpacity(0);
    bubble->setGraphicsEffect(fade);
    bubble->show();
    bubble->raise();
    auto* animation = new QPropertyAnimation(fade, "opacity", bubble);
    animation->setDuration(100);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    bubble_ = bubble;
}

void Tooltip::hide() {
    // Gone from the screen at once, without a fade. The bubble is deleted once control is back
    // in the event loop: the target is also hidden while its window is being destroyed, and the
    // window is then walking its children, the bubble among them, so deleting it here would
    // leave the window with a dangling child.
    if (TooltipBubble* bubble = bubble_.data()) {
        bubble_ = nullptr;
        bubble->hide();
        bubble->deleteLater();
    }
}

TooltipBubble::TooltipBubble(const QString& text, std::optional<QString> shortcut, QWidget* parent)
    : QWidget(parent), text_(text), shortcut_(std::move(shortcut)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(text_);
}

QColor TooltipBubble::fillColor() { return QColor::fromRgbF(0.17f, 0.17f, 0.18f); }

QSize TooltipBubble::sizeHint() const {
    const QRectF main = wrapped(textFont(), text_);
    double width = main.width();
    double height = main.height();
    if (shortcut_) {
        const QRectF second = wrapped(shortcutFont(), *shortcut_);
        width = std::max(width, second.width());
        height += lineGap + second.height();
    }
    return QSize(static_cast<int>(std::ceil(width + 2 * padX)),
                 static_cast<int>(std::ceil(height + 2 * padY)));
}

void TooltipBubble::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRounded(painter, rect(), 6, fillColor());
    strokeRoundedInside(painter, rect(), 6, QColor::fromRgbF(1, 1, 1, 0.08f));
    const QRectF main = wrapped(textFont(), text_);
    const QRectF area(padX, padY, width() - 2 * padX, main.height());
    painter.setFont(textFont());
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.9f));
    painter.drawText(area, textFlags, text_);
    if (shortcut_) {
        const QRectF second = wrapped(shortcutFont(), *shortcut_);
        painter.setFont(shortcutFont());
        painter.setPen(color::textTertiary());
        painter.drawText(QRectF(padX, area.bottom() + lineGap, area.width(), second.height()),
                         textFlags, *shortcut_);
    }
}

}  // namespace design_kit
