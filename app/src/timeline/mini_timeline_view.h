#pragma once
// The detail view's mini timeline: a strip under the transport bar that shows the clip with its
// pre- and post-roll on one zoomable axis. From top to bottom: the Smart Audio routing strip
// (developer mode, after a routing run), the ruler, the video lane and the audio block with its
// waveform, folded into one lane or expanded into one row per channel. Every row draws in
// viewport coordinates from the shared zoom state, so a scroll or zoom only repaints.
#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "timeline/channel_row_views.h"
#include "core/audio/waveform_peaks.h"
#include "core/timeline/timeline_zoom_state.h"
#include "core/timeline/track_entries.h"
#include "timeline/routing_strip_view.h"
#include "timeline/timeline_lane_views.h"

class QLabel;
class QToolButton;

namespace korvel::app {

class AltAudioLaneBlock;
class BestChannelOverlayView;
class DetectionBadge;
class LockedOverlay;
class SyncAnchorView;
class TimelineInteractionOverlay;
class TimelineWaveformView;
class ZoomBadge;

// The time ruler over the padded span; a click asks for a seek to the clip time under it.
class TimelineRulerView final : public QWidget {
    Q_OBJECT
  public:
    explicit TimelineRulerView(QWidget* parent = nullptr);
    void setZoom(const korvel::TimelineZoomState* zoom);
    // Lowest clip time that a click may ask for (a recording that starts before the video).
    void setEarliestSeconds(double seconds) { earliest_ = seconds; }

    // Seconds between ticks so that one tick comes about every 60 points.
    static double rulerInterval(double duration, double width);
    // "m:ss" of the whole seconds, the sign kept in both parts ("0:-5").
    static QString formatRulerTime(double seconds);
    // The clip time of viewport x, limited to the clip's end and the earliest time.
    double seekTime(double x) const;

  signals:
    void seekRequested(double clipSeconds);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    const korvel::TimelineZoomState* zoom_ = nullptr;
    double earliest_ = 0;
};

// A labelled lane box: the video lane, with the clip's name in a badge above the file name.
class TimelineTrackView final : public QWidget {
    Q_OBJECT
  public:
    explicit TimelineTrackView(QWidget* parent = nullptr);
    void setLabels(const QString& label, const QString& topLabel);
    void setColor(const QColor& color);
    QString label() const { return label_; }
    QString topLabel() const { return topLabel_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString label_;
    QString topLabel_;
    QColor color_;
};

// The frame of the recording's block: a header with the disclosure button, the file name and
// the channel count, over a body that the mini timeline fills with waveform lanes.
class AudioContainerBlock final : public QWidget {
    Q_OBJECT
  public:
    static QColor cyan();
    explicit AudioContainerBlock(QWidget* parent = nullptr);
    void setContent(const QString& label, int trackCount, bool locked, bool expanded);
    QToolButton* disclosureButton() const { return disclosure_; }
    QString channelCountText() const;

  signals:
    void toggleExpandRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QToolButton* disclosure_;
    QString label_;
    int trackCount_ = 0;
    bool locked_ = false;
    bool expanded_ = false;
};

class MiniTimelineView final : public QWidget {
    Q_OBJECT
  public:
    struct Content {
        QString videoFileName;
        QString displayName;
        // The first recording: none for a clip without sound (MOS).
        std::optional<QString> audioFileName;
        int channelCount = 0;
        double audioDurationSeconds = 0;
        // Sync offset plus manual shift: the recording's time 0 plays at this clip time.
        double audioOffsetSeconds = 0;
        std::shared_ptr<const korvel::WaveformPeaks> peaks;
        bool locked = false;
        // The routing strip row is shown when developer mode is on and there are blocks.
        bool developerMode = false;
        std::vector<korvel::BlockDecision> blocks;
        TrackLabels trackLabels;
        // The audio anchor, in seconds of the first recording.
        std::optional<double> anchorSeconds;

        // The channels of the clip; those of the first recording get a row when expanded
        // (without any, one row per channel of `channelCount`).
        std::vector<korvel::TrackEntry> trackEntries;
        // The Smart Audio result and the choices the rows and the best-channel strip show.
        std::shared_ptr<const korvel::SmartAudioResult> smartAudio;
        std::set<int64_t> manualActiveTracks;
        std::optional<int64_t> soloTrack;
        QString bestChannelMode = QStringLiteral("perWindow");
        double loudnessTargetDB = -8;
        // The routing's block size, named by the badge over the routing strip.
        korvel::BlockMode blockMode = korvel::BlockMode::adaptive;

        // The clip's further recordings, in match order, on the alternate lanes.
        struct AlternateRecording {
            QString fileName;
            double syncOffsetSeconds = 0;
            std::optional<double> durationSeconds;
        };
        std::vector<AlternateRecording> alternates;
        bool splitRecording = false;
    };
    // The lane (0 = top) of each further recording, by its sync offset alone.
    static std::vector<int> alternateLanes(const std::vector<Content::AlternateRecording>& alternates);

    // `zoom` must outlive the view (the detail view owns both).
    explicit MiniTimelineView(korvel::TimelineZoomState* zoom, QWidget* parent = nullptr);
    void setContent(Content content);
    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }
    // The playhead's clip time and the frame rate of the band it covers (0: no band).
    void setPlayhead(double seconds, double frameRate);

    // The whole height, in points, for the current content and expansion.
    int miniTimelineHeight() const;
    bool showsRoutingStrip() const;

    TimelineRulerView* ruler() const { return ruler_; }
    TimelineTrackView* videoLane() const { return videoLane_; }
    AudioContainerBlock* audioBlock() const { return audioBlock_; }
    RoutingStripView* routingStrip() const { return strip_; }
    std::vector<TimelineWaveformView*> waveformLanes() const { return lanes_; }
    std::vector<ExpandedTrackRow*> channelRows() const { return rows_; }
    BestChannelOverlayView* bestChannelStrip() const { return bestStrip_; }
    std::vector<AltAudioLaneBlock*> alternateBlocks() const { return altBlocks_; }
    LockedOverlay* audioLockHatch() const { return lockHatch_; }
    DetectionBadge* detectionBadge() const { return detectionBadge_; }
    ChannelLaneState channelLaneState() const;
    ZoomBadge* zoomBadge() const { return badge_; }
    // Re-reads the zoom state after a change made elsewhere (keys, the fit button).
    void zoomChanged();

    // The mouse layer over the audio block, the anchor's marker and the hint to set one, and
    // the lock hatch over the audio.
    TimelineInteractionOverlay* interaction() const { return interaction_; }
    SyncAnchorView* anchorMarker() const { return anchorMarker_; }
    QLabel* anchorHint() const { return anchorHint_; }
    bool isPinching() const { return pinching_; }
    // Whether the audio lanes draw the recording's peaks (they arrive from a worker).
    bool showsWaveformPeaks() const { return content_.peaks != nullptr && !lanes_.empty(); }
    // Scrolls the content by `points` within its limits; answers how far it went.
    double scrollBy(double points);

  signals:
    void seekRequested(double clipSeconds);
    void expandedChanged(bool expanded);
    // The zoom shown changed (keys, wheel, pinch, the fit button).
    void zoomScaleChanged(double zoomScale);
    // Alt held over the ruler shows the frame under the pointer; the skim ends when Alt is let
    // go or the pointer leaves.
    void skimmed(double clipSeconds);
    void skimEnded();
    // A click on the video lane at a fraction (0…1) of its width.
    void videoLaneClicked(double fraction);
    // What the rows, the routing strip and the badge ask of the clip's routing.
    void trackActiveToggleRequested(int64_t track);
    void soloToggleRequested(int64_t track);
    void rangeOverrideRequested(double startSeconds, double endSeconds, int64_t track);
    void overrideResetRequested(double startSeconds, double endSeconds);
    void blockModeChosen(korvel::BlockMode mode);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void rebuildLanes();
    void rebuildChannelRows();
    // Everything the channel rows are built from but the recording's offset, which a nudge
    // changes and the rows take without being built anew.
    struct RowInputs {
        std::optional<QString> audioFileName;
        bool expanded = false;
        int channelCount = 0;
        double audioDurationSeconds = 0;
        std::shared_ptr<const korvel::WaveformPeaks> peaks;
        std::vector<korvel::TrackEntry> trackEntries;
        std::shared_ptr<const korvel::SmartAudioResult> smartAudio;
        std::set<int64_t> manualActiveTracks;
        std::optional<int64_t> soloTrack;
        QString bestChannelMode;
        bool developerMode = false;
        double loudnessTargetDB = 0;
        bool operator==(const RowInputs& other) const;
    };
    RowInputs rowInputs() const;
    void rebuildAlternateLanes();
    void layoutRows();
    void buildInteraction();
    void placeInteraction();
    void layoutAudioDetails(double blockY, double audioX, double audioWidth);
    int alternateLaneCount() const;

    korvel::TimelineZoomState* zoom_;
    Content content_;
    bool expanded_ = false;
    double playheadSeconds_ = 0;
    double frameRate_ = 0;
    // Scroll distance collected towards the next Control + wheel zoom step.
    double zoomAccumulator_ = 0;
    RoutingStripView* strip_;
    TimelineRulerView* ruler_;
    TimelineTrackView* videoLane_;
    AudioContainerBlock* audioBlock_;
    std::vector<TimelineWaveformView*> lanes_;
    std::vector<ExpandedTrackRow*> rows_;
    std::optional<RowInputs> rowsBuiltFrom_;
    BestChannelOverlayView* bestStrip_;
    std::optional<BestChannelOverlayView::Params> bestStripParams_;
    LockedOverlay* lockHatch_;
    std::vector<AltAudioLaneBlock*> altBlocks_;
    DetectionBadge* detectionBadge_;
    QWidget* playheadLayer_;
    ZoomBadge* badge_;
    double shownZoomScale_ = 1;
    TimelineInteractionOverlay* interaction_ = nullptr;
    SyncAnchorView* anchorMarker_ = nullptr;
    QLabel* anchorHint_ = nullptr;
    QWidget* skimLine_ = nullptr;
    bool skimming_ = false;
    bool pinching_ = false;
    double pinchMagnification_ = 1;
};

}  // namespace korvel::app
