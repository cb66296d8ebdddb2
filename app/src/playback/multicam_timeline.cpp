#include "playback/multicam_timeline.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "core/playback/multicam_layout.h"
#include "core/naming/multicam_clips.h"
#include "core/utilities/group_naming.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"

namespace korvel::app {

namespace dk = design_kit;
namespace axis = korvel::playback::ClusterTimelineAxis;

MulticamTimeline::MulticamTimeline(korvel::playback::ClusterEngineBag& bag, QWidget* parent)
    : QWidget(parent), bag_(bag) {
    setAccessibleName(QStringLiteral("Multicam timeline"));
    setMouseTracking(false);
}

void MulticamTimeline::setMembers(std::vector<korvel::SyncGroup> members) {
    members_ = std::move(members);
    recordingSeconds_ = 0;
    if (!members_.empty()) {
        const auto& reference = members_.front();
        if (!reference.audioMatches.empty()) {
            recordingSeconds_ = reference.audioMatches.front().audio.durationSeconds.value_or(
                reference.video.durationSeconds.value_or(0));
        } else {
            recordingSeconds_ = reference.video.durationSeconds.value_or(0);
        }
    }
    watchReference();
    updateGeometry();
    update();
}

korvel::playback::ClockSpan MulticamTimeline::axisSpan() const {
    // The multicam clip as the export writes it; the recording while no camera's length is known.
    const korvel::playback::ClockSpan cameras = bag_.span();
    return cameras.length() > 0 ? cameras : korvel::playback::ClockSpan{0, recordingSeconds_};
}

std::shared_ptr<korvel::playback::VideoEngine> MulticamTimeline::referenceEngine() const {
    return members_.empty() ? nullptr : bag_.existingEngine(members_.front().id);
}

std::vector<std::shared_ptr<korvel::playback::VideoEngine>> MulticamTimeline::memberEngines() const {
    std::vector<std::shared_ptr<korvel::playback::VideoEngine>> engines;
    for (const auto& member : members_) engines.push_back(bag_.existingEngine(member.id));
    return engines;
}

void MulticamTimeline::watchReference() {
    auto engines = memberEngines();
    if (engines == watched_) return;
    watched_ = std::move(engines);
    playheads_.clear();
    waveform_ = {};
    // Every camera's playhead: the line follows another camera while the reference's file is gone.
    for (const auto& engine : watched_)
        if (engine) playheads_.push_back(engine->playhead.objectDidChange().subscribe([this](std::string_view) { update(); }));
    if (auto engine = referenceEngine())
        waveform_ = engine->waveform.objectDidChange().subscribe([this](std::string_view) { update(); });
}

QSize MulticamTimeline::sizeHint() const {
    const int n = static_cast<int>(members_.size());
    return {400, 2 * inset + n * laneHeight + std::max(0, n - 1) * laneSpacing + laneSpacing + 5 + laneSpacing +
                     waveformHeight + laneSpacing + rulerHeight};
}

QRectF MulticamTimeline::contentRect() const { return QRectF(rect()).adjusted(inset, inset, -inset, -inset); }

double MulticamTimeline::audioClockSecondsAt(double x) const {
    const QRectF content = contentRect();
    const korvel::playback::ClockSpan span = axisSpan();
    return span.start + axis::audioClockSeconds(x - content.left(), content.width(), span.length());
}

QColor MulticamTimeline::laneColor(const korvel::Uuid& member) const {
    return bag_.audioSourceMemberID.get() == member ? dk::color::accent() : dk::color::textSecondary();
}

double MulticamTimeline::playheadX() const {
    const QRectF content = contentRect();
    const korvel::playback::ClockSpan span = axisSpan();
    return content.left() + axis::progress(bag_.clockSeconds(), span.start, span.length()) * content.width();
}

void MulticamTimeline::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    bag_.seekAll(audioClockSecondsAt(event->position().x()));
}

void MulticamTimeline::mouseMoveEvent(QMouseEvent* event) {
    // Dragging scrubs; without a known length there is nothing to seek along.
    if (!(event->buttons() & Qt::LeftButton) || !(axisSpan().length() > 0)) return;
    bag_.seekAll(audioClockSecondsAt(event->position().x()));
}

void MulticamTimeline::paintEvent(QPaintEvent*) {
    watchReference();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF content = contentRect();
    double y = content.top();

    // The camera lanes, each called by the name of its angle in the exported multicam clip.
    const std::vector<std::string> angles = korvel::MulticamClips::angleNames(members_);
    for (std::size_t i = 0; i < members_.size(); ++i) {
        const auto& member = members_[i];
        const QRectF lane(content.left(), y, content.width(), laneHeight);
        const QColor color = laneColor(member.id);
        QPainterPath path;
        path.addRoundedRect(lane, 6, 6);
        painter.fillPath(path, dk::withOpacity(color, 0.18));
        painter.setPen(QPen(dk::withOpacity(color, 0.6), 1));
        painter.drawPath(path);
        const QString top = QString::fromStdString(angles[i]);
        painter.setPen(color);
        painter.setFont(dk::systemFont(11, QFont::DemiBold));
        painter.drawText(lane.adjusted(10, 6, -10, 0), Qt::AlignLeft | Qt::AlignTop, top);
        painter.setPen(dk::color::textTertiary());
        painter.setFont(dk::systemFont(10));
        painter.drawText(lane.adjusted(10, 0, -10, -6), Qt::AlignLeft | Qt::AlignBottom,
                         QString::fromStdString(member.video.filename()));
        y += laneHeight + laneSpacing;
    }
    // The divider, then the shared recording.
    painter.fillRect(QRectF(content.left() + 12, y + 2, content.width() - 24, 1), dk::color::divider());
    y += 5 + laneSpacing;
    const QRectF wave(content.left(), y, content.width(), waveformHeight);
    painter.fillRect(wave, dk::withOpacity(Qt::black, 0.25));
    const korvel::playback::ClockSpan span = axisSpan();
    if (auto engine = referenceEngine(); engine && recordingSeconds_ > 0 && span.length() > 0) {
        const auto& peaks = engine->waveform.peaks.get();
        const auto& rms = engine->waveform.rms.get();
        const float scale = engine->waveform.drawingScale.get();
        const double binsPerSecond = static_cast<double>(peaks.size()) / recordingSeconds_;
        const double mid = wave.center().y();
        // One bar per pixel column: the loudest bin of the recording under it on the clock.
        const int columns = static_cast<int>(wave.width());
        const double secondsPerColumn = span.length() / wave.width();
        for (int column = 0; column < columns && !peaks.empty(); ++column) {
            const double from = (span.start + column * secondsPerColumn) * binsPerSecond;
            const double to = (span.start + (column + 1) * secondsPerColumn) * binsPerSecond;
            if (to <= 0 || from >= static_cast<double>(peaks.size())) continue;
            const auto first = static_cast<std::size_t>(std::max(0.0, from));
            const auto last = std::min(peaks.size(), static_cast<std::size_t>(std::max(0.0, to)) + 1);
            float peak = 0, level = 0;
            for (std::size_t i = first; i < last; ++i) {
                peak = std::max(peak, peaks[i]);
                if (i < rms.size()) level = std::max(level, rms[i]);
            }
            const double h = scale * peak * waveformHeight / 2;
            const double r = scale * level * waveformHeight / 2;
            painter.fillRect(QRectF(wave.left() + column, mid - h, 1, 2 * h), QColor::fromRgbF(0.35, 0.75, 0.95, 0.75));
            painter.fillRect(QRectF(wave.left() + column, mid - r, 1, 2 * r), QColor::fromRgbF(0.35, 0.75, 0.95, 0.4));
        }
    }
    if (!members_.empty() && !members_.front().audioMatches.empty()) {
        // The recording's name tag.
        const QString name = QString::fromStdString(members_.front().audioMatches.front().audio.filename());
        const QFont font = dk::systemFont(11, QFont::DemiBold);
        const int textWidth = QFontMetrics(font).horizontalAdvance(name);
        const QRectF tag(wave.left() + 6, wave.top() + 6, 6 + 9 + 4 + textWidth + 6, 18);
        QPainterPath path;
        path.addRoundedRect(tag, 3, 3);
        painter.fillPath(path, dk::withOpacity(Qt::black, 0.5));
        painter.drawPixmap(QPointF(tag.left() + 6, tag.top() + 4.5),
                           dk::symbolPixmap(QStringLiteral("waveform"), 9, dk::DS::statusOK(), devicePixelRatioF()));
        painter.setFont(font);
        painter.setPen(dk::DS::statusOK());
        painter.drawText(tag.adjusted(6 + 9 + 4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, name);
    }
    y += waveformHeight + laneSpacing;
    // The ruler: a tick per second band, labelled in whole seconds of the multicam clip.
    const QRectF ruler(content.left(), y, content.width(), rulerHeight);
    painter.setPen(dk::color::textTertiary());
    painter.setFont(dk::systemFont(9));
    if (const double total = span.length(); total > 0) {
        const double every = total <= 20 ? 1 : total <= 120 ? 10 : 60;
        for (double second = 0; second <= total + 1e-9; second += every) {
            const double x = ruler.left() + second / total * ruler.width();
            painter.drawLine(QPointF(x, ruler.top()), QPointF(x, ruler.top() + 5));
            if (x + 24 > ruler.right()) continue;  // no label cut by the edge
            painter.drawText(QRectF(x + 2, ruler.top(), 60, rulerHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("%1s").arg(second, 0, 'f', 0));
        }
    }
    // The playhead: where the cameras stand on the clock.
    const double x = playheadX();
    painter.setPen(QPen(dk::color::accent(), 2));
    painter.drawLine(QPointF(x, content.top()), QPointF(x, content.bottom()));
}

}  // namespace korvel::app
