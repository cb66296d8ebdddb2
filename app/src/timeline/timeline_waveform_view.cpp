#include "timeline/timeline_waveform_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "design_kit/tokens.h"
#include "timeline/kept_layer.h"

namespace korvel::app {

TimelineWaveformView::TimelineWaveformView(QWidget* parent)
    : QWidget(parent), color_(design_kit::color::cyanElectric()) {
    setAccessibleName(QStringLiteral("Audio waveform"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TimelineWaveformView::setZoom(const korvel::TimelineZoomState* zoom) {
    zoom_ = zoom;
    discardPicture();
}

void TimelineWaveformView::setPeaks(std::shared_ptr<const korvel::WaveformPeaks> peaks) {
    peaks_ = std::move(peaks);
    discardPicture();
}

void TimelineWaveformView::setOffsetSeconds(double offset) {
    if (offset == offsetSeconds_) return;
    offsetSeconds_ = offset;
    discardPicture();
}

void TimelineWaveformView::setChannel(int channel) {
    channel_ = channel;
    discardPicture();
}

void TimelineWaveformView::setColor(const QColor& color) {
    color_ = color;
    discardPicture();
}

void TimelineWaveformView::setViewportOrigin(double x) {
    if (x == origin_) return;
    origin_ = x;
    discardPicture();
}

void TimelineWaveformView::discardPicture() {
    pictureKey_.reset();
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

// ---- One pass over the columns ----

TimelineWaveformView::ColumnWalk::ColumnWalk(const TimelineWaveformView& view) : view_(view) {
    const korvel::WaveformPeaks* peaks = view.peaks_.get();
    if (!view.zoom_ || !peaks || peaks->sampleRate <= 0 || peaks->levels.empty()) return;
    const double pps = view.zoom_->pixelsPerSecond();
    if (!(pps > 0)) return;
    if (view.channel_ != allChannels && (view.channel_ < 0 || view.channel_ >= peaks->channels)) return;
    const korvel::WaveformPeaks::Level& level = peaks->levelFor(peaks->sampleRate / pps);
    if (level.framesPerBin > 0) level_ = &level;
    pixelsPerSecond_ = pps;
    scrollOffset_ = view.zoom_->scrollOffset;
    preRollSeconds_ = view.zoom_->preRollSeconds;
}

double TimelineWaveformView::ColumnWalk::clipSeconds(double x) const {
    // What the zoom state's clipSeconds gives, with the zoom read once for the whole walk.
    return (x + scrollOffset_) / pixelsPerSecond_ - preRollSeconds_;
}

std::pair<float, float> TimelineWaveformView::ColumnWalk::at(int x) {
    if (!level_) return {0.f, 0.f};
    const korvel::WaveformPeaks& peaks = *view_.peaks_;
    const double rate = peaks.sampleRate;
    const double from = (clipSeconds(view_.origin_ + x) - view_.offsetSeconds_) * rate;
    const double to = (clipSeconds(view_.origin_ + x + 1) - view_.offsetSeconds_) * rate;
    auto first = static_cast<int64_t>(std::floor(from));
    auto last = std::max(static_cast<int64_t>(std::ceil(to)), first + 1);
    first = std::max<int64_t>(first, 0);
    last = std::min(last, peaks.frames);
    if (last <= first) return {0.f, 0.f};
    // The bin holding the column's first frame, walked to from the previous column's.
    const int64_t perBin = level_->framesPerBin;
    if (bin_ < 0 || bin_ * perBin > first) bin_ = first / perBin;
    while ((bin_ + 1) * perBin <= first) ++bin_;
    const int channels = peaks.channels;
    const int16_t* values = level_->minMax.data();
    int16_t lo = std::numeric_limits<int16_t>::max();
    int16_t hi = std::numeric_limits<int16_t>::min();
    if (view_.channel_ == allChannels) {
        for (int64_t bin = bin_; bin < level_->bins && bin * perBin < last; ++bin) {
            const int16_t* pair = values + bin * channels * 2;
            for (int c = 0; c < channels; ++c) {
                lo = std::min(lo, pair[2 * c]);
                hi = std::max(hi, pair[2 * c + 1]);
            }
        }
        if (lo > hi) return {0.f, 0.f};
        return {std::min(lo / 32768.0f, 0.f), std::max(hi / 32768.0f, 0.f)};
    }
    for (int64_t bin = bin_; bin < level_->bins && bin * perBin < last; ++bin) {
        const int16_t* pair = values + (bin * channels + view_.channel_) * 2;
        lo = std::min(lo, pair[0]);
        hi = std::max(hi, pair[1]);
    }
    if (lo > hi) return {0.f, 0.f};
    return {lo / 32768.0f, hi / 32768.0f};
}

// ---- Painting ----

namespace {

// The stroke of column x from its lowest and highest sample: the pixels a 1 pt line with square
// ends covers. A silent stretch still shows as a hairline so the recording's extent stays
// visible.
QRectF waveformColumnStroke(int x, std::pair<float, float> range, double middle, double scale) {
    const double top = middle - std::max(range.second * scale, 0.5);
    const double bottom = middle - std::min(range.first * scale, -0.5);
    return QRectF(x, top - 0.5, 1, bottom - top + 1);
}

// The device pixels an unsmoothed fill of `rect` covers under a transform without rotation:
// the rectangle's mapped edges rounded to the nearest pixel, as the raster painter does.
QRect waveformFillPixels(const QTransform& device, const QRectF& rect) {
    const QRectF mapped = device.mapRect(rect);
    int x1 = qRound(mapped.x());
    int y1 = qRound(mapped.y());
    int x2 = qRound(mapped.right());
    int y2 = qRound(mapped.bottom());
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    return QRect(x1, y1, x2 - x1, y2 - y1);
}

// Columns [from, to) of one row of the picture: the colour in each column that covers row y,
// clear elsewhere. Without branches, and with the rows known apart from the extents, so that
// the compiler writes several pixels at once: a column that covers nothing has its top below
// the picture and its bottom above it, so both differences keep to int.
void waveformPictureRow(QRgb* __restrict line, const int* __restrict tops, const int* __restrict bottoms, int from,
                        int to, int y, QRgb pixel) {
    for (int x = from; x < to; ++x) {
        const int covered = ((tops[x] - y - 1) & (y - bottoms[x] - 1)) >> 31;  // all ones where covered
        line[x] = pixel & static_cast<QRgb>(covered);
    }
}

}  // namespace

void TimelineWaveformView::drawColumns(QPainter& painter, int from, int to) {
    const double middle = height() / 2.0;
    const double scale = height() / 2.0 - 1;
    ColumnWalk walk(*this);
    for (int x = from; x <= to; ++x) {
        const auto range = walk.at(x);
        if (range.first == 0.f && range.second == 0.f) continue;
        // Filled directly: a stroke per column costs several times as much.
        painter.fillRect(waveformColumnStroke(x, range, middle, scale), color_);
    }
}

void TimelineWaveformView::drawPicture(const PictureKey& key, const QTransform& device) {
    if (picture_.size() != size()) picture_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    pictureKey_ = key;
    fillPictureColumns(device, 0, width());
}

void TimelineWaveformView::shiftPicture(const PictureKey& key, const QTransform& device, int columns) {
    // The picture's columns move left by `columns` (right for fewer than none); those that come
    // into view are worked out, the rest are the same columns as before, as each column is
    // read from its own instants alone.
    pictureKey_ = key;
    const int w = width();
    const int kept = w - std::abs(columns);
    uchar* bits = picture_.bits();
    const qsizetype stride = picture_.bytesPerLine();
    for (int y = 0; y < height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
        if (columns > 0) {
            std::memmove(line, line + columns, static_cast<std::size_t>(kept) * sizeof(QRgb));
        } else {
            std::memmove(line - columns, line, static_cast<std::size_t>(kept) * sizeof(QRgb));
        }
    }
    if (columns > 0) {
        fillPictureColumns(device, kept, w);
    } else {
        fillPictureColumns(device, 0, -columns);
    }
}

void TimelineWaveformView::fillPictureColumns(const QTransform& device, int from, int to) {
    // The colour as a fill blends it, premultiplied at 16 bits a channel.
    const QRgb pixel = qPremultiply(color_.rgba64()).toArgb32();
    const int w = width();
    const int h = height();
    // A column that covers nothing: its top below the picture, its bottom above it.
    const auto columns = static_cast<std::size_t>(std::max(w, 0));
    columnTops_.resize(columns);
    columnBottoms_.resize(columns);
    std::fill(columnTops_.begin() + from, columnTops_.begin() + to, h);
    std::fill(columnBottoms_.begin() + from, columnBottoms_.begin() + to, -1);
    if (pixel != 0) {
        const double middle = h / 2.0;
        const double scale = h / 2.0 - 1;
        const QPoint shift(static_cast<int>(device.dx()), static_cast<int>(device.dy()));
        const QRect bounds = rect();
        // The rows each column covers, then the picture written a row at a time: a column at a
        // time would step a whole line between pixels.
        ColumnWalk walk(*this);
        for (int x = from; x < to; ++x) {
            const auto range = walk.at(x);
            if (range.first == 0.f && range.second == 0.f) continue;
            const QRect pixels =
                waveformFillPixels(device, waveformColumnStroke(x, range, middle, scale)).translated(-shift) & bounds;
            if (pixels.isEmpty()) continue;
            // A fill shifted sideways by the device lands on the columns it covers; a column
            // fill covers its own column alone, so the columns of [from, to) are all it touches.
            for (int covered = pixels.left(); covered <= pixels.right(); ++covered) {
                const auto at = static_cast<std::size_t>(covered);
                columnTops_[at] = std::min(columnTops_[at], pixels.top());
                columnBottoms_[at] = std::max(columnBottoms_[at], pixels.bottom());
            }
        }
    }
    uchar* bits = picture_.bits();
    const qsizetype stride = picture_.bytesPerLine();
    const int* tops = columnTops_.data();
    const int* bottoms = columnBottoms_.data();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
        waveformPictureRow(line, tops, bottoms, from, to, y, pixel);
    }
}

void TimelineWaveformView::paintEvent(QPaintEvent* event) {
    if (!zoom_ || !peaks_) return;
    const QRect dirty = event->rect() & rect();
    if (dirty.isEmpty()) return;
    QPainter painter(this);
    const QTransform& device = painter.deviceTransform();
    // The picture is kept in device pixels, so it stands for painting afresh only where the
    // painter shifts by whole pixels and blends plainly.
    const bool wholePixels = device.type() <= QTransform::TxTranslate && device.dx() == std::floor(device.dx()) &&
                             device.dy() == std::floor(device.dy());
    if (!keepsPictures() || !wholePixels || painter.device()->devicePixelRatio() != 1 || painter.testRenderHint(QPainter::Antialiasing) ||
        painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        pictureKey_.reset();
        drawColumns(painter, dirty.left(), dirty.right());
        return;
    }
    const PictureKey key{zoom_->pixelsPerSecond(), zoom_->scrollOffset, zoom_->preRollSeconds, size(),
                         QPointF(device.dx(), device.dy())};
    if (pictureKey_ != key) {
        // A scroll by whole points with nothing else changed moves the picture along.
        const double moved = key.scrollOffset - (pictureKey_ ? pictureKey_->scrollOffset : 0);
        PictureKey unmoved = key;
        if (pictureKey_) unmoved.scrollOffset = pictureKey_->scrollOffset;
        if (pictureKey_ && *pictureKey_ == unmoved && moved == std::round(moved) && std::abs(moved) < width() &&
            keepsPictures()) {
            shiftPicture(key, device, static_cast<int>(moved));
        } else {
            drawPicture(key, device);
        }
    }
    painter.drawImage(dirty.topLeft(), picture_, dirty);
}

}  // namespace korvel::app
