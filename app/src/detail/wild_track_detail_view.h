#pragma once
// The page of one wild track: its name field (stored on Return), the approve button, a player
// of its own (play/pause with the timecode readout over a clickable waveform, with a note over
// the waveform when the recording was moved or deleted after the scan) and the file's technical
// and production facts. The page keeps only the track's identifier and finds the
// track again in the controller on every change, so a rename or approval made anywhere shows
// at once; renames and approvals go through the controller as undo steps.
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "core/controllers/observable.h"
#include "core/platform/uuid.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace korvel {
class ImportController;
class WildTrack;
namespace playback {
class VideoEngine;
}
}  // namespace korvel

namespace korvel::app {

class ControllerBridge;
class MissingMediaNote;

// The waveform of the loaded recording, the playhead over it; a click asks for that moment.
class WildTrackWaveform final : public QWidget {
    Q_OBJECT
  public:
    explicit WildTrackWaveform(korvel::playback::VideoEngine& engine, QWidget* parent = nullptr);
    // The recording's length in seconds (0 when unknown: clicks then ask for nothing).
    void setDuration(double seconds);

  signals:
    void clicked(double seconds);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    korvel::playback::VideoEngine& engine_;
    double duration_ = 0;
    std::vector<korvel::Subscription> subscriptions_;
};

class WildTrackDetailView final : public QWidget {
    Q_OBJECT
  public:
    WildTrackDetailView(korvel::ImportController& controller, ControllerBridge& bridge, QWidget* parent = nullptr);
    ~WildTrackDetailView() override;

    // Shows the track with this identifier; choosing the shown track again changes nothing.
    void showTrack(const korvel::Uuid& trackID);
    std::optional<korvel::Uuid> trackID() const { return trackID_; }
    // Stops playback and lets the file go (the page is left).
    void leave();

    korvel::playback::VideoEngine& engine() { return *engine_; }
    QLineEdit* nameField() const { return name_; }
    QPushButton* approveButton() const { return approve_; }
    QToolButton* playButton() const { return play_; }
    WildTrackWaveform* waveform() const { return waveform_; }
    QLabel* timecode() const { return timecode_; }
    // The note over the waveform that names the recording when it is gone; hidden otherwise.
    QLabel* missingNote() const;

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    const korvel::WildTrack* track() const;
    void loadTrack();
    void commitName();
    void refresh();
    void refreshTransport();
    void showMissingFile();

    korvel::ImportController& controller_;
    std::unique_ptr<korvel::playback::VideoEngine> engine_;
    std::optional<korvel::Uuid> trackID_;
    std::optional<korvel::Uuid> loadedID_;
    QStackedLayout* stack_;
    QWidget* page_;
    QLabel* missing_;
    QLineEdit* name_;
    QLabel* file_;
    QPushButton* approve_;
    QToolButton* play_;
    QLabel* timecode_;
    WildTrackWaveform* waveform_;
    MissingMediaNote* missingNote_;
    QWidget* info_;
    QVBoxLayout* infoRows_;
    std::vector<korvel::Subscription> subscriptions_;
};

}  // namespace korvel::app
