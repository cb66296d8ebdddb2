#pragma once
// Plays one raw recording of the session at a time for the raw-files panel: which file is loaded,
// whether it plays, where it is and how long it is, and the file's waveform for the scrub bar.
// The sound goes straight to the audio device, without sync offset, routing or metering. A
// 0.1 s tick publishes the position and notices the end of the file, which leaves the file
// loaded at its start.
#include <QObject>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/models/media_asset.h"
#include "core/platform/uuid.h"

namespace korvel {
class AudioDevice;
class Executor;
class FilePreviewStream;
}  // namespace korvel

namespace korvel::app {

class RawFileAudioPlayer final : public QObject {
    Q_OBJECT
  public:
    // The number of bins of the waveform the scrub bar draws.
    static constexpr int waveformBins = 800;

    // `makeDevice` is called once, when a file is first loaded.
    RawFileAudioPlayer(korvel::Executor& executor, std::function<std::unique_ptr<korvel::AudioDevice>()> makeDevice,
                       QObject* parent = nullptr);
    ~RawFileAudioPlayer() override;

    const std::optional<korvel::Uuid>& currentAssetID() const { return currentAssetID_; }
    // The file of the last load that did not open; none after one that did, or a stop.
    const std::filesystem::path& unopenedFile() const { return unopened_; }
    bool isPlaying() const { return isPlaying_; }
    double currentTime() const { return currentTime_; }
    double duration() const { return duration_; }
    // Peaks of the loaded file, 0 … 1; empty while they are computed or nothing is loaded.
    const std::vector<float>& waveform() const { return waveform_; }
    korvel::AudioDevice* device() const { return device_.get(); }

    // The play/pause of a row: pauses or resumes the loaded file, or loads another and plays it
    // from its start.
    void togglePlayback(const korvel::MediaAsset& asset);
    // Stops whatever is loaded and opens `asset` without playing; a file that does not open
    // leaves nothing loaded.
    void load(const korvel::MediaAsset& asset);
    void pause();
    // Moves to a fraction of the length (clamped to 0 … 1); playing or paused stays so.
    void seek(double fraction);
    // Unloads the file; every published value returns to its start.
    void stop();
    // One progress step (the timer's; tests call it after moving the device's clock).
    void tick();

  signals:
    void changed();

  private:
    bool play();

    korvel::Executor& executor_;
    std::function<std::unique_ptr<korvel::AudioDevice>()> makeDevice_;
    std::unique_ptr<korvel::AudioDevice> device_;
    std::unique_ptr<korvel::FilePreviewStream> stream_;
    std::optional<korvel::Uuid> currentAssetID_;
    std::filesystem::path unopened_;
    bool isPlaying_ = false;
    double currentTime_ = 0;
    double duration_ = 0;
    std::vector<float> waveform_;
    uint64_t loads_ = 0;  // tells a late waveform from an earlier file apart
    QTimer progress_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace korvel::app
