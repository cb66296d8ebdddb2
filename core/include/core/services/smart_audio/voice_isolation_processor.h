#pragma once

// A local preview of the voice-isolation, loudness and master-gain treatment the export asks
// the editing application to apply: the clip's audio, mixed to mono, runs through a high-pass
// and a high shelf (voice isolation), a compressor (loudness and uniformity), a look-ahead peak
// limiter and the master gain. The chain is our own deterministic offline DSP: the same input
// and settings always give the same samples.
//
// Previews are mono 32-bit float WAV files at the input's rate, cached for the run of the
// application in "VoiceIsolation" in the caches folder under a name keyed by the input's full
// path, its modification time and the settings. Settings that change nothing answer the input
// itself. Diagnostic lines beginning with "[VoiceIso] " go to the standard output.

#include <filesystem>
#include <optional>

namespace korvel {

class VoiceIsolationProcessor {
  public:
    struct Settings {
        double voiceIsoAmount = 0;      // clamped to 0 … 1 where used
        double loudnessAmount = 0;      // clamped to 0 … 1
        double loudnessUniformity = 0;  // clamped to 0 … 1
        double masterGainDB = 0;        // not clamped

        // Every amount at most 0.001 and the gain within ±0.01 dB.
        bool isBypass() const;
        friend bool operator==(const Settings&, const Settings&) = default;
    };

    struct Result {
        std::filesystem::path url;
        double durationSeconds = 0;
        double sampleRate = 0;
        friend bool operator==(const Result&, const Result&) = default;
    };

    // The chain's parameters for a setting (exposed for tests and the settings view).
    struct ChainParameters {
        double highPassHz;
        double shelfGainDB;  // high shelf at 3 kHz
        double thresholdDB;
        double headRoomDB;
        double attackSeconds;
        double releaseSeconds;
        double makeUpGainDB;
        double outputGain;  // linear master gain
    };
    static ChainParameters parameters(const Settings& settings);

    // `cacheFolder` none: "VoiceIsolation" in the application's caches folder.
    explicit VoiceIsolationProcessor(
        std::optional<std::filesystem::path> cacheFolder = std::nullopt);

    std::optional<Result> process(const std::filesystem::path& inputURL,
                                  const Settings& settings) const;
    // Where the preview of an input with these settings lives in this run.
    std::filesystem::path cacheFileURL(const std::filesystem::path& inputURL,
                                       const Settings& settings) const;

  private:
    std::optional<Result> renderOffline(const std::filesystem::path& inputURL,
                                        const std::filesystem::path& outputURL,
                                        const Settings& settings) const;
    std::optional<std::filesystem::path> cacheFolder_;
};

}  // namespace korvel
