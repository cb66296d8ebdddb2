#pragma once
// Waveform peaks of a recording: per channel, the lowest and highest sample of every bin of
// frames, at several resolutions so that a timeline draws any zoom from a few hundred values
// per point at most. Computed once per recording on a worker and kept in the caches folder
// beside the probe cache, so a later run reads them back instead of the audio.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvel {

class Executor;

struct WaveformPeaks {
    // The finest bin, and the factor between one resolution and the next coarser one.
    static constexpr int64_t baseFramesPerBin = 256;
    static constexpr int64_t levelFactor = 4;
    static constexpr int levelCount = 5;

    struct Level {
        int64_t framesPerBin = 0;
        int64_t bins = 0;
        // For bin b and channel c: minMax[(b × channels + c) × 2] the lowest sample and [+1] the
        // highest, as 16-bit fractions of full scale.
        std::vector<int16_t> minMax;
    };

    int channels = 0;
    double sampleRate = 0;
    int64_t frames = 0;
    std::vector<Level> levels;  // finest first

    // Reads the recording once, streaming; none when it cannot be read as audio.
    static std::optional<WaveformPeaks> compute(const std::filesystem::path& recording);

    // The coarsest level whose bins are no wider than `framesPerPoint` (the finest when all are).
    const Level& levelFor(double framesPerPoint) const;
    // Lowest and highest sample (−1…1) of a channel over frames [from, to), read at the
    // resolution that fits `framesPerPoint`; 0, 0 outside the recording.
    std::pair<float, float> range(int channel, int64_t from, int64_t to,
                                  double framesPerPoint) const;
};

// The peaks of each recording, computed at most once per run and kept on disk between runs. A
// stored file counts only while the recording's size and modification time are unchanged.
// Requests and their answers belong to the owner's thread; the computation runs on a worker.
class WaveformPeaksCache {
  public:
    using Peaks = std::shared_ptr<const WaveformPeaks>;

    explicit WaveformPeaksCache(std::filesystem::path folder);
    // "Waveforms" in the probe cache's folder of the caches root.
    static std::filesystem::path defaultFolder();

    // The stored peaks of an unchanged recording, else computed now and stored; none when the
    // recording cannot be read. Callable from any thread (the file is written atomically).
    Peaks loadOrCompute(const std::filesystem::path& recording) const;
    // The same on a worker: `done` runs on the owner's thread. Requests for a recording whose
    // peaks are under way share that one computation; answered ones are kept in memory.
    void request(Executor& executor, const std::filesystem::path& recording,
                 std::function<void(Peaks)> done);

    std::filesystem::path fileFor(const std::filesystem::path& recording) const;
    const std::filesystem::path& folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
    std::map<std::filesystem::path, Peaks> answered_;
    std::map<std::filesystem::path, std::vector<std::function<void(Peaks)>>> pending_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace korvel
