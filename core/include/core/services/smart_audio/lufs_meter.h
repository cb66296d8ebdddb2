#pragma once

// Integrated loudness in LUFS after ITU-R BS.1770: K-weighting, 400 ms blocks every 100 ms, an
// absolute gate at −70 LUFS and a relative gate 10 LU below the absolute-gated level.
//
// The K-weighting is designed for the file's own sample rate (at 48 kHz it is the standard's
// table). Six-channel audio is taken as 5.1 (LFE left out, surrounds weighted 1.41).
// A file is measured as a stream: memory grows only by two numbers per 100 ms of audio.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "core/services/smart_audio/smart_audio_block_model.h"
#include "core/services/smart_audio/take_audio_reader.h"

namespace korvel {

class LUFSMeter {
  public:
    // Feeds frames in any portions; the result depends only on the samples, not the portions.
    class Accumulator {
      public:
        Accumulator(int channelCount, double sampleRate);
        // Interleaved frames (frames × channelCount floats).
        void addInterleaved(std::span<const float> interleaved);
        // None when there is no complete block or every block is digital silence; −70 when no
        // block passes the absolute gate.
        std::optional<double> integratedLoudness() const;

        // One biquad stage: y = b0·x + b1·x1 + b2·x2 − a1·y1 − a2·y2.
        struct Section {
            double b0, b1, b2, a1, a2;
        };

      private:
        // One channel's two stages: the last two inputs and outputs of each.
        struct ChannelState {
            double preX1 = 0, preX2 = 0, preY1 = 0, preY2 = 0;
            double rlbX1 = 0, rlbX2 = 0, rlbY1 = 0, rlbY2 = 0;
        };
        // Filters `frames` frames of channels [first, first + Group) and adds each channel's
        // squared output to its sums for the open segment (and its first `remainder_` frames).
        template <int Group>
        void filterRun(const float* frames, size_t count, int first, bool inRemainder);
        void closeSegment();
        double weighted(const std::vector<double>& sums) const;

        int channels_;
        std::vector<double> gains_;
        Section pre_{}, rlb_{};
        std::vector<ChannelState> states_;
        int64_t hop_ = 0, block_ = 0, remainder_ = 0;
        int64_t position_ = 0;  // frames seen
        // Each channel's squared output over the open 100 ms segment and over its first
        // `remainder_` frames, summed in the order of the frames whatever the portions.
        std::vector<double> segmentSums_, partialSums_;
        std::vector<double> segmentEnergies_, partialEnergies_;
    };

    // Per-channel weights by channel count: 5 → 1,1,1,1.41,1.41; 6 → 1,1,1,0,1.41,1.41; 1.0
    // for every channel otherwise.
    static std::vector<double> channelGains(int channelCount);

    // The file's integrated loudness; none when it cannot be read or measured.
    std::optional<double> measureIntegratedLUFS(const std::filesystem::path& file) const;
    // The same of a take of one or more files, read as one stream.
    std::optional<double> measureIntegratedLUFS(const TakeAudio& take) const;

    // The loudness of what the routing plays, as one channel: within each block its track at
    // the block's gain, silence where no block (or no track) is. Blocks are in time order; of
    // overlapping blocks the later one plays. A polyphonic recording thus reads as its routed
    // dialogue, not as the sum of its tracks.
    std::optional<double> measureRoutedLUFS(const std::filesystem::path& file,
                                            const std::vector<BlockDecision>& blocks) const;
    // The same of a take: a block's track is the take's channel of that number.
    std::optional<double> measureRoutedLUFS(const TakeAudio& take,
                                            const std::vector<BlockDecision>& blocks) const;

    // The same on samples in memory: one vector per channel.
    static std::optional<double> measureBuffer(const std::vector<std::vector<float>>& channels,
                                               int64_t frameCount, int channelCount,
                                               double sampleRate);
};

}  // namespace korvel
