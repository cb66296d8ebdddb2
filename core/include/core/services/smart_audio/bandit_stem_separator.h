#pragma once

// The machine-learning stem separator: splits a recording into dialogue, music and effects
// stems with the BanditV2 model. The recording's first channel is streamed at 44.1 kHz into
// 60-second chunks (the last one zero-padded); each chunk is transformed (AudioSTFT), run
// through the model and transformed back, and the three stems are streamed into 32-bit float
// mono WAV files "<name>_DX.wav", "_MX.wav" and "_FX.wav" in a scratch folder of their own per
// separation. Memory stays at a few chunks whatever the recording's length.
//
// The model is the user's: "BanditV2.mlpackage" in the application-support folder (or a
// location given), compiled once by the backend into the caches folder ("bandit-compiled/
// BanditV2.mlmodelc") and reused from there. Without a backend, or without a model, the
// separator stays unavailable and every separation answers nothing.
//
// A separation that cannot produce complete stems answers nothing: an empty recording, a chunk
// whose prediction fails or whose outputs are missing or malformed (wrong element type or
// count), or a stem file that cannot be written.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "core/services/smart_audio/audio_stem_separator.h"
#include "core/services/smart_audio/stem_model_runner.h"

namespace korvel {

class BanditStemSeparator final : public AudioStemSeparator {
  public:
    static constexpr double modelSampleRate = 44100;
    static constexpr int64_t chunkSamples = 2646000;  // 60 s
    static constexpr int64_t modelFrames = 5168;      // STFT frames of one chunk

    // `modelURL` none: the installed package, if any. `backend` null: no inference available.
    explicit BanditStemSeparator(std::optional<std::filesystem::path> modelURL = std::nullopt,
                                 std::shared_ptr<StemModelBackend> backend = nullptr);
    // Removes the scratch folder with every stem written there: a caller that keeps stems
    // copies them (the stem cache does) while the separator lives.
    ~BanditStemSeparator() override;

    bool isAvailable() const override { return ready_.load(); }
    // Compiles (when needed) and loads the model; failures leave the separator unavailable.
    void prepare();
    std::optional<SeparatedStems> separate(const std::filesystem::path& audioURL) override;

    const std::optional<std::filesystem::path>& modelURL() const { return modelURL_; }
    const std::filesystem::path& scratchDirectory() const { return scratchDir_; }

  private:
    void prepareLocked();

    std::optional<std::filesystem::path> modelURL_;
    std::shared_ptr<StemModelBackend> backend_;
    std::unique_ptr<StemModelRunner> runner_;
    std::filesystem::path scratchDir_;
    std::atomic<bool> ready_{false};
    std::mutex work_;  // one preparation or separation at a time
    uint64_t separations_ = 0;
};

}  // namespace korvel
