#include "view_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/utilities/group_naming.h"
#include "design_kit/fonts.h"
#include "design_kit/tokens.h"

namespace korvel::app {

QLabel* makeLabel(const QString& text, const char* face, double size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(design_kit::fontNamed(QString::fromLatin1(face), size));
    design_kit::setForeground(label, color);
    return label;
}

const korvel::SyncGroup* findGroup(const korvel::ImportController& controller, const std::optional<korvel::Uuid>& id) {
    if (!id) return nullptr;
    for (const korvel::SyncGroup& group : *controller.syncGroups)
        if (group.id == *id) return &group;
    return nullptr;
}

bool isScanning(korvel::ScanState state) {
    return state == korvel::ScanState::discovering || state == korvel::ScanState::probing ||
           state == korvel::ScanState::matching;
}

QLabel* makeLabel(const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    design_kit::setForeground(label, color);
    return label;
}

QWidget* makePageHost(const QString& name, QWidget* parent) {
    auto* host = new QWidget(parent);
    host->setObjectName(name);
    host->setAccessibleName(name);
    return host;
}

void fillBackground(QWidget* widget, const QColor& color) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

QWidget* makeInsetDivider(QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(12, 0, 12, 0);
    auto* line = new QWidget(holder);
    line->setFixedHeight(1);
    fillBackground(line, design_kit::color::divider());
    layout->addWidget(line);
    return holder;
}

void paintPeaks(QPainter& painter, const QRect& area, const std::vector<float>& peaks, const QColor& color) {
    if (peaks.empty() || area.width() <= 0) return;
    painter.save();
    painter.setPen(color);
    const double step = double(area.width()) / double(peaks.size());
    const double middle = area.center().y() + 0.5;
    const float loudest = *std::max_element(peaks.begin(), peaks.end());
    const double scale = loudest > 0 ? 1.0 / loudest : 1.0;
    for (int x = 0; x < area.width(); ++x) {
        const auto from = static_cast<std::size_t>(x / step);
        const auto to = std::min(peaks.size(), static_cast<std::size_t>((x + 1) / step) + 1);
        float peak = 0;
        for (std::size_t i = from; i < to; ++i) peak = std::max(peak, peaks[i]);
        const double half = std::max(0.5, std::sqrt(peak * scale) * (area.height() / 2.0 - 2));
        painter.drawLine(QPointF(area.left() + x + 0.5, middle - half), QPointF(area.left() + x + 0.5, middle + half));
    }
    painter.restore();
}

QString secondsText(double seconds, int decimals) {
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 1e15) return {};
    const double scale = std::pow(10.0, decimals);
    const double shown = decimals == 0 ? std::trunc(seconds) : std::round(seconds * scale) / scale;
    if (shown == 0 && seconds > 0) return QString::number(std::ceil(seconds * 1000) / 1000, 'g', 3);
    return QString::number(shown == 0 ? 0.0 : shown, 'f', decimals);
}

void keepTabOrderWithin(QWidget& owner) {
    QList<QWidget*> inside;
    for (QWidget* w = owner.nextInFocusChain(); w != &owner && !w->isWindow(); w = w->nextInFocusChain())
        if (owner.isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) != 0 && !inside.contains(w)) inside << w;
    if (inside.isEmpty()) return;
    // Qt orders only widgets that take focus: the owner takes it for as long as this takes.
    const Qt::FocusPolicy policy = owner.focusPolicy();
    if ((policy & Qt::TabFocus) == 0) owner.setFocusPolicy(Qt::TabFocus);
    QWidget* before = &owner;
    for (QWidget* w : inside) {
        QWidget::setTabOrder(before, w);
        before = w;
    }
    owner.setFocusPolicy(policy);
}

}  // namespace korvel::app

namespace korvel::app {

QString frameRateText(double fps) {
    return QString::fromStdString(korvel::GroupNaming::exactRateText(fps)) + QStringLiteral(" fps");
}

QString videoFormatText(const korvel::MediaAsset& video) {
    const QString size = video.width && video.height ? QStringLiteral("%1x%2").arg(*video.width).arg(*video.height)
                                                     : QStringLiteral("?");
    return size + QLatin1Char(' ') + (video.frameRate ? frameRateText(*video.frameRate) : QStringLiteral("? fps"));
}

}  // namespace korvel::app
