// Channel statistics and material character of a clip, from its analysis windows.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>

#include "core/services/smart_audio/smart_audio_block_router.h"
#include "take_statistics.h"

namespace korvel::SmartAudioBlockRouter {
namespace {

// The noise floor is the room tone a track holds where it carries no speech: the 20th
// percentile of the levels of those windows, digital silence counting as −120 dBFS. A fixed bar
// or clamp would move with the recording level, and the same take recorded 12 dB quieter would
// get another floor relative to its speech, and route differently. A track with speech in
// (nearly) every window has too few such windows, and a percentile of all its levels would be
// quiet speech: its floor is then its quietest window, so that continuous dialogue still stands
// above it.
constexpr float kSilence = 0.000001f;  // −120 dBFS
constexpr double kFloorPercentile = 0.2;
// The windows without speech that tell a room tone: one second of them.
constexpr int64_t kRoomToneWindows = 4;
constexpr double kNothingDB = -120.0;
// The level a track's own speaker reaches on it: that of its loudest second of speech. Bleed
// from other speakers lies far below, even on a track whose own speaker says little.
constexpr size_t kLoudestSpeechWindows = 4;
constexpr double kCrestDefaultDB = 6.0;
constexpr float kLevelGate = 0.0000001f;
constexpr float kMeanLevelGate = 0.000001f;

// The level at `share` of the values sorted, in dB; nothing measurable: −120.
template <typename Values>
double percentileDB(size_t count, double share, const Values& values) {
    if (count == 0) return kNothingDB;
    const size_t position =
        std::min(count - 1, static_cast<size_t>(static_cast<double>(count) * share));
    const float value = take_statistics::nthSmallest(position, values);
    return value > kSilence ? 20.0 * std::log10(value) : kNothingDB;
}

// The largest `kLoudestSpeechWindows` values seen, largest first.
class Loudest {
  public:
    void add(float value) {
        if (count_ == kLoudestSpeechWindows && !(value > values_[count_ - 1])) return;
        size_t at = std::min(count_, kLoudestSpeechWindows - 1);
        for (; at > 0 && values_[at - 1] < value; --at) values_[at] = values_[at - 1];
        values_[at] = value;
        count_ = std::min(count_ + 1, kLoudestSpeechWindows);
    }
    // Their quadratic mean in dB; none: −120.
    double meanDB() const {
        if (count_ == 0) return kNothingDB;
        double squares = 0;
        for (size_t i = 0; i < count_; ++i) squares += static_cast<double>(values_[i]) * values_[i];
        return 20.0 * std::log10(std::sqrt(squares / static_cast<double>(count_)));
    }

  private:
    std::array<float, kLoudestSpeechWindows> values_{};
    size_t count_ = 0;
};

}  // namespace

PerWindowFrame::PerWindowFrame(int64_t idx, std::vector<WindowMetrics> entries)
    : index(idx), perChannel(std::move(entries)) {
    std::stable_sort(perChannel.begin(), perChannel.end(),
                     [](const auto& a, const auto& b) { return a.trackIndex < b.trackIndex; });
}

const WindowMetrics* PerWindowFrame::entry(int64_t track) const {
    for (const auto& m : perChannel) {
        if (m.trackIndex == track) return &m;
    }
    return nullptr;
}

ChannelStatsMap computeChannelStats(const TakeMeasures& take) {
    ChannelStatsMap out;
    const size_t windows = take.windowCount();
    if (windows == 0) return out;

    // Rank by mean level: quietest 0, loudest 1 (equal means keep ascending track order). The
    // levels are summed in window order.
    struct Sum {
        size_t row;
        float sum = 0;
        int64_t count = 0;
    };
    std::map<int64_t, Sum> sums;
    for (size_t r = 0; r < take.tracks().size(); ++r) {
        Sum s{r};
        for (size_t w = 0; w < windows; ++w) {
            if (!take.has(r, w)) continue;
            s.sum += take.rms(r, w);
            ++s.count;
        }
        if (s.count > 0) sums.emplace(take.tracks()[r], s);
    }
    std::vector<std::pair<int64_t, double>> means;
    for (const auto& [track, sum] : sums) {
        const float mean = sum.sum / static_cast<float>(sum.count);
        means.emplace_back(track, mean > kMeanLevelGate ? 20.0 * std::log10(mean) : -120.0);
    }
    std::stable_sort(means.begin(), means.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    std::map<int64_t, double> rank;
    const double denominator = static_cast<double>(std::max<size_t>(means.size(), 2) - 1);
    for (size_t p = 0; p < means.size(); ++p) rank[means[p].first] = p / denominator;

    // One track at a time, over its entries again for each statistic: nothing is gathered.
    for (const auto& [track, sum] : sums) {
        const size_t r = sum.row;
        auto levels = [&](auto&& visit) {
            for (size_t i = 0; i < windows; ++i)
                if (take.has(r, i)) visit(take.rms(r, i));
        };
        // The crest factor of each speech window whose level and peak give one.
        auto crests = [&](auto&& visit) {
            for (size_t i = 0; i < windows; ++i) {
                if (!take.has(r, i) || !take.hasSpeech(r, i)) continue;
                const float rms = take.rms(r, i), peak = take.peak(r, i);
                if (rms > 0.00001f && rms < peak) visit(20.0f * std::log10(peak / rms));
            }
        };
        int64_t count = 0, speech = 0, clippedSpeech = 0;
        size_t crestCount = 0;
        Loudest loudest;
        for (size_t i = 0; i < windows; ++i) {
            if (!take.has(r, i)) continue;
            ++count;
            if (!take.hasSpeech(r, i)) continue;
            ++speech;
            const float rms = take.rms(r, i);
            if (rms > kSilence) loudest.add(rms);
            if (take.clipped(r, i)) ++clippedSpeech;
        }
        crests([&](float) { ++crestCount; });

        ChannelRouteStats stats;
        stats.trackIndex = track;
        if (count - speech >= kRoomToneWindows) {
            auto roomTone = [&](auto&& visit) {
                for (size_t i = 0; i < windows; ++i)
                    if (take.has(r, i) && !take.hasSpeech(r, i)) visit(take.rms(r, i));
            };
            stats.noiseFloorDB =
                percentileDB(static_cast<size_t>(count - speech), kFloorPercentile, roomTone);
        } else {
            stats.noiseFloorDB = percentileDB(static_cast<size_t>(count), 0.0, levels);
        }
        stats.speechLevelDB = loudest.meanDB();
        stats.typicalCrestFactorDB = crestCount == 0
                                         ? kCrestDefaultDB
                                         : take_statistics::nthSmallest(crestCount / 2, crests);

        stats.takeDominance = rank[track];
        stats.speechCoverage =
            static_cast<double>(speech) / static_cast<double>(std::max<int64_t>(count, 1));
        stats.clippedSpeechShare =
            static_cast<double>(clippedSpeech) / static_cast<double>(std::max<int64_t>(speech, 1));

        // The spread of the levels in dB.
        double mean = 0;
        size_t counted = 0;
        levels([&](float level) {
            if (level > kLevelGate) {
                mean += 20.0 * std::log10(level);
                ++counted;
            }
        });
        if (counted >= 2) {
            mean /= static_cast<double>(counted);
            double squares = 0;
            levels([&](float level) {
                if (level <= kLevelGate) return;
                const double d = 20.0 * std::log10(level);
                squares += (d - mean) * (d - mean);
            });
            stats.rmsVarianceDB = std::sqrt(squares / static_cast<double>(counted));
        }
        out.emplace(track, stats);
    }
    return out;
}

bool isClipping(const ChannelRouteStats& stats) {
    return stats.clippedSpeechShare >= kClippingTrackShare;
}

MaterialCharacter detectMaterialCharacter(const TakeMeasures& take, double windowSeconds) {
    if (!(windowSeconds > 0)) return MaterialCharacter::standardDialog;
    const double n = std::round(60.0 / windowSeconds);
    const int64_t limit =
        static_cast<int64_t>(std::min(static_cast<double>(take.windowCount()), std::min(n, 1e15)));
    if (limit < 1) return MaterialCharacter::standardDialog;

    int64_t active = 0;
    int64_t switches = 0;
    std::optional<int64_t> current;
    for (size_t w = 0; w < static_cast<size_t>(limit); ++w) {
        std::optional<size_t> loudest;
        for (size_t r = 0; r < take.tracks().size(); ++r) {
            if (take.has(r, w) && take.hasSpeech(r, w) &&
                (!loudest || take.rms(r, w) > take.rms(*loudest, w)))
                loudest = r;
        }
        if (!loudest) continue;
        ++active;
        const int64_t track = take.tracks()[*loudest];
        if (current && *current != track) ++switches;
        current = track;
    }

    const double speechRatio = static_cast<double>(active) / static_cast<double>(limit);
    const double duration = std::max(static_cast<double>(limit) * windowSeconds, 1.0);
    const double switchesPerMinute = static_cast<double>(switches) / duration * 60.0;
    if (speechRatio < 0.4) return MaterialCharacter::actionAtmo;
    if (speechRatio > 0.7 && switchesPerMinute < 8.0) return MaterialCharacter::interview;
    if (switchesPerMinute > 20.0) return MaterialCharacter::fastDialog;
    return MaterialCharacter::standardDialog;
}

}  // namespace korvel::SmartAudioBlockRouter
