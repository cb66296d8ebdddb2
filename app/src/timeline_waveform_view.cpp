#include "timeline_waveform_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVector>
#include <algorithm>
#include <cmath>

#include "design_kit/tokens.h"

namespace korvel::app {

TimelineWaveformView::TimelineWaveformView(QWidget* parent)
    : QWidget(parent), color_(design_kit::color::cyanElectric()) {
    setAccessibleName(QStringLiteral("Audio waveform"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TimelineWaveformView::setZoom(const korvel::TimelineZoomState* zoom) {
    zoom_ = zoom;
    update();
}

void TimelineWaveformView::setPeaks(std::shared_ptr<const korvel::WaveformPeaks> peaks) {
    peaks_ = std::move(peaks);
    update();
}

void TimelineWaveformView::setOffsetSeconds(double offset) {
    offsetSeconds_ = offset;
    update();
}

void TimelineWaveformView::setChannel(int channel) {
    channel_ = channel;
    update();
}

void TimelineWaveformView::setColor(const QColor& color) {
    color_ = color;
    update();
}

void TimelineWaveformView::setViewportOrigin(double x) {
    origin_ = x;
    update();
}

std::pair<float, float> TimelineWaveformView::columnRange(int x) const {
    if (!zoom_ || !peaks_ || peaks_->sampleRate <= 0) return {0.f, 0.f};
    const double pps = zoom_->pixelsPerSecond();
    if (!(pps > 0)) return {0.f, 0.f};
    const double rate = peaks_->sampleRate;
    const double from = (zoom_->clipSeconds(origin_ + x) - offsetSeconds_) * rate;
    const double to = (zoom_->clipSeconds(origin_ + x + 1) - offsetSeconds_) * rate;
    const auto first = static_cast<int64_t>(std::floor(from));
    const auto last = std::max(static_cast<int64_t>(std::ceil(to)), first + 1);
    const double framesPerPoint = rate / pps;
    if (channel_ != allChannels) return peaks_->range(channel_, first, last, framesPerPoint);
    std::pair<float, float> folded{0.f, 0.f};
    for (int c = 0; c < peaks_->channels; ++c) {
        const auto [lo, hi] = peaks_->range(c, first, last, framesPerPoint);
        folded = {std::min(folded.first, lo), std::max(folded.second, hi)};
    }
    return folded;
}

void TimelineWaveformView::paintEvent(QPaintEvent* event) {
    if (!zoom_ || !peaks_) return;
    const QRect dirty = event->rect();
    const double middle = height() / 2.0;
    const double scale = height() / 2.0 - 1;
    QPainter painter(this);
    for (int x = dirty.left(); x <= dirty.right(); ++x) {
        const auto [lo, hi] = columnRange(x);
        if (lo == 0.f && hi == 0.f) continue;
        // A silent stretch still shows as a hairline so the recording's extent stays visible.
        const double top = middle - std::max(hi * scale, 0.5);
        const double bottom = middle - std::min(lo * scale, -0.5);
        // The pixels a 1 pt line from top to bottom with square ends covers, filled directly:
        // a stroke per column costs several times as much.
        painter.fillRect(QRectF(x, top - 0.5, 1, bottom - top + 1), color_);
    }
}

}  // namespace korvel::app
