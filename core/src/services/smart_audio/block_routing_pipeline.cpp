// The block routing pipeline (computeBlocks), its gain pass, and the manual overrides.

#include <algorithm>
#include <cmath>

#include "core/services/smart_audio/smart_audio_block_router.h"
#include "router_support.h"
#include "routing_report.h"

namespace korvel::SmartAudioBlockRouter {
namespace {

// The block's peak: on the dialogue stem when its values cover the block, else on the active
// track (an empty stem range says nothing about the block and must not read as silence).
double blockPeakDB(const BlockDecision& block, const TakeMeasures& take, int64_t lo, int64_t hi,
                   int64_t b, const std::optional<StemMetrics>& stemMetrics) {
    if (stemMetrics) {
        const auto& peaks = stemMetrics->dialogPerWindowPeak;
        const int64_t end = std::min<int64_t>(static_cast<int64_t>(peaks.size()), b);
        if (end > lo) {
            float peak = 0;
            for (int64_t i = lo; i < end; ++i) peak = std::max(peak, peaks[static_cast<size_t>(i)]);
            return routing::levelDB(peak, 0.000001);
        }
    }
    float peak = 0;
    if (const auto r = take.row(block.activeTrack)) {
        for (auto i = static_cast<size_t>(lo); i < static_cast<size_t>(hi); ++i) {
            if (take.has(*r, i)) peak = std::max(peak, take.peak(*r, i));
        }
    }
    return routing::levelDB(peak, 0.000001);
}

double gainDB(double peakDB, const SmartAudioBlockSettings& settings) {
    const double target = settings.loudnessTargetDB;
    const double ceiling = settings.truePeakCeilingDB;
    if (target >= 0) return 0.0;
    if (peakDB > ceiling) return ceiling - peakDB;
    if (peakDB <= target)
        return std::max(std::min(target - peakDB, settings.maxBoostDB), -settings.maxCutDB);
    return 0.0;
}

}  // namespace

RoutingResult computeBlocks(const TakeMeasures& take, double windowSeconds,
                            const std::vector<ChannelClassification>& classifications,
                            const SmartAudioBlockSettings& settings,
                            const std::optional<StemMetrics>& stemMetrics,
                            const std::set<int64_t>& candidateTracks,
                            const std::optional<std::filesystem::path>& reportFile) {
    RoutingResult result;
    if (take.windowCount() == 0) return result;

    result.detected = detectMaterialCharacter(take, windowSeconds);
    const double minBlock = minBlockSeconds(settings.blockMode, result.detected);

    std::vector<ChannelClassification> inUse;
    for (const auto& c : classifications) {
        if (candidateTracks.empty() || candidateTracks.contains(c.trackIndex)) inUse.push_back(c);
    }
    const ChannelStatsMap stats = computeChannelStats(take);
    const std::optional<int64_t> takeDefault = pickTakeDefault(candidateTracks, stats, inUse);

    std::vector<BlockDecision> blocks;
    std::optional<std::string> perWindowReport;
    if (takeDefault) {
        blocks = buildBlocksFromDefault(*takeDefault, take, windowSeconds, inUse, stats, minBlock,
                                        settings);
    } else {
        std::string report;
        blocks = routeWindowByWindow(take, inUse, settings, candidateTracks, windowSeconds,
                                     minBlock, &report);
        perWindowReport = std::move(report);
    }
    blocks = snapBoundariesToSilence(std::move(blocks), take, windowSeconds, 0.5, stemMetrics);

    const auto frameCount = static_cast<int64_t>(take.windowCount());
    for (BlockDecision& block : blocks) {
        if (block.kind == BlockKind::silence || block.activeTrack == 0) continue;
        const int64_t a = routing::windowAt(block.startSeconds, windowSeconds);
        const int64_t b = routing::windowAt(block.endSeconds, windowSeconds);
        const int64_t lo = std::max<int64_t>(a, 0);
        const int64_t hi = std::min<int64_t>(frameCount, b);
        if (hi <= lo) continue;
        const double peak = blockPeakDB(block, take, lo, hi, b, stemMetrics);
        block.gainMultiplier = std::pow(10.0, gainDB(peak, settings) / 20.0);
        block.peakDB = peak;
    }

    if (reportFile) {
        routing::writeReport(*reportFile, perWindowReport,
                             routing::reportFinalBlocks(takeDefault, blocks, inUse));
    }
    result.activeTracks = activeTracks(blocks, take, windowSeconds, stats);
    result.blocks = std::move(blocks);
    return result;
}

std::set<int64_t> activeTracks(const std::vector<BlockDecision>& blocks, const TakeMeasures& take,
                               double windowSeconds, const ChannelStatsMap& channelStats) {
    const auto frameCount = static_cast<int64_t>(take.windowCount());
    // Whether the track speaks in window w.
    auto speaks = [&](std::optional<size_t> r, int64_t w) {
        const auto i = static_cast<size_t>(w);
        return r && take.has(*r, i) && take.hasSpeech(*r, i);
    };
    // The routed speech: per track, the windows of its blocks in which it speaks.
    std::map<int64_t, std::vector<int64_t>> routedSpeech;
    int64_t total = 0;
    for (const BlockDecision& block : blocks) {
        if (block.kind == BlockKind::silence || block.activeTrack < 1) continue;
        const int64_t lo =
            std::max<int64_t>(routing::windowAt(block.startSeconds, windowSeconds), 0);
        const int64_t hi =
            std::min<int64_t>(frameCount, routing::windowAt(block.endSeconds, windowSeconds));
        auto& windows = routedSpeech[block.activeTrack];
        const auto r = take.row(block.activeTrack);
        for (int64_t w = lo; w < hi; ++w) {
            if (speaks(r, w)) {
                windows.push_back(w);
                ++total;
            }
        }
    }
    std::set<int64_t> active;
    if (total == 0) {
        for (const BlockDecision& block : blocks)
            if (block.activeTrack >= 1) active.insert(block.activeTrack);
        return active;
    }
    for (const auto& [track, windows] : routedSpeech) {
        if (static_cast<double>(windows.size()) >= kActiveSpeechShare * static_cast<double>(total))
            active.insert(track);
    }

    // A line is carried by a track that speaks there near the level its own speaker has on it.
    auto carries = [&](int64_t track, int64_t w) {
        const auto r = take.row(track);
        if (!speaks(r, w)) return false;
        const auto stats = channelStats.find(track);
        return stats == channelStats.end() ||
               routing::levelDB(take.rms(*r, static_cast<size_t>(w))) >=
                   stats->second.speechLevelDB - kOwnSpeakerReachDB;
    };
    const auto lineWindows = static_cast<size_t>(std::ceil(0.5 / windowSeconds));
    // The tracks below the share, the one with most routed speech first.
    std::vector<std::pair<int64_t, const std::vector<int64_t>*>> rest;
    for (const auto& [track, windows] : routedSpeech)
        if (!active.contains(track) && !windows.empty()) rest.emplace_back(track, &windows);
    std::stable_sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) {
        return a.second->size() > b.second->size();
    });
    for (const auto& [track, windows] : rest) {
        size_t alone = 0;
        for (int64_t w : *windows) {
            if (std::none_of(active.begin(), active.end(),
                             [&](int64_t other) { return carries(other, w); }))
                ++alone;
        }
        if (alone >= lineWindows) active.insert(track);
    }
    return active;
}

std::vector<BlockDecision> applyOverrides(const std::vector<BlockDecision>& blocks,
                                          const std::vector<BlockOverride>& overrides) {
    if (overrides.empty()) return blocks;
    std::vector<BlockOverride> sorted = overrides;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.startSeconds < b.startSeconds; });

    std::vector<BlockDecision> pieces;
    for (const BlockDecision& block : blocks) {
        double start = block.startSeconds;
        const double end = block.endSeconds;
        bool remains = true;
        for (const BlockOverride& o : sorted) {
            if (!(start < o.endSeconds && o.startSeconds < end)) continue;
            if (start < o.startSeconds) {
                BlockDecision piece = block;
                piece.startSeconds = start;
                piece.endSeconds = o.startSeconds;
                pieces.push_back(std::move(piece));
            }
            if (o.endSeconds < end) {
                start = o.endSeconds;
            } else {
                remains = false;
                break;
            }
        }
        if (remains && start < end && block.activeTrack >= 1) {
            BlockDecision piece = block;
            piece.startSeconds = start;
            pieces.push_back(std::move(piece));
        }
    }

    std::vector<BlockDecision> out = std::move(pieces);
    for (const BlockOverride& o : sorted) {
        out.push_back(BlockDecision{
            o.startSeconds, o.endSeconds, o.trackIndex, std::nullopt, BlockKind::lav, 1.0, 0.0,
            "manual override \xE2\x86\x92 T" + std::to_string(o.trackIndex)});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.startSeconds < b.startSeconds; });
    return out;
}

std::vector<WindowedBestSegment> toLegacyWindowedSegments(
    const std::vector<BlockDecision>& blocks) {
    std::vector<WindowedBestSegment> out;
    for (const auto& block : blocks) {
        if (block.activeTrack >= 1) {
            out.push_back({block.startSeconds, block.endSeconds, block.activeTrack});
        }
    }
    return out;
}

}  // namespace korvel::SmartAudioBlockRouter
