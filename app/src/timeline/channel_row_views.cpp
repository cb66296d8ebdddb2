#include "timeline/channel_row_views.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/shortcuts/shortcut.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"
#include "key_names.h"
#include "timeline/timeline_waveform_view.h"

namespace korvel::app {

// ---- What the rows show ----

namespace ChannelRows {

QString bestChannelModeLabel(const ChannelLaneState& state) {
    if (!state.manualActiveTracks.empty()) return QStringLiteral("MANUAL");
    if (state.bestChannelMode == QLatin1String("perClip")) return QStringLiteral("PER CLIP");
    if (state.bestChannelMode == QLatin1String("manual")) return QStringLiteral("MANUAL");
    if (state.bestChannelMode == QLatin1String("off")) return QStringLiteral("OFF");
    return QStringLiteral("PER WINDOW");
}

bool showsBestChannelOverlay(const ChannelLaneState& state) {
    return state.developerMode && !state.isMOS && state.result && state.result->tracks.size() >= 2 &&
           state.bestChannelMode != QLatin1String("off");
}

std::vector<korvel::WindowedBestSegment> filteredSegments(int64_t track, const korvel::SmartAudioResult* result) {
    std::vector<korvel::WindowedBestSegment> won;
    if (!result) return won;
    for (const auto& segment : result->windowedBestTracks) {
        if (segment.bestTrackIndex == track) won.push_back(segment);
    }
    return won;
}

std::optional<BestChannelOverlayView::Params> bestChannelStrip(const ChannelLaneState& state, double duration) {
    if (!showsBestChannelOverlay(state) || !(duration > 0)) return std::nullopt;
    BestChannelOverlayView::Params params;
    if (!state.manualActiveTracks.empty()) {
        params.perClipBestTrack = *state.manualActiveTracks.begin();
    } else if (state.bestChannelMode == QLatin1String("perClip")) {
        params.perClipBestTrack = state.result->bestTrackIndex;
    } else {
        params.segments = state.result->windowedBestTracks;
    }
    params.audioDurationSeconds = duration;
    params.modeLabel = bestChannelModeLabel(state);
    return params;
}

QString snrText(int64_t track, const korvel::SmartAudioResult* result) {
    if (!result) return {};
    for (const auto& adjustment : result->tracks) {
        if (adjustment.trackIndex != track) continue;
        const double snr = std::trunc(static_cast<double>(adjustment.estimatedSNR));
        // A figure that is no number or would not fit a whole number is left out.
        if (!std::isfinite(snr) || std::abs(snr) > 1e9) return {};
        return QStringLiteral("· SNR %1dB").arg(static_cast<int64_t>(snr));
    }
    return {};
}

}  // namespace ChannelRows

// ---- Active-segment mask ----

ChannelActiveSegmentMask::ChannelActiveSegmentMask(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ChannelActiveSegmentMask::setMask(std::vector<korvel::BlockDecision> blocks, int64_t thisTrack,
                                       double audioDurationSeconds, std::set<int64_t> manualActiveTracks) {
    blocks_ = std::move(blocks);
    track_ = thisTrack;
    duration_ = audioDurationSeconds;
    manual_ = std::move(manualActiveTracks);
    layer_.drop();
    update();
}

void ChannelActiveSegmentMask::setAxis(std::optional<RecordingAxis> axis) {
    if (axis == axis_) return;
    if (axis && axis_ && axis->pointsPerSecond == axis_->pointsPerSecond) {
        layer_.moveBy(axis->originX - axis_->originX);
    } else {
        layer_.drop();
    }
    axis_ = axis;
    update();
}

RecordingAxis ChannelActiveSegmentMask::axis() const {
    return axis_ ? *axis_ : RecordingAxis::spanning(width(), duration_);
}

std::vector<QRectF> ChannelActiveSegmentMask::hatchRects(const std::vector<korvel::BlockDecision>& blocks,
                                                         int64_t thisTrack, double audioDurationSeconds,
                                                         const std::set<int64_t>& manualActiveTracks,
                                                         const RecordingAxis& axis, QSizeF size) {
    std::vector<QRectF> rects;
    if (!(audioDurationSeconds > 0) || !(size.width() > 0)) return rects;
    if (!manualActiveTracks.empty()) {
        if (!manualActiveTracks.contains(thisTrack)) rects.emplace_back(QPointF(0, 0), size);
        return rects;
    }
    for (const auto& block : blocks) {
        if (block.activeTrack == thisTrack) continue;
        const double x0 = axis.x(block.startSeconds);
        const double width = std::max(axis.x(block.endSeconds) - x0, 0.0);
        if (width > 0) rects.emplace_back(x0, 0, width, size.height());
    }
    return rects;
}

std::vector<QRectF> ChannelActiveSegmentMask::hatchRects() const {
    return hatchRects(blocks_, track_, duration_, manual_, axis(), size());
}

void ChannelActiveSegmentMask::drawHatch(QPainter& painter, const QRectF& rect, double fullHeight) {
    painter.fillRect(rect, QColor::fromRgbF(0, 0, 0, 0.3f));
    // Each diagonal cut to the rectangle by hand rather than through a clip: far cheaper when
    // a row holds hundreds of narrow stretches.
    QVector<QLineF> lines;
    for (double x = rect.left() - fullHeight; x < rect.right() + fullHeight; x += 9) {
        const double from = std::max({x, rect.left(), x + rect.top()});
        const double to = std::min({x + fullHeight, rect.right(), x + rect.bottom()});
        if (to > from) lines.append(QLineF(from, from - x, to, to - x));
    }
    // A hairline of the same faint white: a 0.8 pt stroke would be outlined and filled line by
    // line, and at 7 % white the two cannot be told apart.
    QPen hairline(QColor::fromRgbF(1, 1, 1, 0.06f), 1);
    hairline.setCosmetic(true);
    painter.setPen(hairline);
    painter.drawLines(lines);
}

void ChannelActiveSegmentMask::paintEvent(QPaintEvent* event) {
    layer_.paint(*this, event->rect(), [this](QPainter& painter, const QRect& shown) { draw(painter, shown); });
}

void ChannelActiveSegmentMask::draw(QPainter& painter, const QRect& shown) {
    const QRectF dirty = QRectF(shown).adjusted(-1, 0, 1, 0);
    // Touching rectangles are hatched as one: at a far zoom an hour of blocks lies in a few
    // hundred points, and one pattern per run reads the same.
    std::vector<QRectF> runs;
    for (const QRectF& rect : hatchRects()) {
        if (!runs.empty() && rect.left() <= runs.back().right() + 0.5) {
            runs.back().setRight(std::max(runs.back().right(), rect.right()));
        } else {
            runs.push_back(rect);
        }
    }
    for (const QRectF& rect : runs) {
        // Only what is on screen: at the deepest zoom most blocks lie far outside the row.
        const QRectF shown = rect.intersected(dirty);
        if (shown.isEmpty()) continue;
        // The pattern keeps its phase from the run's own left edge.
        const double skipped = std::floor(std::max(shown.left() - rect.left() - height(), 0.0) / 9) * 9;
        drawHatch(painter, QRectF(rect.left() + skipped, 0, shown.right() - rect.left() - skipped, height()).intersected(rect),
                  height());
    }
}

// ---- Range drag ----

ChannelRowDragOverlay::ChannelRowDragOverlay(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Channel range override"));
}

void ChannelRowDragOverlay::setRange(double audioDurationSeconds, const QColor& trackColor, Commit onCommit) {
    duration_ = audioDurationSeconds;
    color_ = trackColor;
    onCommit_ = std::move(onCommit);
}

void ChannelRowDragOverlay::setAxis(std::optional<RecordingAxis> axis) { axis_ = axis; }

RecordingAxis ChannelRowDragOverlay::axis() const {
    return axis_ ? *axis_ : RecordingAxis::spanning(width(), duration_);
}

std::optional<std::pair<double, double>> ChannelRowDragOverlay::markedRange() const {
    if (!dragStart_ || !dragCurrent_) return std::nullopt;
    return std::pair{std::min(*dragStart_, *dragCurrent_), std::max(*dragStart_, *dragCurrent_)};
}

void ChannelRowDragOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return event->ignore();
    pressX_ = event->position().x();
    pressY_ = event->position().y();
    dragging_ = false;
}

void ChannelRowDragOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (!pressX_) return;
    const QPointF at = event->position();
    if (!dragging_ && std::hypot(at.x() - *pressX_, at.y() - pressY_) < dragThreshold) return;
    dragging_ = true;
    // The modifiers as they are now: Alt pressed half-way still marks from where the mouse went down.
    if (modifiersOf(event->modifiers()).contains(korvel::Shortcut::ModifierSet::option)) {
        if (!dragStart_) dragStart_ = *pressX_;
        dragCurrent_ = at.x();
    } else {
        dragStart_.reset();
        dragCurrent_.reset();
    }
    update();
}

void ChannelRowDragOverlay::mouseReleaseEvent(QMouseEvent*) {
    const auto range = markedRange();
    const bool wasDragging = dragging_;
    pressX_.reset();
    dragging_ = false;
    dragStart_.reset();
    dragCurrent_.reset();
    update();
    if (!wasDragging || !range || !(duration_ > 0) || !(width() > 0)) return;
    const RecordingAxis a = axis();
    const double start = std::clamp(a.seconds(range->first), 0.0, duration_);
    const double end = std::clamp(a.seconds(range->second), 0.0, duration_);
    if (end - start >= minimumRangeSeconds && onCommit_) onCommit_(start, end);
}

void ChannelRowDragOverlay::paintEvent(QPaintEvent*) {
    const auto range = markedRange();
    if (!range) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF marker(range->first, 0, std::max(range->second - range->first, 2.0), height());
    painter.fillRect(marker, design_kit::withOpacity(color_, 0.25));
    painter.setPen(QPen(color_, 1.5));
    painter.drawRect(marker);
}

// ---- The row ----

ChannelDotButton::ChannelDotButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void ChannelDotButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!symbol_.isNull()) {
        const QSizeF size = symbol_.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), symbol_);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot_);
    painter.drawEllipse(QRectF((width() - 8) / 2.0, (height() - 8) / 2.0, 8, 8));
}

ExpandedTrackRow::ExpandedTrackRow(QWidget* parent)
    : QWidget(parent),
      routing_(new ChannelDotButton(this)),
      solo_(new ChannelDotButton(this)),
      waveform_(new TimelineWaveformView(this)),
      mask_(new ChannelActiveSegmentMask(waveform_)),
      envelope_(new VolumeEnvelopeView(waveform_)),
      drag_(new ChannelRowDragOverlay(waveform_)),
      strip_(new BestChannelOverlayView(this)) {
    design_kit::Tooltip::install(routing_, {});
    design_kit::Tooltip::install(solo_, {});
    connect(routing_, &QAbstractButton::clicked, this, [this] { emit toggleActiveRequested(entry_.id); });
    connect(solo_, &QAbstractButton::clicked, this, [this] { emit toggleSoloRequested(entry_.id); });
}

QColor ExpandedTrackRow::color() const { return trackColor(entry_.id); }

void ExpandedTrackRow::setRow(const korvel::TrackEntry& entry, const ChannelLaneState& state,
                              double audioDurationSeconds, std::shared_ptr<const korvel::WaveformPeaks> peaks,
                              const korvel::TimelineZoomState* zoom) {
    entry_ = entry;
    state_ = state;
    duration_ = audioDurationSeconds;
    const korvel::SmartAudioResult* result = state.result.get();
    active_ = korvel::TrackEntries::isActive(entry.id, state.manualActiveTracks, result);
    soloed_ = state.soloTrack == entry.id;
    snr_ = ChannelRows::snrText(entry.id, result);
    const QColor c = color();
    setAccessibleName(QStringLiteral("Channel %1 %2").arg(entry.id).arg(QString::fromStdString(entry.role)));

    routing_->setDot(active_ ? c : design_kit::withOpacity(design_kit::color::textTertiary(), 0.3));
    const QString routingTip = active_ ? QStringLiteral("Remove from routing candidates")
                                       : QStringLiteral("Add to routing candidates");
    routing_->setAccessibleName(routingTip);
    design_kit::Tooltip::of(routing_)->setText(routingTip);
    solo_->setSymbol(design_kit::symbolPixmap(soloed_ ? QStringLiteral("headphones.circle.fill") : QStringLiteral("headphones"),
                                              11, soloed_ ? design_kit::system_color::yellow() : design_kit::color::textSecondary()));
    const QString soloTip = soloed_ ? QStringLiteral("Stop solo monitoring") : QStringLiteral("Solo this channel (listen alone)");
    solo_->setAccessibleName(soloTip);
    design_kit::Tooltip::of(solo_)->setText(soloTip);

    waveform_->setZoom(zoom);
    waveform_->setPeaks(std::move(peaks));
    waveform_->setChannel(static_cast<int>(std::max<int64_t>(entry.trackInFile, 1)) - 1);
    waveform_->setColor(c);
    waveform_->setAccessibleName(QStringLiteral("Channel %1 waveform").arg(entry.id));

    // Developer details: where other channels win, the gain, the range override, the won stretches.
    const bool developer = state.developerMode;
    const std::vector<korvel::BlockDecision> blocks = result ? result->blocks : std::vector<korvel::BlockDecision>{};
    mask_->setVisible(developer && (!blocks.empty() || !state.manualActiveTracks.empty()));
    mask_->setMask(blocks, entry.id, duration_, state.manualActiveTracks);
    envelope_->setVisible(developer && !blocks.empty());
    envelope_->setEnvelope(blocks, entry.id, duration_, state.loudnessTargetDB);
    drag_->setVisible(developer);
    const int64_t track = entry.id;
    drag_->setRange(duration_, c, [this, track](double start, double end) {
        emit rangeOverrideRequested(start, end, track);
    });
    strip_->setVisible(developer);
    // The stretches this channel won, picked out of the hour's windows once rather than at
    // every scroll.
    won_ = {};
    won_.segments = ChannelRows::filteredSegments(entry.id, result);
    won_.audioDurationSeconds = duration_;
    frameStale_ = true;
    placeChildren();
    update();
}

void ExpandedTrackRow::setAxis(const RecordingAxis& axis, double viewportX) {
    axis_ = axis;
    viewportX_ = viewportX;
    placeChildren();
}

void ExpandedTrackRow::resizeEvent(QResizeEvent*) { placeChildren(); }

void ExpandedTrackRow::placeChildren() {
    // The lane and the strip keep 1 point clear at the sides so the row's border stays whole.
    const int w = width();
    const int inner = std::max(w - 2, 0);
    const double laneBottom = height() - (state_.developerMode ? stripHeight : 0);
    routing_->setGeometry(4, 0, 12, static_cast<int>(headerHeight));
    solo_->setGeometry(4 + 12 + 4, 0, 14, static_cast<int>(headerHeight));
    const QRect lane(1, static_cast<int>(headerHeight), inner, static_cast<int>(std::max(laneBottom - headerHeight, 0.0)));
    waveform_->setGeometry(lane);
    waveform_->setViewportOrigin(viewportX_ + 1);
    const RecordingAxis inside{axis_.originX - 1, axis_.pointsPerSecond};
    for (QWidget* layer : std::initializer_list<QWidget*>{mask_, envelope_, drag_}) {
        layer->setGeometry(0, 0, lane.width(), lane.height());
    }
    const RecordingAxis drawn = inside.onWholePoints();
    mask_->setAxis(drawn);
    envelope_->setAxis(drawn);
    drag_->setAxis(inside);
    strip_->setGeometry(1, static_cast<int>(laneBottom), inner, static_cast<int>(stripHeight) - 1);
    strip_->setParams(won_.onAxis(drawn, inner));
}

void ExpandedTrackRow::paintFrame(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.fillPath(shape, QColor::fromRgbF(0.1f, 0.1f, 0.1f));
    painter.setPen(QPen(design_kit::withOpacity(color(), active_ ? 0.9 : 0.45), 1));
    painter.drawPath(shape);
}

void ExpandedTrackRow::paintHeader(QPainter& painter) const {
    const QColor c = color();
    const QColor secondary = design_kit::color::textSecondary();
    double x = 4 + 12 + 4 + 14 + 6;
    const auto text = [&](const QString& value, const QFont& font, const QColor& pen) {
        if (value.isEmpty()) return;
        const double advance = QFontMetricsF(font).horizontalAdvance(value);
        painter.setFont(font);
        painter.setPen(pen);
        painter.drawText(QRectF(x, 0, advance + 1, headerHeight), Qt::AlignLeft | Qt::AlignVCenter, value);
        x += advance + 6;
    };
    static const QFont numberFont = timelineMonoFont(9, QFont::Bold);
    static const QFont roleFont = design_kit::systemFont(9, QFont::Medium);
    static const QFont snrFont = timelineMonoFont(9);
    painter.setRenderHint(QPainter::Antialiasing);
    text(numberText(), numberFont, active_ ? c : secondary);
    text(QString::fromStdString(entry_.role), roleFont, active_ ? design_kit::DS::textActive() : secondary);
    text(snr_, snrFont, design_kit::color::textTertiary());
}

void ExpandedTrackRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The anti-aliased rounded frame and the header's texts cost more to draw than the rest of
    // the row together; they change only with the row's channel, state and size, so they are
    // drawn once and copied. The texts lie on the frame's opaque fill, where they blend into
    // the picture as they would onto the row.
    const qreal ratio = painter.device()->devicePixelRatioF();
    if (frameStale_ || !keepsPictures() || frame_.deviceIndependentSize() != QSizeF(size()) || frame_.devicePixelRatio() != ratio) {
        frame_ = QPixmap((QSizeF(size()) * ratio).toSize());
        frame_.setDevicePixelRatio(ratio);
        frame_.fill(Qt::transparent);
        QPainter framePainter(&frame_);
        paintFrame(framePainter);
        paintHeader(framePainter);
        frameStale_ = false;
    }
    painter.drawPixmap(0, 0, frame_);
}

}  // namespace korvel::app
