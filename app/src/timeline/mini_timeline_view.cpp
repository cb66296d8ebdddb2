#include "timeline/mini_timeline_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/utilities/lane_layout.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"
#include "timeline/kept_layer.h"
#include "timeline/timeline_lane_views.h"
#include "timeline/timeline_overlays.h"
#include "timeline/timeline_waveform_view.h"

namespace korvel::app {

namespace mini_timeline_parts {
namespace MiniRows = korvel::MiniTimelineLayout;

// A tall fill in bands of rows: the raster engine hands a fill of more than about a hundred
// spans (a smoothed fill makes up to three a row) to worker threads and waits for them, which on
// a busy machine costs far more than the fill. The bands meet on whole rows, so the pixels are
// those of one fill.
void fillInBands(QPainter& painter, const QRectF& rect, const QColor& color) {
    if (!keepsPictures()) return painter.fillRect(rect, color);
    constexpr double band = 16;
    for (double top = rect.top(); top < rect.bottom(); top += band) {
        painter.fillRect(QRectF(rect.left(), top, rect.width(), std::min(band, rect.bottom() - top)), color);
    }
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
        if (frameWidth > 0) fillInBands(painter, QRectF(x, 0, frameWidth, height()), QColor::fromRgbF(1, 1, 1, 0.08f));
        const QColor accent = design_kit::color::accent();
        // A soft shadow under line and head keeps them readable over bright waveforms.
        fillInBands(painter, QRectF(x - 1.75, 0, 3.5, height()), QColor::fromRgbF(0, 0, 0, 0.25f));
        fillInBands(painter, QRectF(x - 0.75, 0, 1.5, height()), accent);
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
    const QString count = channelCountText();
    const QFont countFont = design_kit::systemFont(8);
    const double countWidth = count.isEmpty() ? 0 : QFontMetricsF(countFont).horizontalAdvance(count) + 1;
    // The name keeps one line and gives way at its end to the count and the lock mark.
    const double room = width() - x - 6 - (count.isEmpty() ? 0 : countWidth + 6) - (locked_ ? 8 + 6 : 0);
    const QFont name = timelineMonoFont(9);
    const QString shown = QFontMetricsF(name).elidedText(label_, Qt::ElideRight, std::max(room, 0.0));
    const double nameWidth = QFontMetricsF(name).horizontalAdvance(shown);
    painter.setFont(name);
    painter.setPen(design_kit::DS::textActive());
    painter.drawText(QRectF(x, 0, nameWidth + 1, MiniRows::audioHeaderHeight), Qt::AlignLeft | Qt::AlignVCenter, shown);
    x += nameWidth + 6;
    if (!count.isEmpty()) {
        painter.setFont(countFont);
        painter.setPen(design_kit::color::textTertiary());
        painter.drawText(QRectF(x, 0, countWidth, MiniRows::audioHeaderHeight), Qt::AlignLeft | Qt::AlignVCenter, count);
    }
    if (locked_) {
        painter.drawPixmap(QPointF(width() - 6 - 8, 3),
                           design_kit::symbolPixmap(QStringLiteral("lock.fill"), 8, LockedOverlay::lockGreen()));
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
      bestStrip_(new BestChannelOverlayView(this)),
      lockHatch_(new LockedOverlay(this)),
      detectionBadge_(new DetectionBadge(this)),
      playheadLayer_(new PlayheadLayer(zoom, &playheadSeconds_, &frameRate_, this)),
      badge_(new ZoomBadge(this)) {
    setAccessibleName(QStringLiteral("Mini timeline"));
    ruler_->setZoom(zoom_);
    connect(ruler_, &TimelineRulerView::seekRequested, this, &MiniTimelineView::seekRequested);
    connect(audioBlock_, &AudioContainerBlock::toggleExpandRequested, this, [this] {
        setExpanded(!expanded_);
        emit expandedChanged(expanded_);
    });
    connect(detectionBadge_, &DetectionBadge::modeChosen, this, &MiniTimelineView::blockModeChosen);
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
    // Only the strips the playhead leaves and enters repaint: the layer is see-through, so a
    // whole update would repaint every lane under it on each tick of playback.
    const auto band = [this](double at, double rate) {
        const double x = zoom_->viewportX(at);
        const double frameWidth = rate > 0 ? zoom_->pixelsPerSecond() / rate : 0;
        return QRectF(x - 7, 0, std::max(frameWidth, 7.0) + 14, playheadLayer_->height()).toAlignedRect();
    };
    playheadLayer_->update(band(playheadSeconds_, frameRate_));
    playheadSeconds_ = seconds;
    frameRate_ = frameRate;
    zoom_->playheadSeconds = seconds;
    playheadLayer_->update(band(seconds, frameRate));
}

bool MiniTimelineView::showsRoutingStrip() const { return content_.developerMode && !content_.blocks.empty(); }

int MiniTimelineView::miniTimelineHeight() const {
    return static_cast<int>(
        std::lround(MiniRows::height(content_.channelCount, expanded_, showsRoutingStrip(), alternateLaneCount())));
}

ChannelLaneState MiniTimelineView::channelLaneState() const {
    ChannelLaneState state;
    state.result = content_.smartAudio;
    state.manualActiveTracks = content_.manualActiveTracks;
    state.soloTrack = content_.soloTrack;
    state.bestChannelMode = content_.bestChannelMode;
    state.developerMode = content_.developerMode;
    state.isMOS = !content_.audioFileName.has_value();
    state.loudnessTargetDB = content_.loudnessTargetDB;
    return state;
}

std::vector<int> MiniTimelineView::alternateLanes(const std::vector<Content::AlternateRecording>& alternates) {
    std::vector<korvel::LaneLayout::Interval> intervals;
    intervals.reserve(alternates.size());
    for (const auto& recording : alternates) {
        intervals.emplace_back(recording.syncOffsetSeconds,
                               recording.syncOffsetSeconds + recording.durationSeconds.value_or(0));
    }
    return korvel::LaneLayout::assignLanes(intervals);
}

int MiniTimelineView::alternateLaneCount() const {
    // A clip without sound shows no audio lanes at all.
    if (!content_.audioFileName) return 0;
    const auto lanes = alternateLanes(content_.alternates);
    return lanes.empty() ? 0 : *std::max_element(lanes.begin(), lanes.end()) + 1;
}

void MiniTimelineView::rebuildLanes() {
    for (TimelineWaveformView* lane : lanes_) {
        if (lane->parent() == this) delete lane;
    }
    lanes_.clear();
    const bool hasAudio = content_.audioFileName.has_value();
    audioBlock_->setVisible(hasAudio);
    if (hasAudio) {
        audioBlock_->setContent(*content_.audioFileName, content_.channelCount, content_.locked, expanded_);
        if (!expanded_) {
            auto* lane = new TimelineWaveformView(this);
            lane->setZoom(zoom_);
            lane->setPeaks(content_.peaks);
            lane->setOffsetSeconds(content_.audioOffsetSeconds);
            lane->setChannel(TimelineWaveformView::allChannels);
            lane->setColor(AudioContainerBlock::cyan());
            lane->setAccessibleName(QStringLiteral("Audio waveform"));
            lane->show();
            lanes_.push_back(lane);
        }
    }
    // The strip's windows, picked once per content rather than at every scroll.
    bestStripParams_ = ChannelRows::bestChannelStrip(channelLaneState(), content_.audioDurationSeconds);
    rebuildChannelRows();
    rebuildAlternateLanes();
    strip_->setVisible(showsRoutingStrip());
    // Block times count from the recording's start, so the tiles stand where the recording
    // plays: shifted by its offset like the waveform under them.
    strip_->setBlocks(content_.blocks, zoom_->preRollSeconds + content_.audioOffsetSeconds, zoom_->paddedSpanSeconds(),
                      content_.trackLabels,
                      [this](double start, double end) { emit overrideResetRequested(start, end); });
    detectionBadge_->setVisible(showsRoutingStrip());
    detectionBadge_->setState(content_.smartAudio ? content_.smartAudio->detectedCharacter : std::nullopt,
                              content_.blockMode);
    lockHatch_->setVisible(hasAudio && content_.locked);
    setFixedHeight(miniTimelineHeight());
    layoutRows();
}

bool MiniTimelineView::RowInputs::operator==(const RowInputs& other) const {
    // The routing arrives as a fresh copy with every refresh: the same result by value counts.
    const bool sameRouting = smartAudio == other.smartAudio ||
                             (smartAudio && other.smartAudio && *smartAudio == *other.smartAudio);
    return sameRouting && audioFileName == other.audioFileName && expanded == other.expanded &&
           channelCount == other.channelCount && audioDurationSeconds == other.audioDurationSeconds &&
           peaks == other.peaks && trackEntries == other.trackEntries &&
           manualActiveTracks == other.manualActiveTracks && soloTrack == other.soloTrack &&
           bestChannelMode == other.bestChannelMode && developerMode == other.developerMode &&
           loudnessTargetDB == other.loudnessTargetDB;
}

MiniTimelineView::RowInputs MiniTimelineView::rowInputs() const {
    return {content_.audioFileName,        expanded_,           content_.channelCount,
            content_.audioDurationSeconds, content_.peaks,      content_.trackEntries,
            content_.smartAudio,           content_.manualActiveTracks, content_.soloTrack,
            content_.bestChannelMode,      content_.developerMode,      content_.loudnessTargetDB};
}

void MiniTimelineView::rebuildChannelRows() {
    RowInputs inputs = rowInputs();
    if (rowsBuiltFrom_ == inputs) {
        // Only the offset may have moved (a nudge): the rows stay, their waveforms shift.
        for (ExpandedTrackRow* row : rows_) {
            row->waveform()->setOffsetSeconds(content_.audioOffsetSeconds);
            lanes_.push_back(row->waveform());
        }
        return;
    }
    rowsBuiltFrom_ = std::move(inputs);
    for (ExpandedTrackRow* row : rows_) delete row;
    rows_.clear();
    if (!content_.audioFileName || !expanded_) return;
    const ChannelLaneState state = channelLaneState();
    // One row per channel of the first recording: the block's height and the waveform both
    // stand for that recording alone.
    const int count = std::max(content_.channelCount, 1);
    for (int channel = 1; channel <= count; ++channel) {
        korvel::TrackEntry entry{channel, 0, channel, {}, korvel::TrackEntries::defaultRole(channel)};
        for (const auto& known : content_.trackEntries) {
            if (known.fileIdx == 0 && known.trackInFile == channel) entry = known;
        }
        auto* row = new ExpandedTrackRow(this);
        row->setRow(entry, state, content_.audioDurationSeconds, content_.peaks, zoom_);
        row->waveform()->setOffsetSeconds(content_.audioOffsetSeconds);
        connect(row, &ExpandedTrackRow::toggleActiveRequested, this, &MiniTimelineView::trackActiveToggleRequested);
        connect(row, &ExpandedTrackRow::toggleSoloRequested, this, &MiniTimelineView::soloToggleRequested);
        connect(row, &ExpandedTrackRow::rangeOverrideRequested, this, &MiniTimelineView::rangeOverrideRequested);
        row->show();
        rows_.push_back(row);
        lanes_.push_back(row->waveform());
    }
}

void MiniTimelineView::rebuildAlternateLanes() {
    for (AltAudioLaneBlock* block : altBlocks_) delete block;
    altBlocks_.clear();
    if (!content_.audioFileName) return;
    for (std::size_t i = 0; i < content_.alternates.size(); ++i) {
        const auto& recording = content_.alternates[i];
        auto* block = new AltAudioLaneBlock(
            AltAudioLaneBlock::badgeLabel(content_.splitRecording, static_cast<int>(i) + 1), recording.fileName,
            content_.splitRecording, this);
        block->show();
        altBlocks_.push_back(block);
    }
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
        if (!expanded_) {
            const double laneY = y + MiniRows::audioHeaderHeight + MiniRows::bestChannelRowHeight;
            for (TimelineWaveformView* lane : lanes_) {
                lane->setGeometry(0, static_cast<int>(laneY), w, static_cast<int>(MiniRows::collapsedAudioHeight));
            }
        }
        layoutAudioDetails(y, audioX, audioWidth);
        y += blockHeight + MiniRows::rowGap;
        // The further recordings by their sync offsets alone, at least 2 pt wide (24 pt when
        // their length is unknown), never left of the content's start.
        const auto lanes = alternateLanes(content_.alternates);
        const double contentLeft = zoom_->viewportX(-zoom_->preRollSeconds);
        for (std::size_t i = 0; i < altBlocks_.size(); ++i) {
            const auto& recording = content_.alternates[i];
            const double duration = recording.durationSeconds.value_or(0);
            const double blockWidth = duration > 0 ? std::max(duration * pps, 2.0) : 24;
            const double left = std::max(zoom_->viewportX(recording.syncOffsetSeconds), contentLeft);
            const double top = y + lanes[i] * (MiniRows::altLaneHeight + MiniRows::altLaneGap);
            // Only the visible part is a widget: at deep zoom a long take would span far outside.
            const double shownLeft = std::max(left, -8.0);
            const double shownRight = std::min(left + blockWidth, w + 8.0);
            altBlocks_[i]->setVisible(shownRight > shownLeft);
            altBlocks_[i]->setGeometry(
                QRectF(shownLeft, top, std::max(shownRight - shownLeft, 0.0), MiniRows::altLaneHeight).toRect());
        }
    }
    playheadLayer_->setGeometry(rect());
    playheadLayer_->raise();
    placeInteraction();
    badge_->setZoomScale(zoom_->zoomScale);
    if (zoom_->zoomScale != shownZoomScale_) {
        shownZoomScale_ = zoom_->zoomScale;
        emit zoomScaleChanged(shownZoomScale_);
    }
    badge_->adjustSize();
    badge_->move(8, 8);
    badge_->raise();
    const QSize detection = detectionBadge_->sizeHint();
    detectionBadge_->setGeometry(w - detection.width() - 8, 0, detection.width(), detection.height());
    detectionBadge_->raise();
    for (QWidget* child : std::initializer_list<QWidget*>{ruler_, videoLane_, audioBlock_, strip_}) child->update();
    for (TimelineWaveformView* lane : lanes_) lane->update();
}

void MiniTimelineView::layoutAudioDetails(double blockY, double audioX, double audioWidth) {
    // The rows, the strip and the hatch cover only the visible part of the block (a few points
    // beyond, so their rounded ends stay out of sight), and place the recording by the zoom axis.
    const double left = std::max(audioX, -8.0);
    const double right = std::min(audioX + audioWidth, width() + 8.0);
    const double shownWidth = std::max(right - left, 0.0);
    const double pps = zoom_->pixelsPerSecond();
    const RecordingAxis axis{zoom_->viewportX(content_.audioOffsetSeconds) - std::round(left), pps};
    const double bodyTop = blockY + MiniRows::audioHeaderHeight;
    const auto& strip = bestStripParams_;
    bestStrip_->setVisible(strip.has_value() && shownWidth > 0);
    bestStrip_->setGeometry(QRectF(left, bodyTop, shownWidth, MiniRows::bestChannelRowHeight).toRect());
    if (strip) bestStrip_->setParams(strip->onAxis(axis.onWholePoints(), bestStrip_->width()));
    double rowY = bodyTop + MiniRows::bestChannelRowHeight;
    for (ExpandedTrackRow* row : rows_) {
        row->setGeometry(QRectF(left, rowY, shownWidth, MiniRows::channelRowHeight).toRect());
        row->setAxis(axis, std::round(left));
        rowY += MiniRows::channelRowHeight + MiniRows::channelRowGap;
    }
    lockHatch_->setGeometry(QRectF(left, blockY, shownWidth, audioBlock_->height()).toRect());
    lockHatch_->raise();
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
