#pragma once
// What the detail page keeps for its mini timeline between two refreshes: the zoom and scroll
// state, the audio-lane drag in progress, the skim, the recording's waveform peaks and the
// scroll-wheel frame steps over the picture.
#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/audio/waveform_peaks.h"
#include "core/platform/uuid.h"
#include "core/timeline/offset_editing.h"
#include "core/timeline/timeline_zoom_state.h"

class QWidget;

namespace korvel::app {

class LockBadge;
class LockedOverlay;
class MiniTimelineView;

// Turns the scroll wheel over the picture into frame steps, for the whole application while
// the picture's window is active and no modal dialog is open. A scroll with Ctrl held passes
// on (it zooms where a zoom is offered); any other scroll over the picture is consumed.
class PictureScrollStepper final : public QObject {
    Q_OBJECT
  public:
    // `step` receives whole frames, positive forward; it is not called for a locked clip.
    PictureScrollStepper(QWidget* picture, std::function<void(int64_t)> step, std::function<bool()> locked);
    ~PictureScrollStepper() override;
    const korvel::FrameAccumulator& accumulator() const { return accumulator_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* picture_;
    std::function<void(int64_t)> step_;
    std::function<bool()> locked_;
    korvel::FrameAccumulator accumulator_;
};

struct DetailTimelineState {
    korvel::TimelineZoomState zoom;
    MiniTimelineView* view = nullptr;
    LockedOverlay* pictureLock = nullptr;
    LockBadge* lockBadge = nullptr;
    std::unique_ptr<PictureScrollStepper> scrollStepper;
    korvel::AudioDragAccumulator drag;
    std::optional<double> savedPlayheadBeforeSkim;
    // The group and clip length the room around the clip was sized for: it is sized when a
    // group is shown, not on every offset change, so a drag keeps its scale.
    std::optional<korvel::Uuid> paddedFor;
    double paddedClipDuration = -1;
    // The playhead time of the last automatic scroll during playback.
    double lastAutoScrollSeconds = 0;
    bool wasPlaying = false;
    std::unique_ptr<korvel::WaveformPeaksCache> peaksCache;
    std::optional<std::filesystem::path> peaksRecording;
    std::shared_ptr<const korvel::WaveformPeaks> peaks;
};

}  // namespace korvel::app
