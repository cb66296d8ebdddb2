#include "mini_timeline_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/timeline/track_colors.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"
#include "timeline_overlays.h"
#include "timeline_waveform_view.h"

namespace korvel::app {

namespace mini_timeline_parts {
namespace MiniRows = korvel::MiniTimelineLayout;

QFont timelineMonoFont(double size, QFont::Weight weight = QFont::Normal) {
    QFont font = design_kit::systemFont(size, weight);
    font.setStyleHint(QFont::Monospace);
    font.setFamily(QStringLiteral("monospace"));
    return font;
}

QColor trackQColor(const korvel::RgbColor& c) {
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue));
}

// The accent line and head of the playhead with the band of the frame it stands on; it takes
// no clicks, so the lanes under it keep theirs.
class PlayheadLayer final : public QWidget {
  public:
    PlayheadLayer(const korvel::TimelineZoomState* zoom, const double* seconds, const double* frameRate,
                  QWidget* parent)
        : QWidget(parent), zoom_(zoom), seconds_(seconds), frameRate_(frameRate) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double x = zoom_->viewportX(*seconds_);
        const double frameWidth = *frameRate_ > 0 ? zoom_->pixelsPerSecond() / *frameRate_ : 0;
        if (frameWidth > 0) painter.fillRect(QRectF(x, 0, frameWidth, height()), QColor::fromRgbF(1, 1, 1, 0.08f));
        const QColor accent = design_kit::color::accent();
        // A soft shadow under line and head keeps them readable over bright waveforms.
        painter.fillRect(QRectF(x - 1.75, 0, 3.5, height()), QColor::fromRgbF(0, 0, 0, 0.25f));
        painter.fillRect(QRectF(x - 0.75, 0, 1.5, height()), accent);
        QPainterPath head;
        head.moveTo(x - 6, 0);
        head.lineTo(x + 6, 0);
        head.lineTo(x, 9);
        head.closeSubpath();
        painter.fillPath(head, accent);
    }

  private:
    const korvel::TimelineZoomState* zoom_;
    const double* seconds_;
    const double* frameRate_;
};
}  // namespace mini_timeline_parts
using namespace mini_timeline_parts;

// ---- Ruler ----

TimelineRulerView::TimelineRulerView(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Timeline ruler"));
}

void TimelineRulerView::setZoom(const korvel::TimelineZoomState* zoom) {
    zoom_ = zoom;
    update();
}

double TimelineRulerView::rulerInterval(double duration, double width) {
    const double target = duration / (width / 60);
    for (const double rung : {0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0}) {
        if (rung >= target) return rung;
    }
    return 60;
}

QString TimelineRulerView::formatRulerTime(double seconds) {
    const auto whole = static_cast<int64_t>(std::trunc(seconds));
    const int64_t minutes = whole / 60;
    const int64_t rest = whole - minutes * 60;
    return QString::asprintf("%lld:%02lld", static_cast<long long>(minutes), static_cast<long long>(rest));
}

double TimelineRulerView::seekTime(double x) const {
    if (!zoom_) return 0;
    return std::max(std::min(zoom_->clipSeconds(x), zoom_->clipDuration), earliest_);
}

void TimelineRulerView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !zoom_ || width() <= 0) return;
    emit seekRequested(seekTime(event->position().x()));
}

void TimelineRulerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), design_kit::withOpacity(design_kit::color::surface(), 0.5));
    if (!zoom_) return;
    const double total = zoom_->paddedSpanSeconds();
    const double pps = zoom_->pixelsPerSecond();
    if (!(total > 0) || !(pps > 0)) return;
    const QColor shade = QColor::fromRgbF(0, 0, 0, 0.18f);
    const double start = zoom_->viewportX(-zoom_->preRollSeconds);
    painter.fillRect(QRectF(start, 0, zoom_->preRollSeconds * pps, height()), shade);
    const double clipEnd = zoom_->viewportX(zoom_->clipDuration);
    painter.fillRect(QRectF(clipEnd, 0, zoom_->postRollSeconds * pps, height()), shade);

    const double interval = rulerInterval(total, total * pps);
    const auto ticks = static_cast<int64_t>(std::floor(total / interval)) + 1;
    // Only the ticks on screen: at the deepest zoom the span holds thousands.
    const auto first = std::max<int64_t>(0, static_cast<int64_t>(std::floor((zoom_->scrollOffset - 30) / (interval * pps))));
    const QFont font = timelineMonoFont(8);
    painter.setFont(font);
    const QColor tertiary = design_kit::color::textTertiary();
    for (int64_t i = first; i < ticks; ++i) {
        const double x = start + static_cast<double>(i) * interval * pps;
        if (x > width() + 30) break;
        const bool major = i % 5 == 0;
        // A major tick stands on top of its label; a minor one is centred on the ruler's row.
        painter.fillRect(major ? QRectF(x - 0.5, 0, 1, 10) : QRectF(x - 0.5, 7.5, 1, 5), design_kit::color::divider());
        if (!major) continue;
        const double clip = static_cast<double>(i) * interval - zoom_->preRollSeconds;
        const bool outside = clip < 0 || clip > zoom_->clipDuration;
        painter.setPen(outside ? design_kit::withOpacity(tertiary, 0.5) : tertiary);
        // A label is kept whole at the viewport's edges rather than cut in half.
        const QString text = formatRulerTime(clip);
        const double textWidth = QFontMetricsF(font).horizontalAdvance(text) + 2;
        const double left = std::clamp(x - textWidth / 2, 0.0, std::max(width() - textWidth, 0.0));
        painter.drawText(QRectF(left, 10, textWidth, 12), Qt::AlignHCenter | Qt::AlignTop, text);
    }
}

// ---- Track lane ----

TimelineTrackView::TimelineTrackView(QWidget* parent)
    : QWidget(parent), color_(design_kit::color::accent()) {
    setAccessibleName(QStringLiteral("Video track"));
}

void TimelineTrackView::setLabels(const QString& label, const QString& topLabel) {
    label_ = label;
    topLabel_ = topLabel;
    setAccessibleDescription(topLabel.isEmpty() ? label : topLabel + QStringLiteral(" — ") + label);
    update();
}

void TimelineTrackView::setColor(const QColor& color) {
    color_ = color;
    update();
}

void TimelineTrackView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -2);
    QPainterPath shape;
    shape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.fillPath(shape, design_kit::withOpacity(color_, 0.2));
    painter.setPen(QPen(design_kit::withOpacity(color_, 0.4), 1));
    painter.drawPath(shape);

    const QRectF text = QRectF(rect()).adjusted(10, 6, -10, -6);
    double y = text.top();
    if (!topLabel_.isEmpty()) {
        QFont font = design_kit::systemFont(11, QFont::DemiBold);
        const QFontMetricsF metrics(font);
        const double icon = 9;
        const QString shown = metrics.elidedText(topLabel_, Qt::ElideRight, std::max(text.width() - 12 - icon - 4, 0.0));
        const QRectF badge(text.left(), y, std::min(12 + icon + 4 + metrics.horizontalAdvance(shown), text.width()),
                           metrics.height() + 4);
        QPainterPath capsule;
        capsule.addRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter.fillPath(capsule, QColor::fromRgbF(0, 0, 0, 0.4f));
        painter.setPen(QPen(design_kit::withOpacity(color_, 0.6), 1));
        painter.drawPath(capsule);
        painter.drawPixmap(QPointF(badge.left() + 6, badge.center().y() - icon / 2),
                           design_kit::symbolPixmap(QStringLiteral("video.fill"), icon, color_));
        painter.setFont(font);
        painter.setPen(color_);
        painter.drawText(QRectF(badge.left() + 6 + icon + 4, badge.top(), badge.width(), badge.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, shown);
        y = badge.bottom() + 2;
    }
    const QFont font = timelineMonoFont(9);
    painter.setFont(font);
    painter.setPen(design_kit::withOpacity(color_, 0.7));
    painter.drawText(QRectF(text.left(), y, text.width(), QFontMetricsF(font).height()), Qt::AlignLeft | Qt::AlignTop,
                     QFontMetricsF(font).elidedText(label_, Qt::ElideRight, text.width()));
}

// ---- Audio block ----

QColor AudioContainerBlock::cyan() { return QColor::fromRgbF(0.3f, 0.75f, 0.95f); }

AudioContainerBlock::AudioContainerBlock(QWidget* parent) : QWidget(parent), disclosure_(new QToolButton(this)) {
    setAccessibleName(QStringLiteral("Audio block"));
    disclosure_->setAutoRaise(true);
    disclosure_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    disclosure_->setIconSize(QSize(9, 9));
    connect(disclosure_, &QToolButton::clicked, this, &AudioContainerBlock::toggleExpandRequested);
    design_kit::Tooltip::install(disclosure_, QStringLiteral("Expand channels (A)"));
    setContent({}, 0, false, false);
}

void AudioContainerBlock::setContent(const QString& label, int trackCount, bool locked, bool expanded) {
    label_ = label;
    trackCount_ = trackCount;
    locked_ = locked;
    expanded_ = expanded;
    const QColor chevron = design_kit::withOpacity(cyan(), 0.85);
    disclosure_->setIcon(design_kit::symbolIcon(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                                chevron, 9));
    disclosure_->setAccessibleName(expanded ? QStringLiteral("Collapse channels") : QStringLiteral("Expand channels"));
    if (auto* tip = design_kit::Tooltip::of(disclosure_)) tip->deleteLater();
    design_kit::Tooltip::install(disclosure_, expanded ? QStringLiteral("Collapse channels")
                                                       : QStringLiteral("Expand channels (A)"));
    update();
}

QString AudioContainerBlock::channelCountText() const {
    return trackCount_ >= 2 ? QStringLiteral("%1ch").arg(trackCount_) : QString();
}

void AudioContainerBlock::resizeEvent(QResizeEvent*) { disclosure_->setGeometry(6, 0, 14, 14); }

void AudioContainerBlock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.setClipPath(shape);
    if (!expanded_) painter.fillPath(shape, design_kit::withOpacity(cyan(), 0.08));
    painter.fillRect(QRectF(0, 0, width(), MiniRows::audioHeaderHeight), design_kit::withOpacity(cyan(), 0.18));
    if (!expanded_) {
        painter.setPen(QPen(design_kit::withOpacity(cyan(), 0.6), 1));
        painter.drawPath(shape);
    }
    double x = 6 + 14 + 6;
    const QFont name = timelineMonoFont(9);
    painter.setFont(name);
    painter.setPen(Qt::white);
    const double nameWidth = QFontMetricsF(name).horizontalAdvance(label_);
    painter.drawText(QRectF(x, 0, nameWidth + 1, MiniRows::audioHeaderHeight), Qt::AlignLeft | Qt::AlignVCenter, label_);
    x += nameWidth + 6;
    if (const QString count = channelCountText(); !count.isEmpty()) {
        painter.setFont(design_kit::systemFont(8));
        painter.setPen(design_kit::color::textTertiary());
        painter.drawText(QRectF(x, 0, 40, MiniRows::audioHeaderHeight), Qt::AlignLeft | Qt::AlignVCenter, count);
    }
    if (locked_) {
        painter.drawPixmap(QPointF(width() - 6 - 8, 3),
                           design_kit::symbolPixmap(QStringLiteral("lock.fill"), 8, QColor::fromRgbF(0.114f, 0.62f, 0.459f)));
    }
}

// ---- The mini timeline ----

MiniTimelineView::MiniTimelineView(korvel::TimelineZoomState* zoom, QWidget* parent)
    : QWidget(parent),
      zoom_(zoom),
      strip_(new RoutingStripView(this)),
      ruler_(new TimelineRulerView(this)),
      videoLane_(new TimelineTrackView(this)),
      audioBlock_(new AudioContainerBlock(this)),
      playheadLayer_(new PlayheadLayer(zoom, &playheadSeconds_, &frameRate_, this)),
      badge_(new ZoomBadge(this)) {
    setAccessibleName(QStringLiteral("Mini timeline"));
    ruler_->setZoom(zoom_);
    connect(ruler_, &TimelineRulerView::seekRequested, this, &MiniTimelineView::seekRequested);
    connect(audioBlock_, &AudioContainerBlock::toggleExpandRequested, this, [this] {
        setExpanded(!expanded_);
        emit expandedChanged(expanded_);
    });
    connect(badge_, &ZoomBadge::fitRequested, this, [this] {
        zoom_->zoomFit();
        zoomChanged();
    });
    setFixedHeight(miniTimelineHeight());
    buildInteraction();
    rebuildLanes();
}

void MiniTimelineView::setContent(Content content) {
    content_ = std::move(content);
    ruler_->setEarliestSeconds(std::min(content_.audioOffsetSeconds, 0.0));
    videoLane_->setLabels(content_.videoFileName, content_.displayName);
    rebuildLanes();
}

void MiniTimelineView::setExpanded(bool expanded) {
    expanded_ = expanded;
    rebuildLanes();
}

void MiniTimelineView::setPlayhead(double seconds, double frameRate) {
    playheadSeconds_ = seconds;
    frameRate_ = frameRate;
    zoom_->playheadSeconds = seconds;
    playheadLayer_->update();
}

bool MiniTimelineView::showsRoutingStrip() const { return content_.developerMode && !content_.blocks.empty(); }

int MiniTimelineView::miniTimelineHeight() const {
    return static_cast<int>(std::lround(MiniRows::height(content_.channelCount, expanded_, showsRoutingStrip(), 0)));
}

void MiniTimelineView::rebuildLanes() {
    for (TimelineWaveformView* lane : lanes_) delete lane;
    lanes_.clear();
    const bool hasAudio = content_.audioFileName.has_value();
    audioBlock_->setVisible(hasAudio);
    if (hasAudio) {
        audioBlock_->setContent(*content_.audioFileName, content_.channelCount, content_.locked, expanded_);
        const int rows = expanded_ ? std::max(content_.channelCount, 1) : 1;
        for (int row = 0; row < rows; ++row) {
            auto* lane = new TimelineWaveformView(this);
            lane->setZoom(zoom_);
            lane->setPeaks(content_.peaks);
            lane->setOffsetSeconds(content_.audioOffsetSeconds);
            lane->setChannel(expanded_ ? row : TimelineWaveformView::allChannels);
            lane->setColor(expanded_ ? trackQColor(korvel::TrackColors::color(row + 1)) : AudioContainerBlock::cyan());
            lane->setAccessibleName(expanded_ ? QStringLiteral("Channel %1 waveform").arg(row + 1)
                                              : QStringLiteral("Audio waveform"));
            lane->show();
            lanes_.push_back(lane);
        }
    }
    strip_->setVisible(showsRoutingStrip());
    strip_->setBlocks(content_.blocks, zoom_->preRollSeconds, zoom_->paddedSpanSeconds(), content_.trackLabels);
    setFixedHeight(miniTimelineHeight());
    layoutRows();
}

void MiniTimelineView::zoomChanged() {
    layoutRows();
    update();
}

void MiniTimelineView::layoutRows() {
    const double pps = zoom_->pixelsPerSecond();
    const int w = width();
    double y = 0;
    if (showsRoutingStrip()) {
        strip_->setGeometry(0, 0, w, static_cast<int>(MiniRows::routingStripRowHeight));
        strip_->setAxis(zoom_->viewportX(-zoom_->preRollSeconds), zoom_->contentWidth());
        y += MiniRows::routingStripRowHeight + MiniRows::rowGap;
    }
    ruler_->setGeometry(0, static_cast<int>(y), w, static_cast<int>(MiniRows::rulerHeight));
    y += MiniRows::rulerHeight + MiniRows::rowGap;
    const double clipWidth = zoom_->clipDuration * pps;
    videoLane_->setGeometry(QRectF(zoom_->viewportX(0), y, clipWidth, MiniRows::videoLaneHeight).toRect());
    y += MiniRows::videoLaneHeight + MiniRows::rowGap;
    if (content_.audioFileName) {
        const double audioWidth = content_.audioDurationSeconds > 0 ? content_.audioDurationSeconds * pps : clipWidth;
        // A recording that starts before the padded span is drawn from the content's left edge.
        const double audioX = std::max(zoom_->viewportX(content_.audioOffsetSeconds), zoom_->viewportX(-zoom_->preRollSeconds));
        const double body = MiniRows::audioBodyHeight(content_.channelCount, expanded_);
        const double blockHeight = MiniRows::audioHeaderHeight + MiniRows::bestChannelRowHeight + body;
        audioBlock_->setGeometry(QRectF(audioX, y, audioWidth, blockHeight).toRect());
        double laneY = y + MiniRows::audioHeaderHeight + MiniRows::bestChannelRowHeight;
        for (TimelineWaveformView* lane : lanes_) {
            const double laneHeight = expanded_ ? MiniRows::channelRowHeight : MiniRows::collapsedAudioHeight;
            lane->setGeometry(0, static_cast<int>(laneY), w, static_cast<int>(laneHeight));
            laneY += laneHeight + MiniRows::channelRowGap;
        }
    }
    playheadLayer_->setGeometry(rect());
    playheadLayer_->raise();
    placeInteraction();
    badge_->setZoomScale(zoom_->zoomScale);
    badge_->adjustSize();
    badge_->move(8, 8);
    badge_->raise();
    for (QWidget* child : std::initializer_list<QWidget*>{ruler_, videoLane_, audioBlock_, strip_}) child->update();
    for (TimelineWaveformView* lane : lanes_) lane->update();
}

void MiniTimelineView::resizeEvent(QResizeEvent*) {
    // Sub-point changes come from layout rounding and would only shift the zoom anchor.
    if (std::abs(zoom_->viewportWidth - width()) > 0.5) zoom_->viewportWidth = width();
    layoutRows();
}

void MiniTimelineView::wheelEvent(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    // A mouse wheel notch (120) counts as one zoom step of 4 points.
    const double deltaY = !pixels.isNull() ? pixels.y() : event->angleDelta().y() / 30.0;
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        zoom_->cursorViewportX = event->position().x();
        zoomAccumulator_ += deltaY;
        while (std::abs(zoomAccumulator_) >= 4) {
            zoom_->applyZoom(zoomAccumulator_ > 0 ? korvel::TimelineZoomState::zoomInStep
                                                  : korvel::TimelineZoomState::zoomOutStep);
            zoomAccumulator_ += zoomAccumulator_ > 0 ? -4 : 4;
        }
        zoomChanged();
        event->accept();
        return;
    }
    const double deltaX = !pixels.isNull() ? pixels.x() : event->angleDelta().x() / 4.0;
    const double along = deltaX != 0 ? deltaX : deltaY;
    const double limit = std::max(zoom_->contentWidth() - zoom_->viewportWidth, 0.0);
    zoom_->scrollOffset = std::clamp(zoom_->scrollOffset - along, 0.0, limit);
    zoomChanged();
    event->accept();
}

void MiniTimelineView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), design_kit::color::base());
}

}  // namespace korvel::app
