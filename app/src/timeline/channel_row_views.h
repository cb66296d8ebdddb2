#pragma once
// One row per recorder channel of the expanded audio block: a header that says whether the
// channel is a routing candidate (and toggles it), solos it and names it, the channel's
// waveform, and in developer mode the Smart Audio routing over it: a hatch where another
// channel is in use, the gain envelope, an Alt-drag that forces the channel for a time range,
// and a thin strip of the stretches the channel won.
#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "timeline/kept_layer.h"
#include "core/audio/waveform_peaks.h"
#include "core/services/smart_audio/smart_audio_model.h"
#include "core/timeline/timeline_zoom_state.h"
#include "core/timeline/track_entries.h"
#include "timeline/timeline_lane_views.h"

class QPainter;
class QToolButton;

namespace korvel::app {

class TimelineWaveformView;

// What the rows and the best-channel strip read of the clip at every rebuild.
struct ChannelLaneState {
    std::shared_ptr<const korvel::SmartAudioResult> result;
    std::set<int64_t> manualActiveTracks;
    std::optional<int64_t> soloTrack;
    QString bestChannelMode = QStringLiteral("perWindow");  // perClip, perWindow, manual, off
    bool developerMode = false;
    bool isMOS = false;
    double loudnessTargetDB = -8;
};

namespace ChannelRows {
// "MANUAL" while channels are chosen by hand, else the mode's label ("PER WINDOW" for any
// text that names no mode).
QString bestChannelModeLabel(const ChannelLaneState& state);
// Developer mode, a clip with sound, a result over at least two channels, and a mode not off.
bool showsBestChannelOverlay(const ChannelLaneState& state);
// The result's windowed segments won by `track`, in order.
std::vector<korvel::WindowedBestSegment> filteredSegments(int64_t track, const korvel::SmartAudioResult* result);
// The strip over the block: the hand-chosen channel, the clip's best channel or the windowed
// segments, for a recording of `duration` seconds; none when it is not shown.
std::optional<BestChannelOverlayView::Params> bestChannelStrip(const ChannelLaneState& state, double duration);
// "· SNR 23dB" from the channel's estimate, fraction dropped; empty without a usable estimate.
QString snrText(int64_t track, const korvel::SmartAudioResult* result);
}  // namespace ChannelRows

// Darkens and hatches the stretches in which this channel is not the one in use.
class ChannelActiveSegmentMask final : public QWidget {
    Q_OBJECT
  public:
    explicit ChannelActiveSegmentMask(QWidget* parent = nullptr);
    void setMask(std::vector<korvel::BlockDecision> blocks, int64_t thisTrack, double audioDurationSeconds,
                 std::set<int64_t> manualActiveTracks);
    void setAxis(std::optional<RecordingAxis> axis);

    // The hatched rectangles of a view `size` big.
    static std::vector<QRectF> hatchRects(const std::vector<korvel::BlockDecision>& blocks, int64_t thisTrack,
                                          double audioDurationSeconds, const std::set<int64_t>& manualActiveTracks,
                                          const RecordingAxis& axis, QSizeF size);
    // A dark fill with white diagonals 9 pt apart that start at the rectangle's own left edge.
    static void drawHatch(QPainter& painter, const QRectF& rect, double fullHeight);
    std::vector<QRectF> hatchRects() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    RecordingAxis axis() const;
    void draw(QPainter& painter, const QRect& shown);

    std::vector<korvel::BlockDecision> blocks_;
    int64_t track_ = 0;
    double duration_ = 0;
    std::set<int64_t> manual_;
    std::optional<RecordingAxis> axis_;
    KeptLayer layer_;
};

// Alt-drag across a row to mark a time range; the range goes to `onCommit` in seconds of the
// recording when the drag ends. A plain drag or click marks nothing.
class ChannelRowDragOverlay final : public QWidget {
    Q_OBJECT
  public:
    using Commit = std::function<void(double startSeconds, double endSeconds)>;
    static constexpr double dragThreshold = 4;
    static constexpr double minimumRangeSeconds = 0.1;

    explicit ChannelRowDragOverlay(QWidget* parent = nullptr);
    void setRange(double audioDurationSeconds, const QColor& trackColor, Commit onCommit);
    void setAxis(std::optional<RecordingAxis> axis);
    // The marked range while an Alt-drag lasts, in the overlay's x.
    std::optional<std::pair<double, double>> markedRange() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    RecordingAxis axis() const;

    double duration_ = 0;
    QColor color_;
    Commit onCommit_;
    std::optional<RecordingAxis> axis_;
    std::optional<double> pressX_;
    double pressY_ = 0;
    bool dragging_ = false;
    std::optional<double> dragStart_;
    std::optional<double> dragCurrent_;
};

// The buttons of a row's header, painted plainly (eight rows repaint with every scroll): the
// round routing-candidate toggle, or a symbol.
class ChannelDotButton final : public QAbstractButton {
    Q_OBJECT
  public:
    explicit ChannelDotButton(QWidget* parent = nullptr);
    void setDot(const QColor& color) {
        dot_ = color;
        update();
    }
    void setSymbol(const QPixmap& symbol) {
        symbol_ = symbol;
        update();
    }
    QColor dot() const { return dot_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor dot_;
    QPixmap symbol_;
};

class ExpandedTrackRow final : public QWidget {
    Q_OBJECT
  public:
    static constexpr double headerHeight = 14;
    static constexpr double stripHeight = 6;

    explicit ExpandedTrackRow(QWidget* parent = nullptr);
    // `zoom` must outlive the row. The row's x of the recording's second 0 and the points per
    // second come from `axis`.
    void setRow(const korvel::TrackEntry& entry, const ChannelLaneState& state, double audioDurationSeconds,
                std::shared_ptr<const korvel::WaveformPeaks> peaks, const korvel::TimelineZoomState* zoom);
    void setAxis(const RecordingAxis& axis, double viewportX);

    const korvel::TrackEntry& entry() const { return entry_; }
    bool isActive() const { return active_; }
    bool isSoloed() const { return soloed_; }
    QColor color() const;
    QString numberText() const { return QStringLiteral("T%1").arg(entry_.id); }
    QString snrText() const { return snr_; }
    ChannelDotButton* routingButton() const { return routing_; }
    ChannelDotButton* soloButton() const { return solo_; }
    TimelineWaveformView* waveform() const { return waveform_; }
    ChannelActiveSegmentMask* mask() const { return mask_; }
    VolumeEnvelopeView* envelope() const { return envelope_; }
    ChannelRowDragOverlay* dragOverlay() const { return drag_; }
    BestChannelOverlayView* strip() const { return strip_; }

  signals:
    void toggleActiveRequested(int64_t track);
    void toggleSoloRequested(int64_t track);
    void rangeOverrideRequested(double startSeconds, double endSeconds, int64_t track);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void placeChildren();
    void paintFrame(QPainter& painter) const;
    // The channel's number, role and signal-to-noise figure along the top.
    void paintHeader(QPainter& painter) const;

    korvel::TrackEntry entry_;
    ChannelLaneState state_;
    double duration_ = 0;
    bool active_ = true;
    bool soloed_ = false;
    QString snr_;
    RecordingAxis axis_;
    double viewportX_ = 0;
    ChannelDotButton* routing_;
    ChannelDotButton* solo_;
    TimelineWaveformView* waveform_;
    ChannelActiveSegmentMask* mask_;
    VolumeEnvelopeView* envelope_;
    ChannelRowDragOverlay* drag_;
    BestChannelOverlayView* strip_;
    BestChannelOverlayView::Params won_;
    QPixmap frame_;
    bool frameStale_ = true;
};

}  // namespace korvel::app
