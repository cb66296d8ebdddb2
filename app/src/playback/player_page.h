#pragma once
// A clip on its own: the picture of the camera file with its recording at the sync offset,
// the transport (frame steps, J/K/L, play and pause), the playhead timecode with the shuttle
// label, and the live channel meters of what is heard.
#include <QWidget>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/controllers/observable.h"
#include "core/models/sync_group.h"
#include "core/playback/channel_meters.h"
#include "core/playback/video_decoder.h"
#include "core/playback/video_engine.h"
#include "playback/missing_media_note.h"

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace korvel::app {

class LevelMeterView;

class PlayerPage final : public QWidget {
    Q_OBJECT
  public:
    explicit PlayerPage(QWidget* parent = nullptr);
    ~PlayerPage() override;

    // Loads the group's camera clip with its first matched recording at the group's offset.
    void setGroup(const korvel::SyncGroup& group);
    korvel::playback::VideoEngine& engine() { return *engine_; }
    korvel::playback::AudioLevelProvider& meters() { return *meters_; }
    // The picture the loaded clip shows now; none before one is decoded.
    std::shared_ptr<const korvel::playback::VideoFrame> currentFrame() const;
    // What became of the pictures of the clip shown, played so far (none before one is loaded).
    korvel::playback::PictureCounts pictureCounts() const;
    // The picture, for views that draw over it.
    QWidget* picture() const { return picture_; }
    // The note over the picture when the clip's camera file or recording is no longer where
    // the scan found it: which file, in which folder, and what to do. Hidden otherwise.
    QLabel* missingNote() const { return missingNote_; }
    // The files of the clip shown (empty before one is), as the note names them.
    const std::filesystem::path& shownCameraFile() const { return shownVideo_; }
    const std::filesystem::path& shownRecording() const { return shownRecording_; }
    // Pages with a header of their own drop the file-name title.
    void hideTitle();
    // The transport row, for pages that add their own controls after the player's.
    QHBoxLayout* transportRow() const { return transportRow_; }
    // Pages that show the meters on demand hide them beside the picture.
    void setMetersVisible(bool visible);
    // Whether the step buttons play a short blip of each frame (on unless a page says otherwise).
    void setStepBlips(bool on) { stepBlips_ = on; }

  signals:
    // The note over the picture was brought up to date: a clip was loaded, or playing or
    // stepping found a file gone. Other views of the picture (the fullscreen output) follow it.
    void missingFilesChecked();

  private:
    // The readout's, the shuttle label's and the play/pause button's texts, from the engine's state.
    QString timecodeText() const;
    QString shuttleText() const;
    QString playPauseSymbol() const;
    // Shows the note over the picture for the files of the shown clip that are gone, or hides it.
    void showMissingFiles();
    void refresh();
    void step(int frames);
    void attachMeters();

    std::unique_ptr<korvel::playback::VideoEngine> engine_;
    std::unique_ptr<korvel::playback::AudioLevelProvider> meters_;
    uint64_t metersGeneration_ = 0;
    bool metersConnected_ = false;
    bool stepBlips_ = true;
    QWidget* picture_;
    LevelMeterView* meterView_;
    QLabel* title_;
    MissingMediaNote* missingNote_;
    std::filesystem::path shownVideo_;
    std::filesystem::path shownRecording_;
    QLabel* timecode_;
    QLabel* shuttle_;
    QToolButton* playPause_;
    QHBoxLayout* transportRow_;
    std::vector<korvel::Subscription> subscriptions_;
};

}  // namespace korvel::app
