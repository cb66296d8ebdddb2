#pragma once

// The Smart Audio calibration: a 60-second source clip with known levels and a black 1080p
// reference video beside it, the measurement of clips bounced back from the editing
// application, the fixed permutation lists and the calibration file. Holds no state; one
// instance serves one caller at a time, and several instances may work on different folders.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/services/calibration/calibration_records.h"

namespace korvel {

// The calibration's own failures ("Calibration" domain, codes −1 and −2).
class CalibrationError : public std::runtime_error {
  public:
    CalibrationError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
    int code() const { return code_; }

  private:
    int code_;
};

class SmartAudioCalibration {
  public:
    struct SourceInfo {
        std::filesystem::path url;
        std::filesystem::path videoURL;
        double durationSeconds = 0;
        double sampleRate = 0;
        double peakDBFS = 0;
        double rmsDBFS = 0;
        double integratedLUFS = 0;
    };

    // Level figures of a file or window, over all channels together.
    struct Levels {
        double peakDBFS = 0;
        double rmsDBFS = 0;
    };

    static constexpr int64_t sourceFrames = 2'880'000;
    static constexpr double sourceSampleRate = 48'000;
    static constexpr int referenceVideoFPS = 24;

    // 27 permutations: voice isolation, loudness, uniformity each over 0, 50, 100.
    static const std::vector<CalibrationPerm>& coarseMatrix();
    // 49 permutations at voice isolation 50: loudness over 0, 15, 25, 35, 50, 75, 100, within
    // each uniformity over 0, 5, 10, 15, 25, 50, 100.
    static const std::vector<CalibrationPerm>& sweetSpotMatrix();
    static const std::vector<CalibrationPerm>& defaultMatrix();

    // "calibration.json" in the calibration folder (created when missing).
    static std::filesystem::path savedCalibrationURL();
    // Writes the file atomically; throws on failure (an earlier file stays).
    void save(const CalibrationResult& result) const;
    // The stored run; none when missing, unreadable or incomplete.
    std::optional<CalibrationResult> loadSaved() const;

    // Writes the 60-second mono 48 kHz float source (the loudest minute of the input's first
    // channel, else a synthetic pink-noise burst signal), makes the black reference video
    // "<destination>.mov" when it is missing, and measures the source.
    SourceInfo generateSource(const std::filesystem::path& destination,
                              const std::optional<std::filesystem::path>& input) const;

    // The loudest window of `targetFrames` / `targetSampleRate` seconds of the first channel,
    // as exactly `targetFrames` samples at `targetSampleRate`; none when the file is shorter
    // or unreadable. The file is streamed: memory is one window, whatever the file's length.
    std::optional<std::vector<float>> extractWindow(const std::filesystem::path& file,
                                                    int64_t targetFrames,
                                                    double targetSampleRate) const;

    // A black 1920×1080 H.264 QuickTime movie of whole frames at `fps`. Throws CalibrationError
    // or std::runtime_error when the encoder or the file fails.
    void renderBlackVideo(const std::filesystem::path& destination, double durationSeconds,
                          int fps) const;

    // The bounced files of a folder (wav, aif, aiff, caf, m4a, by their tag) against the
    // source figures; files that do not parse or hold no samples are left out.
    CalibrationResult measure(const std::filesystem::path& folder, double sourcePeakDBFS,
                              double sourceRMSDBFS, double sourceLUFS) const;
    // One long file cut into clip-long windows mapped to the permutations in list order.
    CalibrationResult measureSingle(const std::filesystem::path& file, double clipDurationSeconds,
                                    const std::vector<CalibrationPerm>& perms,
                                    double sourcePeakDBFS, double sourceRMSDBFS) const;

    // The calibration document (FCPXML 1.14): one synchronized clip per permutation, named
    // "Calib_<tag>", putting the source audio under the black reference video with the
    // permutation's loudness and voice-isolation settings on the "dialogue.Calibration" role.
    // Children are in the order the format's document type demands. Throws what the document
    // model throws when it cannot be written.
    std::string buildFCPXML(const std::filesystem::path& sourceURL,
                            const std::filesystem::path& videoURL, double sourceDurationSeconds,
                            double sourceSampleRate, const std::vector<CalibrationPerm>& perms,
                            const std::string& eventName) const;

    std::optional<Levels> measureLevels(const std::filesystem::path& file) const;
    std::optional<std::vector<Levels>> measureWindowed(const std::filesystem::path& file,
                                                       double windowDurationSeconds,
                                                       int64_t windowCount) const;
};

}  // namespace korvel
