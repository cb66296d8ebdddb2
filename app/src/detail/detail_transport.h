#pragma once
// The clip page's transport beyond the player's own buttons: the toggles of the playback row
// (timecode box, frame-step blips, Smart Audio in playback, the clap-check loop), and the
// timeline row under the picture (zoom, level meters, the hand-made nudge with its reset, the
// fullscreen output, reset clip and the sync lock). The row holds no state of the group: the
// page hands it the controller's current copy, and it reports what the user asks for.
#include <QWidget>
#include <vector>

#include "core/controllers/observable.h"
#include "core/models/sync_group.h"
#include "core/platform/user_defaults.h"

class QLabel;
class QHBoxLayout;
class QPushButton;

namespace design_kit {
class PanelToggleButton;
}

namespace korvel::app {

class PlayerPage;

class DetailTransport final : public QWidget {
    Q_OBJECT
  public:
    // Adds the playback toggles to the player's transport row; the timeline row is this widget.
    DetailTransport(PlayerPage& player, korvel::UserDefaults& defaults, QWidget* parent = nullptr);

    void setGroup(const korvel::SyncGroup& group, double frameRate);
    void setZoomScale(double zoomScale);

    bool showsTimecodeOverlay() const { return showTimecodeOverlay_; }
    bool showsAudioMeters() const { return showAudioMeters_; }
    bool showsInspector() const { return showInspector_; }
    // Puts the page's fullscreen control (with its display menu) in place of the plain button.
    void placeFullscreenControl(QWidget* control);
    QPushButton* lockButton() const { return lock_; }

  signals:
    void timecodeOverlayToggled(bool shown);
    void inspectorToggled(bool shown);
    void clapCheckRequested();
    void zoomStepRequested(double scaleDelta);
    void zoomFitRequested();
    void resetNudgeRequested();
    void resetClipRequested();
    void lockRequested();

  private:
    void refreshSettings();
    void refreshLoop();

    PlayerPage& player_;
    korvel::UserDefaults& defaults_;
    bool showTimecodeOverlay_ = true;
    bool showAudioMeters_ = false;
    bool showInspector_ = true;
    design_kit::PanelToggleButton* overlayToggle_;
    design_kit::PanelToggleButton* scrubToggle_;
    design_kit::PanelToggleButton* smartAudioToggle_;
    design_kit::PanelToggleButton* loopToggle_;
    design_kit::PanelToggleButton* metersToggle_;
    design_kit::PanelToggleButton* inspectorToggle_;
    QLabel* zoom_;
    QWidget* nudgeGroup_;
    QWidget* nudgeDivider_;
    QLabel* nudge_;
    QPushButton* lock_;
    int fullscreenIndex_ = 0;
    std::vector<korvel::Subscription> subscriptions_;
    korvel::UserDefaults::Observation settingsObservation_;
};

}  // namespace korvel::app
