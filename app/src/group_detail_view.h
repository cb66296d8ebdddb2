#pragma once
// The page of one sync group: its header and camera strip, the picture with the timecode box,
// the transport, and the row that corrects the sync by hand (frame and period nudges, lock,
// approve, the clap point). Every change goes through the controller as an undo step; the view
// only reads the controller's current copy of the group.
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "core/controllers/observable.h"
#include "core/models/sync_group.h"
#include "core/shortcuts/shortcut_action.h"

class QLabel;
class QPushButton;
class QToolButton;
class QHBoxLayout;
class QVBoxLayout;

namespace korvel {
class ImportController;
class TimelineZoomState;
class UserDefaults;
}  // namespace korvel

namespace korvel::app {

class ControllerBridge;
class FullscreenControl;
class MiniTimelineView;
class PlayerPage;
struct DetailTimelineState;

class GroupDetailView final : public QWidget {
    Q_OBJECT
  public:
    GroupDetailView(korvel::ImportController& controller, ControllerBridge& bridge, korvel::UserDefaults& defaults,
                    QWidget* parent = nullptr);
    ~GroupDetailView() override;

    // Shows the group with this identifier; the engine reloads only when the group changes.
    void showGroup(const korvel::Uuid& groupID);
    std::optional<korvel::Uuid> groupID() const { return groupID_; }

    // Moves the audio by `frames` frames at the loaded clip's rate; a refusal is shown.
    void nudge(int64_t frames);
    void setClapPointAtPlayhead();
    // A key action of the binding store, while this page is shown.
    void handleKeyAction(korvel::ShortcutAction action);
    // Sends the picture to the chosen display, or takes it back.
    void toggleFullscreen();

    PlayerPage& player() { return *player_; }
    QString clipNameText() const;
    QString statusText() const;
    QString offsetText() const;
    QString refusalText() const;   // empty while nothing was refused
    QString overlayText() const;
    QStringList stripNames() const;

    // The mini timeline under the transport and what its gestures do (group_detail_timeline.cpp).
    MiniTimelineView& timeline() const;
    korvel::TimelineZoomState& timelineZoom() const;
    QWidget* pictureLockOverlay() const;
    // A click on the recording's block at a time of the recording: with Ctrl+Alt it sets the
    // audio anchor there, else the playhead goes to that moment.
    void handleWaveformClick(double audioSeconds, Qt::KeyboardModifiers modifiers);
    // A Ctrl-drag of the audio, `points` of content travelled since the press.
    void handleContainerDrag(double points);
    void handleDragEnded();
    bool isDraggingAudio() const;
    // Shows the frame at a clip time while skimming; none ends the skim and returns.
    void handleSkim(std::optional<double> clipSeconds);

  private:
    void buildTimeline(QVBoxLayout* layout);
    void refreshTimeline(const korvel::SyncGroup& group);
    void followPlayhead();
    bool handleTimelineKey(korvel::ShortcutAction action);
    void seekByUser(double seconds);
    std::optional<korvel::SyncGroup> currentGroup() const;
    void refresh();
    void step(int64_t frames);
    void refreshOverlay();
    void showOutcome(const std::optional<std::string>& refusal, std::optional<double> playhead);
    double frameRate() const;

    korvel::ImportController& controller_;
    korvel::UserDefaults& defaults_;
    std::optional<korvel::Uuid> groupID_;
    std::optional<korvel::Uuid> loadedID_;
    PlayerPage* player_;
    QLabel* statusIcon_;
    QLabel* name_;
    QLabel* fileLine_;
    QLabel* audioCount_;
    QLabel* status_;
    QWidget* strip_;
    QHBoxLayout* stripRow_;
    QLabel* overlay_;
    QLabel* offset_;
    QToolButton* resetNudge_;
    QPushButton* lock_;
    QPushButton* approve_;
    QPushButton* clap_;
    FullscreenControl* fullscreen_;
    QLabel* refusal_;
    std::vector<QWidget*> syncControls_;  // meaningless on a clip without sound
    std::vector<korvel::Subscription> subscriptions_;
    std::unique_ptr<DetailTimelineState> timeline_;
};

}  // namespace korvel::app
