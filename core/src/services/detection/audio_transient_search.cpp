#include "core/services/detection/audio_transient_search.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace korvel {
namespace {

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

constexpr std::int64_t kChunkFrames = 16384;

struct PeakBlock {
    float peak = 0.0f;
    std::int64_t start = 0;
};

// Reads `frames` frames from the current position in chunks and hands each frame's samples to
// `visit`. Returns the number of frames read, or nothing when a read reports an error.
template <typename Visit>
std::optional<std::int64_t> readFrames(SNDFILE* file, int channels, std::int64_t frames,
                                       Visit&& visit) {
    std::vector<float> buffer(static_cast<std::size_t>(std::min(frames, kChunkFrames) * channels));
    std::int64_t done = 0;
    while (done < frames) {
        const sf_count_t wanted = std::min(frames - done, kChunkFrames);
        const sf_count_t got = sf_readf_float(file, buffer.data(), wanted);
        if (sf_error(file) != SF_ERR_NO_ERROR) return std::nullopt;
        if (got <= 0) break;
        for (sf_count_t f = 0; f < got; ++f) {
            visit(done + f, &buffer[static_cast<std::size_t>(f * channels)]);
        }
        done += got;
    }
    return done;
}

}  // namespace

std::optional<double> findAudioTransient(const std::filesystem::path& path, AudioSearchEnd end) {
    SF_INFO info{};
    SndfileHandle file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) return std::nullopt;

    const double sampleRate = info.samplerate;
    const int channels = info.channels;
    const std::int64_t length = info.frames;
    const std::int64_t window = std::min(
        length, static_cast<std::int64_t>(sampleRate * AudioTransientSearch::windowSeconds));
    // A block needs at least one frame, so rates below 100 Hz are not searched.
    const auto blockLength =
        static_cast<std::int64_t>(sampleRate * AudioTransientSearch::blockSeconds);
    if (window < 1 || channels <= 0 || blockLength < 1) return std::nullopt;

    const std::int64_t windowStart =
        end == AudioSearchEnd::tail ? std::max<std::int64_t>(0, length - window) : 0;
    if (sf_seek(file.get(), windowStart, SEEK_SET) < 0) return std::nullopt;

    // Peak search over whole blocks; the earliest of equal peaks is kept.
    PeakBlock best;
    float blockPeak = 0.0f;
    const auto read =
        readFrames(file.get(), channels, window, [&](std::int64_t frame, const float* samples) {
            for (int c = 0; c < channels; ++c)
                blockPeak = std::max(blockPeak, std::abs(samples[c]));
            if ((frame + 1) % blockLength == 0) {
                if (blockPeak > best.peak) best = {blockPeak, frame + 1 - blockLength};
                blockPeak = 0.0f;
            }
        });
    if (!read || *read == 0) return std::nullopt;
    const std::int64_t n = *read;

    // Reference level: mean absolute sample over the far end of the window.
    const auto referenceFrames =
        static_cast<std::int64_t>(sampleRate * AudioTransientSearch::referenceSeconds);
    const std::int64_t referenceStart =
        end == AudioSearchEnd::head ? std::max<std::int64_t>(0, n - referenceFrames) : 0;
    const std::int64_t referenceEnd =
        end == AudioSearchEnd::head ? n : std::min(referenceFrames, n);
    if (sf_seek(file.get(), windowStart + referenceStart, SEEK_SET) < 0) return std::nullopt;
    double sum = 0.0;
    const auto referenceRead = readFrames(file.get(), channels, referenceEnd - referenceStart,
                                          [&](std::int64_t, const float* samples) {
                                              for (int c = 0; c < channels; ++c)
                                                  sum += std::abs(samples[c]);
                                          });
    if (!referenceRead) return std::nullopt;
    const double divisor =
        static_cast<double>(std::max<std::int64_t>(1, referenceEnd - referenceStart)) * channels;
    const auto reference = static_cast<float>(sum / divisor);

    if (!(AudioTransientSearch::peakOverReference * reference < best.peak)) return std::nullopt;
    return static_cast<double>(windowStart + best.start) / sampleRate;
}

}  // namespace korvel
