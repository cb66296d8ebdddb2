#pragma once
// The page of one sync group: its header and camera strip, the picture with the timecode box,
// the transport, and the row that corrects the sync by hand (frame and period nudges, lock,
// approve, the clap point). Every change goes through the controller as an undo step; the view
// only reads the controller's current copy of the group.
#include <QWidget>
#include <memory>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "core/controllers/import_controller.h"
#include "core/controllers/observable.h"
#include "core/models/sync_group.h"
#include "core/platform/user_defaults.h"
#include "core/shortcuts/shortcut_action.h"
#include "core/timeline/timeline_zoom_state.h"

class QLabel;
class QSplitter;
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

class ClipAudioRow;
class ControllerBridge;
class DetailTransport;
class InspectorView;
class FullscreenControl;
class MiniTimelineView;
class PlayerPage;
class SiblingBanner;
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
    // The key bound to setting the clap point, as the clap-point button shows it; empty: none.
    void setClapPointKey(const QString& key);
    // Loops ±12 frames around the clap point, or ends the loop when one runs.
    void clapCheck();
    // Asks for a recording and attaches it to the group; `attachFile` does the attaching.
    void chooseAndAttachAudio();
    void attachFile(const std::filesystem::path& file);
    // The camera's real sensor rate for slow-motion material; none goes back to the probe's.
    void overrideSensorRate(std::optional<double> fps);
    void applySiblingOffset(double siblingOffset);
    // A key action of the binding store, while this page is shown.
    void handleKeyAction(korvel::ShortcutAction action);
    // Sends the picture to the chosen display, or takes it back.
    void toggleFullscreen();
    // Moves the playhead to the recording's previous or next sound onset (its edit points).
    void jumpToEdit(bool previous);

    PlayerPage& player() { return *player_; }
    InspectorView& inspector() { return *inspector_; }
    DetailTransport& transport() { return *transport_; }
    ClipAudioRow& audioRow() { return *audioRow_; }
    const korvel::TimelineZoomState& zoom() const { return timelineZoom(); }
    QString clipNameText() const;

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

  signals:
    // The next (+1) or previous (−1) clip of the window's clip list is asked for.
    void neighbourClipRequested(int step);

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
    // Runs an edit that may move the offset: its outcome is shown, then the player takes the offset.
    void applyOffsetEdit(const std::function<korvel::ImportController::SyncEditOutcome()>& edit);
    // The transport, banner and audio rows under the header, and what they ask for.
    void connectEditRows();
    void refreshEditRows(const korvel::SyncGroup& group, const std::vector<korvel::SyncGroup>& siblings);
    void refreshStrip(const korvel::SyncGroup& group);
    void applyZoom(std::optional<double> scaleDelta);
    // Re-renders the voice-isolation preview when a playback setting changes, and hands the
    // player the processed audio when the group's render changes.
    void watchPlaybackAudio();
    void applyPlaybackAudio();
    // The group's renders that decide what plays, as last handed to the player.
    struct PlaybackSources {
        std::optional<std::filesystem::path> mixdown;
        std::optional<std::filesystem::path> soloRender;
        std::optional<int64_t> soloTrack;
        bool operator==(const PlaybackSources&) const = default;
    };
    PlaybackSources playbackSources() const;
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
    QPushButton* exclude_;
    QPushButton* approve_;
    QPushButton* clap_;
    QLabel* clapKey_;
    FullscreenControl* fullscreen_;
    QLabel* refusal_;
    std::vector<QWidget*> syncControls_;  // meaningless on a clip without sound
    DetailTransport* transport_ = nullptr;
    QSplitter* split_ = nullptr;
    InspectorView* inspector_ = nullptr;
    SiblingBanner* banner_ = nullptr;
    ClipAudioRow* audioRow_ = nullptr;
    std::optional<std::filesystem::path> renderedAudio_;  // the group's render last handed over
    PlaybackSources shownSources_;
    bool editingOffset_ = false;  // an offset edit is under way: the player takes it afterwards
    std::optional<double> shownAnchor_;  // the loaded group's audio anchor as last seen
    std::vector<korvel::Subscription> subscriptions_;
    std::unique_ptr<DetailTimelineState> timeline_;
    korvel::UserDefaults::Observation settingsObservation_;
    korvel::UserDefaults::Observation routingObservation_;
};

}  // namespace korvel::app
