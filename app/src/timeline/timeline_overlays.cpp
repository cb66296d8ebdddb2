#include "timeline/timeline_overlays.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/tooltip.h"

namespace korvel::app {

namespace {
constexpr double boxPaddingX = 10;
constexpr double boxPaddingY = 6;
constexpr double lineGap = 2;
constexpr double labelWidth = 38;
constexpr double labelGap = 6;

QFont monospaced(double size, QFont::Weight weight) {
    QFont font = design_kit::systemFont(size, weight);
    font.setStyleHint(QFont::Monospace);
    font.setFamily(QStringLiteral("monospace"));
    return font;
}

struct Line {
    QString label;
    QString value;
    QFont font;
    QColor color;
};

std::vector<Line> linesOf(const korvel::TimecodeOverlay::Lines& lines) {
    const QFont value = monospaced(12, QFont::DemiBold);
    std::vector<Line> out{{QStringLiteral("VIDEO"), QString::fromStdString(lines.video), value, Qt::white},
                          {QStringLiteral("AUDIO"), QString::fromStdString(lines.audio), value, Qt::white}};
    if (lines.nudge) {
        out.push_back({QStringLiteral("NUDGE"), QString::fromStdString(*lines.nudge),
                       monospaced(11, QFont::Medium), QColor(255, 214, 10)});
    }
    return out;
}
}  // namespace

TimecodeOverlayView::TimecodeOverlayView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("Timecode"));
}

void TimecodeOverlayView::setLines(const korvel::TimecodeOverlay::Lines& lines) {
    lines_ = lines;
    setAccessibleDescription(QString::fromStdString(lines.video + " / " + lines.audio));
    updateGeometry();
    update();
}

QSize TimecodeOverlayView::sizeHint() const {
    double width = 0;
    double height = 0;
    for (const auto& line : linesOf(lines_)) {
        const QFontMetricsF metrics(line.font);
        width = std::max(width, metrics.horizontalAdvance(line.value));
        height += metrics.height() + lineGap;
    }
    return QSizeF(labelWidth + labelGap + width + 2 * boxPaddingX,
                  height - lineGap + 2 * boxPaddingY)
        .toSize() + QSize(1, 1);
}

void TimecodeOverlayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(box, QColor(0, 0, 0, 178));
    const QFont labelFont = monospaced(8, QFont::Bold);
    double y = boxPaddingY;
    for (const auto& line : linesOf(lines_)) {
        const double rowHeight = QFontMetricsF(line.font).height();
        painter.setFont(labelFont);
        painter.setPen(QColor(255, 255, 255, 178));
        painter.drawText(QRectF(boxPaddingX, y, labelWidth, rowHeight),
                         Qt::AlignRight | Qt::AlignVCenter, line.label);
        painter.setFont(line.font);
        painter.setPen(line.color);
        painter.drawText(QRectF(boxPaddingX + labelWidth + labelGap, y, width(), rowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, line.value);
        y += rowHeight + lineGap;
    }
}

QColor LockedOverlay::lockGreen() { return QColor::fromRgbF(0.114f, 0.62f, 0.459f); }

LockedOverlay::LockedOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("Sync locked"));
}

void LockedOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor green = lockGreen();
    green.setAlphaF(0.35f);
    painter.setPen(QPen(green, 1.2));
    const int w = width();
    const int h = height();
    for (int x = -h; x <= w + h; x += 8) painter.drawLine(QLineF(x, 0, x + h, h));
}

ZoomBadge::ZoomBadge(QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), fit_(new QPushButton(QStringLiteral("\u2194"), this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(4);
    label_->setFont(design_kit::korvelFont(12, design_kit::FontWeight::regular));
    label_->setAccessibleName(QStringLiteral("Zoom"));
    fit_->setFlat(true);
    fit_->setAccessibleName(QStringLiteral("Fit zoom"));
    design_kit::Tooltip::install(fit_, QStringLiteral("Fit zoom (press 0)"));
    auto* glass = new QLabel(this);
    glass->setPixmap(design_kit::symbolIcon(QStringLiteral("magnifyingglass"), QColor(255, 255, 255, 217), 10)
                         .pixmap(10, 10));
    row->addWidget(glass);
    row->addWidget(label_);
    row->addWidget(fit_);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 255, 255, 217));
    palette.setColor(QPalette::ButtonText, QColor(255, 255, 255, 217));
    setPalette(palette);
    connect(fit_, &QPushButton::clicked, this, &ZoomBadge::fitRequested);
    setZoomScale(1);
}

void ZoomBadge::setZoomScale(double zoomScale) {
    const auto text = korvel::TimelineZoomState::zoomBadgeText(zoomScale);
    label_->setText(text ? QString::fromStdString(*text) : QString());
    setVisible(text.has_value());
}

QString ZoomBadge::text() const { return label_->text(); }

void ZoomBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(capsule, QColor(0, 0, 0, 140));
}

}  // namespace korvel::app
