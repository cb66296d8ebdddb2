#include "timeline/timeline_lane_views.h"

#include <QAction>
#include <QFontMetricsF>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "core/timeline/track_colors.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"

namespace korvel::app {

QFont timelineMonoFont(double size, QFont::Weight weight) {
    QFont font = design_kit::systemFont(size, weight);
    font.setStyleHint(QFont::Monospace);
    font.setFamily(QStringLiteral("monospace"));
    return font;
}

QColor trackColor(int64_t track) {
    const korvel::RgbColor c = korvel::TrackColors::color(track);
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue));
}

namespace lane_view_parts {

// A capsule of `fill` behind `text`, its top-left corner at `topLeft`; returns its width.
double drawCapsuleLabel(QPainter& painter, QPointF topLeft, const QString& text, const QFont& font,
                        const QColor& textColor, const QColor& fill, double padX, double padY, double radius) {
    const QFontMetricsF metrics(font);
    const QRectF box(topLeft, QSizeF(metrics.horizontalAdvance(text) + 2 * padX, metrics.height() + 2 * padY));
    QPainterPath shape;
    shape.addRoundedRect(box, radius < 0 ? box.height() / 2 : radius, radius < 0 ? box.height() / 2 : radius);
    painter.fillPath(shape, fill);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(box, Qt::AlignCenter, text);
    return box.width();
}

QColor zoneColor(AudioMetersView::Zone zone, const QColor& quiet) {
    switch (zone) {
        case AudioMetersView::Zone::hot: return design_kit::DS::statusError();
        case AudioMetersView::Zone::warning: return design_kit::DS::statusWarning();
        case AudioMetersView::Zone::quiet: break;
    }
    return quiet;
}

}  // namespace lane_view_parts
using namespace lane_view_parts;

// ---- Best-channel strip ----

BestChannelOverlayView::Params BestChannelOverlayView::Params::onAxis(const RecordingAxis& axis, double width) const {
    Params placed = *this;
    const double pps = axis.pointsPerSecond;
    placed.timelineDurationSeconds = pps > 0 ? width / pps : 0;
    placed.audioStartOnTimelineSeconds = pps > 0 ? axis.originX / pps : 0;
    placed.manualOffsetSeconds = 0;
    return placed;
}

BestChannelOverlayView::BestChannelOverlayView(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Best channel"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BestChannelOverlayView::setParams(Params params) {
    // Laid out again with nothing moved (a nudge too small to reach the next point): the
    // picture stays. Moved along by whole points, it moves with them.
    if (params == params_) return;
    Params unmoved = params;
    unmoved.audioStartOnTimelineSeconds = params_.audioStartOnTimelineSeconds;
    unmoved.manualOffsetSeconds = params_.manualOffsetSeconds;
    const double moved = drawsAnything(params)
                             ? ((params.audioStartOnTimelineSeconds + params.manualOffsetSeconds) -
                                (params_.audioStartOnTimelineSeconds + params_.manualOffsetSeconds)) /
                                   params.timelineDurationSeconds * width()
                             : 0;
    if (unmoved == params_ && std::abs(moved - std::round(moved)) < 1e-6) {
        layer_.moveBy(std::round(moved));
    } else {
        layer_.drop();
    }
    params_ = std::move(params);
    segmentsInOrder_ = std::is_sorted(params_.segments.begin(), params_.segments.end(),
                                      [](const korvel::WindowedBestSegment& a, const korvel::WindowedBestSegment& b) {
                                          return a.startSeconds < b.startSeconds || a.endSeconds < b.endSeconds;
                                      });
    labelledWidth_.reset();
    update();
}

bool BestChannelOverlayView::drawsAnything(const Params& params) {
    return params.timelineDurationSeconds > 0 && params.audioDurationSeconds > 0;
}

std::vector<BestChannelOverlayView::Block> BestChannelOverlayView::blocks(const Params& params, double width) {
    return blocks(params, width, 0, params.segments.size());
}

std::vector<BestChannelOverlayView::Block> BestChannelOverlayView::blocks(const Params& params, double width,
                                                                          std::size_t from, std::size_t to) {
    std::vector<Block> result;
    if (!drawsAnything(params)) return result;
    const double base = params.audioStartOnTimelineSeconds + params.manualOffsetSeconds;
    const auto x = [&](double t) { return (t + base) / params.timelineDurationSeconds * width; };
    if (params.perClipBestTrack && params.segments.empty()) {
        const double x0 = x(0);
        result.push_back({x0, std::max(x(params.audioDurationSeconds) - x0, 2.0), *params.perClipBestTrack});
        return result;
    }
    result.reserve(to - from);
    for (std::size_t i = from; i < to; ++i) {
        const auto& segment = params.segments[i];
        const double x0 = x(segment.startSeconds);
        result.push_back({x0, std::max(x(segment.endSeconds) - x0, 1.0), segment.bestTrackIndex});
    }
    return result;
}

std::vector<double> BestChannelOverlayView::boundaries(const Params& params, double width) {
    std::vector<double> lines;
    if (!drawsAnything(params) || (params.perClipBestTrack && params.segments.empty())) return lines;
    const double base = params.audioStartOnTimelineSeconds + params.manualOffsetSeconds;
    for (std::size_t i = 1; i < params.segments.size(); ++i) {
        lines.push_back((params.segments[i].startSeconds + base) / params.timelineDurationSeconds * width);
    }
    return lines;
}

std::pair<std::size_t, std::size_t> BestChannelOverlayView::segmentsNear(double left, double right,
                                                                         bool wholeRuns) const {
    const auto& segments = params_.segments;
    const std::size_t count = segments.size();
    // Segments out of order (never from the routing) are all looked at, as they are when
    // painting plainly.
    if (!segmentsInOrder_ || !drawsAnything(params_) || !keepsPictures()) return {0, count};
    const double base = params_.audioStartOnTimelineSeconds + params_.manualOffsetSeconds;
    const double scale = width() / params_.timelineDurationSeconds;
    const auto x = [&](double t) { return (t + base) * scale; };
    // A block reaches at most a point past its segment's end.
    auto from = static_cast<std::size_t>(
        std::partition_point(segments.begin(), segments.end(),
                             [&](const korvel::WindowedBestSegment& s) { return x(s.endSeconds) + 1 < left; }) -
        segments.begin());
    auto to = static_cast<std::size_t>(
        std::partition_point(segments.begin() + static_cast<std::ptrdiff_t>(from), segments.end(),
                             [&](const korvel::WindowedBestSegment& s) { return x(s.startSeconds) - 1 <= right; }) -
        segments.begin());
    if (!wholeRuns) return {from, to};
    // Out to the ends of the runs of narrow blocks of one channel that reach the range, which
    // are drawn as one.
    const auto joined = [&](std::size_t a, std::size_t b) {
        return segments[a].bestTrackIndex == segments[b].bestTrackIndex &&
               x(segments[a].endSeconds) - x(segments[a].startSeconds) < 2 &&
               x(segments[b].endSeconds) - x(segments[b].startSeconds) < 2;
    };
    while (from > 0 && from < count && joined(from - 1, from)) --from;
    while (to > 0 && to < count && joined(to - 1, to)) ++to;
    return {from, to};
}

void BestChannelOverlayView::paintEvent(QPaintEvent* event) {
    if (!drawsAnything(params_)) return;
    layer_.paint(
        *this, event->rect(), [this](QPainter& painter, const QRect& shown) { drawShapes(painter, shown); },
        [this](QPainter& painter, const QRect& shown) { drawTexts(painter, shown); });
}

void BestChannelOverlayView::drawShapes(QPainter& painter, const QRect& shown) {
    const double h = height();
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.35f));
    const QRectF dirty = QRectF(shown).adjusted(-1, 0, 1, 0);
    // Blocks under 2 pt that follow one another with the same channel are drawn as one: at a
    // far zoom an hour of windows falls on a few points each.
    std::optional<Block> run;
    const auto flush = [&] {
        if (!run) return;
        const QRectF box(run->x, 0, run->width, h);
        const int64_t runTrack = run->track;
        run.reset();
        // Most of an hour's windows lie off screen at a deep zoom: skip them before any colour.
        if (!box.intersects(dirty)) return;
        const QColor c = trackColor(runTrack);
        painter.fillRect(box, design_kit::withOpacity(c, 0.55));
        painter.setPen(QPen(c, 0.5));
        painter.drawRect(box.adjusted(0.25, 0.25, -0.25, -0.25));
    };
    int64_t track = 0;
    const auto [from, to] = segmentsNear(dirty.left(), dirty.right(), true);
    for (const Block& block : blocks(params_, width(), from, to)) {
        const bool narrow = block.width < 2;
        if (run && narrow && block.track == track && block.x <= run->x + run->width + 0.5) {
            run->width = std::max(run->width, block.x + block.width - run->x);
            continue;
        }
        flush();
        track = block.track;
        run = block;
        if (!narrow) flush();
    }
    flush();
    // One line per point column is all a screen can show of boundaries closer than that.
    const QColor line = QColor::fromRgbF(1, 1, 1, 0.55f);
    std::optional<int64_t> lastColumn;
    const double base = params_.audioStartOnTimelineSeconds + params_.manualOffsetSeconds;
    const auto [first, last] = segmentsNear(dirty.left(), dirty.right(), false);
    for (std::size_t i = std::max<std::size_t>(first, 1); i < last && !params_.segments.empty(); ++i) {
        // As boundaries() places them.
        const double x = (params_.segments[i].startSeconds + base) / params_.timelineDurationSeconds * width();
        const auto column = static_cast<int64_t>(std::floor(x));
        if (x + 1 < dirty.left() || x - 1 > dirty.right() || column == lastColumn) continue;
        lastColumn = column;
        painter.fillRect(QRectF(x - 0.5, 0, 1, h), line);
    }
}

void BestChannelOverlayView::drawTexts(QPainter& painter, const QRect& shown) {
    const double h = height();
    const QRectF dirty = QRectF(shown).adjusted(-1, 0, 1, 0);
    // A block wide enough names its channel; a label lies inside its block, clear of the
    // boundary lines at the blocks' edges.
    if (labelledWidth_ != width()) {
        labelled_.clear();
        for (const Block& block : blocks(params_, width()))
            if (block.width >= labelMinimumWidth) labelled_.push_back(block);
        labelledWidth_ = width();
    }
    if (h >= 9) {
        painter.setFont(timelineMonoFont(9, QFont::Bold));
        for (const Block& block : labelled_) {
            const QRectF box(block.x, 0, block.width, h);
            if (!box.intersects(dirty)) continue;
            const QString text = QStringLiteral("T%1").arg(block.track);
            painter.setPen(QColor::fromRgbF(0, 0, 0, 0.7f));
            painter.drawText(box.translated(0, 0.5), Qt::AlignCenter, text);
            painter.setPen(Qt::white);
            painter.drawText(box, Qt::AlignCenter, text);
        }
    }
    if (!params_.modeLabel.isEmpty()) {
        QFont font = design_kit::systemFont(8, QFont::DemiBold);
        painter.setRenderHint(QPainter::Antialiasing);
        drawCapsuleLabel(painter, QPointF(4, 1), params_.modeLabel, font, QColor::fromRgbF(1, 1, 1, 0.85f),
                         QColor::fromRgbF(0, 0, 0, 0.55f), 4, 1, -1);
    }
}

// ---- Level meters ----

AudioMetersView::AudioMetersView(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Level meters"));
}

void AudioMetersView::setLevels(const korvel::playback::AudioLevels& levels) {
    levels_ = levels;
    update();
}

QString AudioMetersView::formatDB(float value) {
    if (!std::isfinite(value) || value < -60.f) return QStringLiteral("—");
    if (value >= 0.f) return QStringLiteral("0");
    return QString::asprintf("%.0f", static_cast<double>(value));
}

AudioMetersView::Zone AudioMetersView::zone(float peakDB) {
    if (peakDB >= -3.f) return Zone::hot;
    if (peakDB >= -12.f) return Zone::warning;
    return Zone::quiet;
}

int AudioMetersView::columnCount(const korvel::playback::AudioLevels& levels) {
    return static_cast<int>(std::clamp<int64_t>(levels.channelCount, 1, korvel::playback::AudioLevelProvider::maxChannels));
}

korvel::playback::ChannelLevel AudioMetersView::columnLevel(const korvel::playback::AudioLevels& levels, int column) {
    if (column >= 0 && static_cast<std::size_t>(column) < levels.channels.size()) {
        return levels.channels[static_cast<std::size_t>(column)];
    }
    korvel::playback::ChannelLevel silent;
    silent.channel = column;
    return silent;
}

void AudioMetersView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.4f));
    const int n = columnCount(levels_);
    constexpr double barWidth = 7, gap = 3, padX = 4, padY = 6, valueHeight = 9, nameHeight = 10, spacing = 2;
    // Each column is as wide as its widest text, at least the bar.
    const QFont valueFont = timelineMonoFont(8);
    const QFont nameFont = design_kit::systemFont(8);
    const QColor tertiary = design_kit::color::textTertiary();
    const double columnWidth = std::max({barWidth, QFontMetricsF(valueFont).horizontalAdvance(QStringLiteral("-60")),
                                         QFontMetricsF(nameFont).horizontalAdvance(QStringLiteral("LFE"))});
    const double barHeight = std::max(height() - 2 * padY - valueHeight - nameHeight - 2 * spacing, 0.0);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < n; ++i) {
        const auto level = columnLevel(levels_, i);
        const double left = padX + i * (columnWidth + gap);
        const QColor tone = zoneColor(zone(level.peakDB), tertiary);
        painter.setFont(valueFont);
        painter.setPen(tone);
        painter.drawText(QRectF(left - 4, padY, columnWidth + 8, valueHeight), Qt::AlignCenter, formatDB(level.peakDB));
        const QRectF bar(left + (columnWidth - barWidth) / 2, padY + valueHeight + spacing, barWidth, barHeight);
        QPainterPath well;
        well.addRoundedRect(bar, 1.5, 1.5);
        painter.save();
        painter.setClipPath(well);
        painter.fillRect(bar, design_kit::DS::bgInput());
        const double fill = std::clamp(static_cast<double>(level.peak), 0.0, 1.0) * barHeight;
        painter.fillRect(QRectF(bar.left(), bar.bottom() - fill, barWidth, fill),
                         zoneColor(zone(level.peakDB), design_kit::DS::statusOK()));
        painter.restore();
        painter.setFont(nameFont);
        painter.setPen(tertiary);
        painter.drawText(QRectF(left - 4, bar.bottom() + spacing, columnWidth + 8, nameHeight), Qt::AlignCenter,
                         QString::fromStdString(levels_.channelName(i)));
    }
}

// ---- Alternate lane block ----

AltAudioLaneBlock::AltAudioLaneBlock(const QString& badgeLabel, const QString& filename, bool isSplitRecording,
                                     QWidget* parent)
    : QWidget(parent), badge_(badgeLabel), filename_(filename), split_(isSplitRecording) {
    setAccessibleName(badgeLabel + QStringLiteral(" ") + filename);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString AltAudioLaneBlock::badgeLabel(bool isSplitRecording, int badgeIndex) {
    return isSplitRecording ? QStringLiteral("Part %1").arg(badgeIndex + 1) : QStringLiteral("Alt %1").arg(badgeIndex);
}

QColor AltAudioLaneBlock::tone() const {
    return split_ ? design_kit::DS::statusOK() : design_kit::DS::statusWarning();
}

void AltAudioLaneBlock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor c = tone();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.fillPath(shape, design_kit::withOpacity(c, 0.10));
    painter.setClipRect(rect());
    QFont badgeFont = design_kit::systemFont(8, QFont::Bold);
    const QFontMetricsF badgeMetrics(badgeFont);
    const double badgeTop = (height() - badgeMetrics.height() - 2) / 2;
    const double badgeWidth = drawCapsuleLabel(painter, QPointF(5, badgeTop), badge_, badgeFont, c,
                                               design_kit::withOpacity(c, 0.18), 3, 1, 2);
    const QFont nameFont = timelineMonoFont(9);
    const double nameLeft = 5 + badgeWidth + 4;
    const double room = std::max(width() - nameLeft - 5, 0.0);
    painter.setFont(nameFont);
    painter.setPen(design_kit::DS::textActive());
    painter.drawText(QRectF(nameLeft, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(nameFont).elidedText(filename_, Qt::ElideMiddle, room));
    painter.setClipping(false);
    painter.setPen(QPen(design_kit::withOpacity(c, 0.55), 1));
    painter.drawPath(shape);
}

// ---- Volume envelope ----

VolumeEnvelopeView::VolumeEnvelopeView(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Volume envelope"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VolumeEnvelopeView::setEnvelope(std::vector<korvel::BlockDecision> blocks, int64_t trackIndex,
                                     double audioDurationSeconds, double targetDB) {
    blocks_ = std::move(blocks);
    track_ = trackIndex;
    duration_ = audioDurationSeconds;
    targetDB_ = targetDB;
    layer_.drop();
    update();
}

void VolumeEnvelopeView::setAxis(std::optional<RecordingAxis> axis) {
    if (axis == axis_) return;
    if (axis && axis_ && axis->pointsPerSecond == axis_->pointsPerSecond) {
        layer_.moveBy(axis->originX - axis_->originX);
    } else {
        layer_.drop();
    }
    axis_ = axis;
    update();
}

RecordingAxis VolumeEnvelopeView::axis() const { return axis_ ? *axis_ : RecordingAxis::spanning(width(), duration_); }

double VolumeEnvelopeView::yFor(double gainDB, double height) {
    if (gainDB >= 12) return 0;
    return height * (1 - (std::max(gainDB, -30.0) + 30) / 42);
}

std::vector<QPointF> VolumeEnvelopeView::envelopePoints(const std::vector<korvel::BlockDecision>& blocks,
                                                        int64_t trackIndex, const RecordingAxis& axis, double height) {
    std::vector<QPointF> points;
    points.reserve(blocks.size() * 2);
    for (const auto& block : blocks) {
        const bool heard = block.activeTrack == trackIndex && block.gainMultiplier > 0.000001;
        const double y = yFor(heard ? 20 * std::log10(block.gainMultiplier) : -60, height);
        points.emplace_back(axis.x(block.startSeconds), y);
        points.emplace_back(axis.x(block.endSeconds), y);
    }
    return points;
}

void VolumeEnvelopeView::paintEvent(QPaintEvent* event) {
    // The target line stays where it is while the envelope moves, so it is drawn over the
    // envelope's picture rather than in it.
    layer_.paint(
        *this, event->rect(), [this](QPainter& painter, const QRect&) { draw(painter); },
        [this](QPainter& painter, const QRect&) { drawTarget(painter); });
}

void VolumeEnvelopeView::drawTarget(QPainter& painter) {
    if (!(targetDB_ < 0)) return;
    const double y = yFor(targetDB_, height());
    const auto line = [&](QPainter& onto, double at) {
        onto.setRenderHint(QPainter::Antialiasing);
        QPen dashed(QColor::fromRgbF(1, 1, 1, 0.35f), 0.5);
        dashed.setDashPattern({6, 6});  // 3 pt on, 3 pt off at a 0.5 pt width
        onto.setPen(dashed);
        onto.drawLine(QPointF(0, at), QPointF(width(), at));
    };
    if (!KeptLayer::standsFor(painter)) return line(painter, y);
    // Hundreds of smoothed dashes: drawn once into a strip a few pixels high and copied.
    const int top = static_cast<int>(std::floor(y)) - 1;
    if (target_.size() != QSize(width(), 4) || targetY_ != y || !keepsPictures()) {
        target_ = QImage(width(), 4, QImage::Format_ARGB32_Premultiplied);
        target_.fill(Qt::transparent);
        QPainter into(&target_);
        line(into, y - top);
        targetY_ = y;
    }
    painter.drawImage(QPoint(0, top), target_);
}

void VolumeEnvelopeView::draw(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = height();
    const RecordingAxis placed = axis();
    const auto points = envelopePoints(blocks_, track_, placed, h);
    if (points.empty()) return;
    // Only the stretch of the line near the visible part: at the deepest zoom a long recording
    // has thousands of blocks off screen. The corners run left to right with the blocks.
    std::size_t first = 0;
    while (first + 1 < points.size() && points[first + 1].x() < -2) ++first;
    std::size_t last = first;
    while (last + 1 < points.size() && points[last].x() <= width() + 2) ++last;
    QPainterPath path(points[first]);
    for (std::size_t i = first + 1; i <= last; ++i) path.lineTo(points[i]);
    // Where the steps lie closer than a point apart smoothing shows nothing and costs much. The
    // steps' density decides, not how many are in view, so that a moved picture and one drawn
    // afresh agree.
    const double span = (blocks_.back().endSeconds - blocks_.front().startSeconds) * placed.pointsPerSecond;
    if (static_cast<double>(points.size()) > span) painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setOpacity(0.85);
    painter.setPen(QPen(QColor::fromRgbF(0.35f, 0.75f, 0.95f), 1));
    painter.drawPath(path);
}

// ---- Detection badge ----

DetectionBadge::DetectionBadge(QWidget* parent) : QToolButton(parent) {
    setPopupMode(QToolButton::InstantPopup);
    setCursor(Qt::PointingHandCursor);
    design_kit::Tooltip::install(this, tooltipText());
    setState(std::nullopt, korvel::BlockMode::adaptive);
}

void DetectionBadge::setState(std::optional<korvel::MaterialCharacter> detected, korvel::BlockMode blockMode) {
    // Every refresh of the clip (a nudge among them) hands the state again: the menu stays
    // while it still says the same.
    if (menu() && detected == detected_ && blockMode == mode_) return;
    detected_ = detected;
    mode_ = blockMode;
    setAccessibleName(badgeText());
    rebuildMenu();
    updateGeometry();
    update();
}

QString DetectionBadge::badgeText(std::optional<korvel::MaterialCharacter> detected, korvel::BlockMode mode) {
    switch (mode) {
        case korvel::BlockMode::fine: return QStringLiteral("Fine · 1s blocks");
        case korvel::BlockMode::standard: return QStringLiteral("Standard · 2s blocks");
        case korvel::BlockMode::coarse: return QStringLiteral("Coarse · 4s blocks");
        case korvel::BlockMode::adaptive: break;
    }
    if (!detected) return QStringLiteral("Auto");
    return QStringLiteral("%1 · %2s blocks")
        .arg(QString::fromUtf8(korvel::displayName(*detected)))
        .arg(korvel::minBlockSeconds(korvel::BlockMode::adaptive, detected));
}

QString DetectionBadge::menuLabel(korvel::BlockMode mode, std::optional<korvel::MaterialCharacter> detected) {
    switch (mode) {
        case korvel::BlockMode::fine: return QStringLiteral("Fine — 1 s · fast comedy");
        case korvel::BlockMode::standard: return QStringLiteral("Standard — 2 s · drama");
        case korvel::BlockMode::coarse: return QStringLiteral("Coarse — 4 s · interview");
        case korvel::BlockMode::adaptive: break;
    }
    if (!detected) return QStringLiteral("Auto");
    return QStringLiteral("Auto (currently: %1)").arg(QString::fromUtf8(korvel::displayName(*detected)));
}

QString DetectionBadge::tooltipText() {
    return QStringLiteral(
        "Block size = how often the algorithm may switch microphones.\n"
        "Auto picks based on detected material:\n"
        "  • Fast Dialog / Comedy → 1 s\n"
        "  • Standard Drama        → 2 s\n"
        "  • Interview            → 4 s\n"
        "  • Action / Atmo        → 4 s\n"
        "Click to override.");
}

void DetectionBadge::rebuildMenu() {
    auto* menu = new QMenu(this);
    for (const korvel::BlockMode mode : korvel::allBlockModes()) {
        QAction* item = menu->addAction(menuLabel(mode, detected_));
        item->setCheckable(true);
        item->setChecked(mode == mode_);
        connect(item, &QAction::triggered, this, [this, mode] { emit modeChosen(mode); });
    }
    if (QMenu* old = this->menu()) old->deleteLater();
    setMenu(menu);
}

QSize DetectionBadge::sizeHint() const {
    const QFontMetricsF metrics(design_kit::systemFont(10, QFont::DemiBold));
    const double width = 8 + 10 + 6 + metrics.horizontalAdvance(badgeText()) + 6 + 8 + 8;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height() + 8)));
}

void DetectionBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, QColor::fromRgbF(0, 0, 0, isDown() ? 0.75f : 0.6f));
    double x = 8;
    const double middle = height() / 2.0;
    painter.drawPixmap(QPointF(x, middle - 5), design_kit::symbolPixmap(QStringLiteral("wand.and.stars"), 10, Qt::white));
    x += 10 + 6;
    const QFont font = design_kit::systemFont(10, QFont::DemiBold);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(badgeText());
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, badgeText());
    x += textWidth + 6;
    painter.drawPixmap(QPointF(x, middle - 4), design_kit::symbolPixmap(QStringLiteral("chevron.down"), 8, Qt::white));
}

}  // namespace korvel::app
