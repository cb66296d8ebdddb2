#pragma once

// Renders what the routing decided into files playback can use: the mixdown, in which every
// block plays its active track at its gain with smooth cross-fades at block starts, and the solo
// of one track. Both are two-channel 32-bit float WAV files at the source's rate (left and right
// identical), streamed in buffers of 8,192 frames, and cached in "mixdowns" in the caches folder
// under names keyed by their content: the source files (full path, size and modification time,
// and for a take of several files where each lies and which channels it is read onto), the
// blocks and the ramp, so that every run finds the renders of earlier runs. The folder is
// kept within a size bound by removing the renders used least recently. A render that fails
// leaves no file behind.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/services/smart_audio/smart_audio_block_model.h"
#include "core/services/smart_audio/take_audio_reader.h"

namespace korvel {

class SmartAudioMixdownRenderer {
  public:
    struct RenderResult {
        std::filesystem::path url;
        double durationSeconds = 0;
        double sampleRate = 0;
        friend bool operator==(const RenderResult&, const RenderResult&) = default;
    };

    // About three hours of stereo float audio at 48 kHz.
    static constexpr uintmax_t defaultMaxCacheBytes = uintmax_t{4} << 30;

    // `cacheFolder` none: "mixdowns" in the application's caches folder.
    explicit SmartAudioMixdownRenderer(
        std::optional<std::filesystem::path> cacheFolder = std::nullopt,
        uintmax_t maxCacheBytes = defaultMaxCacheBytes);

    // The routed mixdown. Blocks in time order; a block applies from its start (less half the
    // ramp) until the next one takes over. None for an empty block list or an unreadable source.
    std::optional<RenderResult> render(const std::filesystem::path& sourceAudioURL,
                                       const std::vector<BlockDecision>& blocks,
                                       double rampSeconds) const;
    // Track `channelIndex` (counted from 1) alone, unchanged, on both channels.
    std::optional<RenderResult> renderSolo(const std::filesystem::path& sourceAudioURL,
                                           int64_t channelIndex) const;
    // The same of a take of one or more files read as one stream (TakeAudioReader): a block's
    // track, and the solo's, is the take's channel of that number. A take of one file read as
    // it is renders as that file.
    std::optional<RenderResult> render(const TakeAudio& take,
                                       const std::vector<BlockDecision>& blocks,
                                       double rampSeconds) const;
    std::optional<RenderResult> renderSolo(const TakeAudio& take, int64_t channelIndex) const;

    // The output stage of the mixdown: identity below 0.7, then a smooth knee that approaches
    // full scale (continuous, with slope 1 at 0.7).
    static float softClip(float sample);

  private:
    std::filesystem::path folder() const;
    // The render, after the cache folder has been brought within its bound around it.
    std::optional<RenderResult> kept(std::optional<RenderResult> render) const;
    std::optional<std::filesystem::path> cacheFolder_;
    uintmax_t maxCacheBytes_;
};

}  // namespace korvel
