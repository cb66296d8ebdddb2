// Whole-take routing: the take default, fixed-length blocks on it with lav overrides and
// rescues, merging and smoothing of short silences.

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/services/smart_audio/smart_audio_block_router.h"
#include "router_support.h"

namespace korvel::SmartAudioBlockRouter {
namespace {

using routing::formatted;
using routing::windowAt;

// A lav that takes a block stands this far above its own room tone.
constexpr double kAboveFloorDB = 10.0;
// A lav this much closer to its own speaker's level than the default is to its own takes the
// block from it.
constexpr double kCloserByDB = 6.0;
constexpr double kNearerToleranceDB = 3.0;
// A block this long or longer may go to a closer microphone. Blocks on the default are a second
// long at the least (fast dialogue, the fine block mode): a longer bar would leave every line of
// such a take on the default, however far it is from the speaker.
constexpr double kOverrideSeconds = 0.5;
// A default without speech over the take is silent in a block whose level stays this close to
// its room tone.
constexpr double kSilentWithinDB = 6.0;

// "iso" standing as a word of its own: "ISO 1", "Iso Mix", "boom/iso", not "Allison" or
// "isolated".
bool namesIso(std::string_view source) {
    std::string lowered(source);
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    for (size_t at = lowered.find("iso"); at != std::string::npos;
         at = lowered.find("iso", at + 1)) {
        const bool startsWord = at == 0 || !isWordChar(lowered[at - 1]);
        const bool endsWord = at + 3 >= lowered.size() || !isWordChar(lowered[at + 3]);
        if (startsWord && endsWord) return true;
    }
    return false;
}

std::string sourceOf(const std::vector<ChannelClassification>& classifications, int64_t track) {
    for (const auto& c : classifications) {
        if (c.trackIndex == track) return c.source;
    }
    return {};
}

// Quadratic mean of the track's window RMS over [s, e), in dB (32-bit arithmetic).
double meanRMSdB(const TakeMeasures& take, int64_t track, int64_t s, int64_t e) {
    float squares = 0;
    int64_t count = 0;
    if (const auto r = take.row(track)) {
        for (auto i = static_cast<size_t>(s); i < static_cast<size_t>(e); ++i) {
            if (!take.has(*r, i)) continue;
            const float rms = take.rms(*r, i);
            squares += rms * rms;
            ++count;
        }
    }
    if (count == 0) return -120.0;
    return routing::levelDB(std::sqrt(squares / static_cast<float>(count)));
}

// The number of windows in [s, e) where the track has an entry that passes `test`.
template <typename Test>
int64_t windowsWhere(const TakeMeasures& take, int64_t track, int64_t s, int64_t e, Test test) {
    const auto r = take.row(track);
    if (!r) return 0;
    int64_t count = 0;
    for (auto i = static_cast<size_t>(s); i < static_cast<size_t>(e); ++i) {
        if (take.has(*r, i) && test(*r, i)) ++count;
    }
    return count;
}

bool hasEntry(const TakeMeasures& take, int64_t track, int64_t s, int64_t e) {
    return windowsWhere(take, track, s, e, [](size_t, size_t) { return true; }) > 0;
}

int64_t speechWindows(const TakeMeasures& take, int64_t track, int64_t s, int64_t e) {
    return windowsWhere(take, track, s, e,
                        [&](size_t r, size_t i) { return take.hasSpeech(r, i); });
}

bool clipsIn(const TakeMeasures& take, int64_t track, int64_t s, int64_t e) {
    return windowsWhere(take, track, s, e, [&](size_t r, size_t i) { return take.clipped(r, i); }) >
           0;
}

double peakDB(const TakeMeasures& take, int64_t track, int64_t s, int64_t e) {
    float peak = 0;
    if (const auto r = take.row(track)) {
        for (auto i = static_cast<size_t>(s); i < static_cast<size_t>(e); ++i) {
            if (take.has(*r, i)) peak = std::max(peak, take.peak(*r, i));
        }
    }
    return routing::levelDB(peak);
}

// Adds a block after `out`'s last, which it extends when it has the same track and kind.
void appendMerged(std::vector<BlockDecision>& out, BlockDecision block) {
    if (!out.empty() && out.back().activeTrack == block.activeTrack &&
        out.back().kind == block.kind) {
        BlockDecision& last = out.back();
        last.endSeconds = block.endSeconds;
        last.secondaryTrack.reset();
        last.peakDB = std::max(last.peakDB, block.peakDB);
    } else {
        out.push_back(std::move(block));
    }
}

std::vector<BlockDecision> mergeRuns(const std::vector<BlockDecision>& blocks) {
    std::vector<BlockDecision> out;
    for (const auto& block : blocks) appendMerged(out, block);
    return out;
}

// One smoothing pass; `changed` tells whether a short silence was absorbed.
std::vector<BlockDecision> smoothOnce(const std::vector<BlockDecision>& in, bool& changed) {
    std::vector<BlockDecision> out;
    changed = false;
    for (size_t i = 0; i < in.size(); ++i) {
        const BlockDecision& block = in[i];
        if (block.kind != BlockKind::silence || block.durationSeconds() > 2.0) {
            out.push_back(block);
            continue;
        }
        const BlockDecision* prev = i > 0 ? &in[i - 1] : nullptr;
        const BlockDecision* next = i + 1 < in.size() ? &in[i + 1] : nullptr;
        const double prevDuration = prev ? prev->durationSeconds() : 0.0;
        const double nextDuration = next ? next->durationSeconds() : 0.0;
        const BlockDecision* chosen = nullptr;
        if (prev && next && prev->activeTrack == next->activeTrack) {
            chosen = prev;
        } else if (prev && nextDuration <= prevDuration && prevDuration >= 2.0) {
            chosen = prev;
        } else if (next && nextDuration > prevDuration && nextDuration >= 2.0) {
            chosen = next;
        }
        if (chosen == nullptr || chosen->activeTrack == block.activeTrack) {
            out.push_back(block);
            continue;
        }
        out.push_back(BlockDecision{
            block.startSeconds, block.endSeconds, chosen->activeTrack, std::nullopt, chosen->kind,
            1.0, block.peakDB,
            formatted("smoothed: short %s absorbed into T%lld (%.1fs)",
                      std::string(rawValue(block.kind)).c_str(),
                      static_cast<long long>(chosen->activeTrack), block.durationSeconds())});
        changed = true;
    }
    return mergeRuns(out);
}

// Who speaks in each window, as the microphones tell it: of the microphones that carry their
// own speaker there (within kOwnSpeakerReachDB of the level that speaker has on them over the
// take, above their room tone), the one nearest that level names the speaker (0: nobody). A
// microphone whose own actor never speaks measures its "own" level on another actor's bleed, and
// a boom or mix hears every actor near its own level: of the microphones within
// kSameSpeakerDB of the nearest, which hear the same speaker, the loudest, the closest one,
// names them.
std::vector<int64_t> speakerOfWindows(const TakeMeasures& take, int64_t defaultTrack,
                                      const std::vector<int64_t>& candidates,
                                      const ChannelStatsMap& stats) {
    constexpr double kSameSpeakerDB = 6.0;
    struct Microphone {
        size_t row;
        int64_t track;
        double speechLevelDB, floorDB;
    };
    std::vector<Microphone> microphones;
    std::vector<int64_t> tracks = candidates;
    tracks.push_back(defaultTrack);
    for (int64_t track : tracks) {
        const auto r = take.row(track);
        const auto found = stats.find(track);
        if (r && found != stats.end() && found->second.speechLevelDB > -120.0)
            microphones.push_back(
                {*r, track, found->second.speechLevelDB, found->second.noiseFloorDB});
    }
    std::vector<int64_t> speaker(take.windowCount(), 0);
    // Of each microphone that carries its speaker: how far below that speaker's level, and its
    // level.
    std::vector<std::optional<std::pair<double, double>>> carriers;
    for (size_t w = 0; w < take.windowCount(); ++w) {
        carriers.assign(microphones.size(), std::nullopt);
        std::optional<double> nearest;
        for (size_t m = 0; m < microphones.size(); ++m) {
            const Microphone& mic = microphones[m];
            if (!take.has(mic.row, w) || !take.hasSpeech(mic.row, w)) continue;
            const double level = routing::levelDB(take.rms(mic.row, w));
            if (level < mic.speechLevelDB - kOwnSpeakerReachDB ||
                level < mic.floorDB + kAboveFloorDB)
                continue;
            carriers[m] = {level - mic.speechLevelDB, level};
            if (!nearest || carriers[m]->first > *nearest) nearest = carriers[m]->first;
        }
        if (!nearest) continue;
        std::optional<double> loudest;
        for (size_t m = 0; m < microphones.size(); ++m) {
            if (!carriers[m] || carriers[m]->first < *nearest - kSameSpeakerDB) continue;
            if (!loudest || carriers[m]->second > *loudest) {
                loudest = carriers[m]->second;
                speaker[w] = microphones[m].track;
            }
        }
    }
    return speaker;
}

// The take cut where its speaker changes or a pause begins or ends: `each(from, to, speaker)`
// for every span of windows [from, to), in order, with the microphone that names its speaker (0
// for a pause). Where the microphones disagree for a moment the span stays in the line around
// it: a pause of a second or less inside one speaker's line (between words, a breath), a second
// or less that only the default carries there (a quiet syllable heard over its room tone), a
// single window heard otherwise, and half a second that only the default carries at the start
// or end of a line next to a pause (its onset or fading end).
template <typename Each>
void forEachSpeakerSpan(const TakeMeasures& take, int64_t defaultTrack,
                        const std::vector<int64_t>& candidates, const ChannelStatsMap& stats,
                        Each each) {
    std::vector<int64_t> speaker = speakerOfWindows(take, defaultTrack, candidates, stats);
    constexpr size_t kInLineWindows = 4, kStrayWindows = 1, kEdgeWindows = 2;
    auto close = [&](int64_t track) { return track != 0 && track != defaultTrack; };
    struct Run {
        int64_t speaker;
        size_t from, to;
    };
    auto runs = [&] {
        std::vector<Run> out;
        for (size_t w = 0; w < speaker.size();) {
            size_t end = w;
            while (end < speaker.size() && speaker[end] == speaker[w]) ++end;
            out.push_back({speaker[w], w, end});
            w = end;
        }
        return out;
    };
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<Run> all = runs();
        for (size_t k = 0; k < all.size(); ++k) {
            const Run& run = all[k];
            const int64_t before = k > 0 ? all[k - 1].speaker : 0;
            const int64_t after = k + 1 < all.size() ? all[k + 1].speaker : 0;
            const size_t length = run.to - run.from;
            std::optional<int64_t> line;
            if (close(run.speaker)) {
                if (length <= kStrayWindows && close(before) && before == after) line = before;
            } else if (close(before) && before == after) {
                if (length <= kInLineWindows) line = before;
            } else if (run.speaker == defaultTrack && length <= kEdgeWindows &&
                       (close(before) != close(after)) && (before == 0 || after == 0)) {
                line = close(before) ? before : after;
            }
            if (line)
                std::fill(speaker.begin() + static_cast<std::ptrdiff_t>(run.from),
                          speaker.begin() + static_cast<std::ptrdiff_t>(run.to), *line);
        }
    }
    for (const Run& run : runs()) each(run.from, run.to, run.speaker);
}

}  // namespace

std::optional<int64_t> pickTakeDefault(const std::set<int64_t>& candidateTracks,
                                       const ChannelStatsMap& channelStats,
                                       const std::vector<ChannelClassification>& classifications) {
    // A track that clips through its speech becomes the default only when no clean track
    // would.
    for (bool clippingAllowed : {false, true}) {
        auto isCandidate = [&](int64_t track, const ChannelRouteStats& stats) {
            return (candidateTracks.empty() || candidateTracks.contains(track)) &&
                   (clippingAllowed || !isClipping(stats));
        };
        // Ascending track order: the same take always routes the same way.
        std::optional<int64_t> iso;
        double isoVariance = 0;
        for (const auto& [track, stats] : channelStats) {
            if (!isCandidate(track, stats)) continue;
            if (!namesIso(sourceOf(classifications, track)) || stats.speechCoverage < 0.25)
                continue;
            if (!iso || stats.rmsVarianceDB < isoVariance) {
                iso = track;
                isoVariance = stats.rmsVarianceDB;
            }
        }
        if (iso) return iso;

        const ChannelRouteStats* best = nullptr;
        for (const auto& [track, stats] : channelStats) {
            if (!isCandidate(track, stats) || stats.speechCoverage < 0.4) continue;
            if (best == nullptr) {
                best = &stats;
                continue;
            }
            const double difference = stats.speechCoverage - best->speechCoverage;
            if ((std::abs(difference) > 0.05 && difference > 0) ||
                (std::abs(difference) <= 0.05 && stats.rmsVarianceDB < best->rmsVarianceDB)) {
                best = &stats;
            }
        }
        if (best != nullptr) return best->trackIndex;
    }
    return std::nullopt;
}

BlockSource chooseSourceForBlock(double blockStart, double blockEnd, int64_t defaultTrack,
                                 const std::vector<int64_t>& lavTracks, const TakeMeasures& take,
                                 double windowSeconds, const std::vector<int64_t>& boomTracks,
                                 const std::set<int64_t>& clippingTracks,
                                 const ChannelStatsMap& channelStats, double louderByDB) {
    const int64_t s = std::max<int64_t>(windowAt(blockStart, windowSeconds), 0);
    const int64_t e = std::min<int64_t>(static_cast<int64_t>(take.windowCount()),
                                        windowAt(blockEnd, windowSeconds));
    if (s >= e) return {defaultTrack, BlockKind::mix, "default (empty block)", -60.0};

    // Every bar below is relative: to the other track, or to the track's own noise floor and
    // speech level over the take. A fixed level in dBFS would route the same take differently
    // when it was recorded a few dB hotter or quieter.
    ChannelStatsMap computed;
    auto statsOf = [&](int64_t track) -> const ChannelRouteStats& {
        if (const auto found = channelStats.find(track); found != channelStats.end())
            return found->second;
        if (computed.empty()) computed = computeChannelStats(take);
        static const ChannelRouteStats none{};
        const auto found = computed.find(track);
        return found != computed.end() ? found->second : none;
    };

    const double mean = meanRMSdB(take, defaultTrack, s, e);
    const double peak = peakDB(take, defaultTrack, s, e);
    // The microphones that may take the block from the default: the lavs, then the other
    // booms (a second boom may be the only close microphone on its actor).
    struct Candidate {
        int64_t track;
        BlockKind kind;
    };
    std::vector<Candidate> candidates;
    for (int64_t lav : lavTracks) candidates.push_back({lav, BlockKind::lav});
    for (int64_t boom : boomTracks) {
        if (boom != defaultTrack &&
            std::find(lavTracks.begin(), lavTracks.end(), boom) == lavTracks.end())
            candidates.push_back({boom, BlockKind::boom});
    }
    // A lav takes a block only where it carries speech: a steady track (hum, a timecode
    // signal) is loud but never speaks.
    auto speaks = [&](int64_t lav) { return speechWindows(take, lav, s, e) * 4 >= e - s; };
    auto clips = [&](int64_t lav) {
        return clippingTracks.contains(lav) || clipsIn(take, lav, s, e);
    };
    // Its own speaker, not bleed: within reach of the level the lav's speaker has on it. A lav
    // that hears everyone (worn close to the other actors, or set hot) is as loud as the boom
    // on their lines too, but well below its own speaker's level.
    auto carriesOwnSpeaker = [&](int64_t lav, double lavMean) {
        const ChannelRouteStats& stats = statsOf(lav);
        return lavMean >= stats.speechLevelDB - kOwnSpeakerReachDB &&
               lavMean >= stats.noiseFloorDB + kAboveFloorDB;
    };

    // The default is silent here when it hardly speaks in the block and stays well below the
    // level of its speech over the take (near its own room tone, for a default without speech).
    // A silent default is rescued, not overridden.
    const ChannelRouteStats& defaultStats = statsOf(defaultTrack);
    const bool defaultSilent =
        !speaks(defaultTrack) && (defaultStats.speechLevelDB > -120.0
                                      ? mean < defaultStats.speechLevelDB - kOwnSpeakerReachDB
                                      : mean < defaultStats.noiseFloorDB + kSilentWithinDB);
    if (!defaultSilent) {
        if (blockEnd - blockStart >= kOverrideSeconds && !candidates.empty()) {
            // A microphone that clips is no improvement on the default, however loud.
            std::optional<Candidate> winner;
            double winnerMean = 0, winnerPeak = 0, winnerNearer = 0;
            bool winnerLouder = false;
            for (const Candidate& candidate : candidates) {
                const int64_t lav = candidate.track;
                if (!speaks(lav) || clips(lav)) continue;
                const double lavMean = meanRMSdB(take, lav, s, e);
                const double lavPeak = peakDB(take, lav, s, e);
                // Better than the default: much nearer its own speaker than the default is to
                // its own (the default carries this line as bleed), or much louder and not
                // further from its speaker (a lav that hears everyone is louder than the boom
                // on every line, but far below its own speaker on the others' lines).
                const double nearer =
                    (lavMean - statsOf(lav).speechLevelDB) - (mean - defaultStats.speechLevelDB);
                const bool louder =
                    lavMean > mean + louderByDB && lavPeak > peak && nearer >= -kNearerToleranceDB;
                if (carriesOwnSpeaker(lav, lavMean) && (louder || nearer >= kCloserByDB) &&
                    (!winner || lavMean > winnerMean)) {
                    winner = candidate;
                    winnerMean = lavMean;
                    winnerPeak = lavPeak;
                    winnerLouder = louder;
                    winnerNearer = nearer;
                }
            }
            if (winner && winnerLouder) {
                return {winner->track, winner->kind,
                        formatted("override: %s T%lld is %+.1f dB louder than default",
                                  std::string(rawValue(winner->kind)).c_str(),
                                  static_cast<long long>(winner->track), winnerMean - mean),
                        winnerPeak};
            }
            if (winner) {
                return {winner->track, winner->kind,
                        formatted("override: %s T%lld is %+.1f dB nearer its speaker than "
                                  "default",
                                  std::string(rawValue(winner->kind)).c_str(),
                                  static_cast<long long>(winner->track), winnerNearer),
                        winnerPeak};
            }
        }
    } else {
        // A clipping microphone rescues the block only when no clean one can.
        std::optional<Candidate> winner;
        double winnerMean = 0;
        bool winnerClips = false;
        for (const Candidate& candidate : candidates) {
            const int64_t lav = candidate.track;
            if (!hasEntry(take, lav, s, e) || !speaks(lav)) continue;
            const double lavMean = meanRMSdB(take, lav, s, e);
            if (lavMean <= -120.0) continue;
            if (!(lavMean > mean + 8.0 && lavMean >= statsOf(lav).noiseFloorDB + kAboveFloorDB))
                continue;
            const bool lavClips = clips(lav);
            if (!winner || std::pair(!lavClips, lavMean) > std::pair(!winnerClips, winnerMean)) {
                winner = candidate;
                winnerMean = lavMean;
                winnerClips = lavClips;
            }
        }
        if (winner) {
            return {winner->track, winner->kind,
                    formatted("%s rescue: T%lld has dialog (%+.1f dB) while default silent",
                              std::string(rawValue(winner->kind)).c_str(),
                              static_cast<long long>(winner->track), winnerMean),
                    peakDB(take, winner->track, s, e)};
        }
        return {defaultTrack, BlockKind::silence,
                formatted("default \xC2\xB7 block silent (mean %+.1f dB)", mean), peak};
    }
    return {defaultTrack, BlockKind::mix,
            formatted("default \xC2\xB7 take-curated source (mean %+.1f dB)", mean), peak};
}

std::vector<BlockDecision> buildBlocksFromDefault(
    int64_t defaultTrack, const TakeMeasures& take, double windowSeconds,
    const std::vector<ChannelClassification>& classifications, const ChannelStatsMap& channelStats,
    double /*minBlockSeconds*/, const SmartAudioBlockSettings& /*settings*/) {
    // Callers that pass no statistics get them from the take.
    const ChannelStatsMap stats = channelStats.empty() ? computeChannelStats(take) : channelStats;
    std::set<int64_t> clipping;
    for (const auto& [track, trackStats] : stats) {
        if (isClipping(trackStats)) clipping.insert(track);
    }
    std::vector<int64_t> lavs, booms;
    for (ChannelKind kind : {ChannelKind::lav, ChannelKind::unknown}) {
        for (const auto& c : classifications) {
            if (c.kind == kind && c.trackIndex != defaultTrack) lavs.push_back(c.trackIndex);
        }
    }
    for (const auto& c : classifications) {
        if (c.kind == ChannelKind::boom && c.trackIndex != defaultTrack)
            booms.push_back(c.trackIndex);
    }
    // A boom or a mix is a dialogue track of the mixer's: a closer microphone takes its lines
    // only when it is clearly louder. Any other default (a plant microphone, a lav) gives them
    // to the closer microphone as soon as that is louder on them.
    double louderBy = kLouderThanDialogueTrackDB;
    for (const auto& c : classifications) {
        if (c.trackIndex == defaultTrack && c.kind != ChannelKind::boom &&
            c.kind != ChannelKind::mix) {
            louderBy = kLouderThanOtherDefaultDB;
            break;
        }
    }

    const double clipLength = static_cast<double>(take.windowCount()) * windowSeconds;
    if (clipLength <= 0) return {};

    // Each line is decided whole: blocks follow the speech, from one speaker's line to the
    // next, so that no block is half one line and half another or a pause. Blocks are merged as
    // they are chosen: a long take holds its merged blocks only.
    std::vector<int64_t> candidates = lavs;
    candidates.insert(candidates.end(), booms.begin(), booms.end());
    std::vector<BlockDecision> merged;
    const std::vector<int64_t> none;
    forEachSpeakerSpan(
        take, defaultTrack, candidates, stats, [&](size_t from, size_t to, int64_t speaker) {
            const double start = static_cast<double>(from) * windowSeconds;
            const double end = std::min(static_cast<double>(to) * windowSeconds, clipLength);
            // A pause is nobody's line: no microphone rescues it with what it hears there.
            const bool pause = speaker == 0;
            BlockSource source = chooseSourceForBlock(start, end, defaultTrack, pause ? none : lavs,
                                                      take, windowSeconds, pause ? none : booms,
                                                      clipping, stats, louderBy);
            appendMerged(merged, BlockDecision{start, end, source.track, std::nullopt, source.kind,
                                               1.0, source.peakDB, std::move(source.reason)});
        });

    for (int pass = 0; pass < 5 && !merged.empty(); ++pass) {
        bool changed = false;
        merged = smoothOnce(merged, changed);
        if (!changed) break;
    }
    return mergeRuns(merged);
}

}  // namespace korvel::SmartAudioBlockRouter
