#pragma once

// Room tone from production sound: the scan finds quiet, steady stretches of one channel
// (`AtmoCandidate`), the stitch joins the longest of them with equal-power crossfades into one
// mono 32-bit float WAV per scene (`AtmoResult`).
//
// The generator is a plain value without shared state: any number may work at once. Files are
// read through libsndfile in five-second chunks, so a scan's memory does not grow with the
// length of the recording (one float per 100 ms window and channel is kept). Operations are
// synchronous; callers that must not block run them on a worker thread.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/uuid.h"

namespace korvel {

// One quiet stretch: a channel and a frame range [startSample, endSample) of a file.
struct AtmoCandidate {
    Uuid id;
    std::filesystem::path url;
    int channelIndex = 0;
    int64_t startSample = 0;
    int64_t endSample = 0;  // exclusive
    double sampleRate = 0;
    float avgRMS = 0;  // mean of the stretch's window levels, linear

    double durationSeconds() const { return (endSample - startSample) / sampleRate; }
    double startTimeSeconds() const { return startSample / sampleRate; }
    double endTimeSeconds() const { return endSample / sampleRate; }
    float rmsDBFS() const { return avgRMS > 0 ? 20.0f * std::log10(avgRMS) : -120.0f; }

    friend bool operator==(const AtmoCandidate&, const AtmoCandidate&) = default;
};

// One written room-tone file.
struct AtmoResult {
    std::filesystem::path audioURL;
    std::string sceneName;  // as the caller gave it, before file-name sanitising
    double durationSeconds = 0;
    std::string audioRole;

    friend bool operator==(const AtmoResult&, const AtmoResult&) = default;
};

// The generator's own failures. File and folder failures are AtmoFileError.
class QuietAtmoError : public std::runtime_error {
  public:
    enum class Code { noQuietSegmentsFound, bufferAllocationFailed };
    explicit QuietAtmoError(Code code);
    Code code() const { return code_; }

  private:
    Code code_;
};

// A file the generator could not read (a scene's recording) or write (the room tone): which
// file and why, in the system's words, so that a caller can name each once. `what()` reads
// "Could not read audio file <file>: <reason>" or "Could not write audio file <file>: <reason>".
class AtmoFileError : public std::runtime_error {
  public:
    enum class Action { read, write };
    AtmoFileError(Action action, std::filesystem::path file, std::string reason);
    Action action() const { return action_; }
    const std::filesystem::path& file() const { return file_; }
    const std::string& reason() const { return reason_; }

  private:
    Action action_;
    std::filesystem::path file_;
    std::string reason_;
};

class QuietAmbientGenerator {
  public:
    QuietAmbientGenerator() = default;

    // Scans the files in order and concatenates their candidates; a file that cannot be
    // opened or read contributes nothing.
    std::vector<AtmoCandidate> scanCandidates(const std::vector<std::filesystem::path>& audioURLs) const;

    // Picks the longest candidates up to the target (at most 40), stitches them into
    // "<sanitised scene>=Atmo.wav" in the output folder (the temporary folder when absent,
    // created when missing) and describes the file. Throws QuietAtmoError or AtmoFileError.
    AtmoResult stitchCandidates(const std::vector<AtmoCandidate>& candidates,
                                double targetDurationSeconds, const std::string& sceneName,
                                const std::optional<std::filesystem::path>& outputDirectory,
                                const std::string& audioRole) const;

    // The scan followed by the build; no candidate found → noQuietSegmentsFound.
    AtmoResult generate(const std::vector<std::filesystem::path>& audioURLs,
                        double targetDurationSeconds, const std::string& sceneName,
                        const std::optional<std::filesystem::path>& outputDirectory,
                        const std::string& audioRole) const;

    // "12/3" → "12-3", ".hidden" → "hidden", ".." → "-", "" or blanks → "Unscened".
    static std::string sanitizeFilenameComponent(std::string_view name);

    // The steps behind the operations above, open to tests and to callers that present
    // candidates themselves.
    // The scan of one file; throws AtmoFileError when it cannot be opened or read.
    std::vector<AtmoCandidate> scanQuietSegments(const std::filesystem::path& file) const;
    // Longest first (equal lengths: quieter first, otherwise the given order), taken while the
    // running total is below the target and fewer than `maxSegments` are taken.
    std::vector<AtmoCandidate> pickBestSegments(const std::vector<AtmoCandidate>& candidates,
                                                double targetSeconds) const;
    // The candidate's channel and range as floats; throws when the file cannot be read.
    std::vector<float> readSamples(const AtmoCandidate& candidate) const;
    // Joins the segments in order into a mono float WAV at the first segment's rate (others
    // are resampled to it) and returns the seconds written.
    double stitch(const std::vector<AtmoCandidate>& segments,
                  const std::filesystem::path& file) const;

    // The fixed configuration every caller uses.
    static constexpr double windowSeconds = 0.1;
    static constexpr double minSegmentSeconds = 2.5;
    static constexpr float absoluteSilenceDB = -60.0f;
    static constexpr double crossfadeSeconds = 0.25;
    static constexpr int maxSegments = 40;
    static constexpr float maxRMSCoefficientOfVariation = 0.25f;
    static constexpr float maxAdjacentDeltaFraction = 0.5f;
};

// Equal-power crossfade of a segment's end (`tail`) into the next segment's start (`head`)
// over n samples, appended to `out`; the stitch's one mixing rule, shared with tests' checks.
void appendEqualPowerCrossfade(const float* tail, const float* head, size_t n,
                               std::vector<float>& out);

}  // namespace korvel
