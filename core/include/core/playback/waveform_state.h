#pragma once
// The waveform of one audio file for display: per-bin peak and RMS levels of the mix and of
// each channel, the sound onsets, and the scale at which the loudest peak fills 95 % of the
// half height. The file is read and binned in the background; results are published on the
// owner's thread. Every load takes a generation number: a result that arrives after a newer
// load or a reset is dropped, so a slow file never replaces the waveform of the current clip.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/controllers/executor.h"
#include "core/controllers/observable.h"

namespace korvel::playback {

struct WaveformData {
    std::vector<float> peaks;  // per bin, the largest |sample| of any channel, at most 1
    std::vector<float> rms;    // per bin, the RMS of the mono mix (mean of the channels)
    std::vector<std::vector<float>> peaksPerChannel;  // empty for a mono file
    std::vector<std::vector<float>> rmsPerChannel;
    double binsPerSecond = 0;
};

// Reads the file and bins it: F = frames ÷ totalBins (at least 1) frames per bin, N =
// frames ÷ F bins (the frames after the last whole bin are not read). An unreadable or empty
// file gives the empty result; a read error keeps the bins read before it. Streams the file.
WaveformData computeWaveform(const std::filesystem::path& file, int64_t totalBins);

// 0.95 ÷ the largest peak of the mix and the channels, or 1 when that is 0.001 or less.
float waveformDrawingScale(const WaveformData& data);

class WaveformState : public ObservableObject {
  public:
    WaveformState();
    ~WaveformState();

    Published<std::vector<float>> peaks{*this, "peaks"};
    Published<std::vector<float>> rms{*this, "rms"};
    Published<std::vector<std::vector<float>>> peaksPerChannel{*this, "peaksPerChannel"};
    Published<std::vector<std::vector<float>>> rmsPerChannel{*this, "rmsPerChannel"};
    Published<float> drawingScale{*this, "drawingScale", 1.0f};
    Published<std::vector<double>> onsetMarkers{*this, "onsetMarkers"};
    Published<bool> isLoading{*this, "isLoading", false};
    // Bins per second of the published result (0 when empty).
    double binsPerSecond = 0;

    // Starts a load and returns; the current results stay until the new ones are published.
    void load(const std::filesystem::path& file, int64_t totalBins, Executor& executor);
    // Empties the state and drops the result of any load in flight.
    void reset();
    uint64_t generation() const { return generation_; }

  private:
    void publish(uint64_t generation, WaveformData data, std::vector<double> onsets);
    uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace korvel::playback
