// The per-window path: a decision for every analysis window, consolidated into blocks whose
// boundaries are then snapped onto silence.

#include <algorithm>
#include <cmath>

#include "core/services/smart_audio/smart_audio_block_router.h"
#include "router_support.h"
#include "routing_report.h"

namespace korvel::SmartAudioBlockRouter {
namespace {

using routing::formatted;

constexpr double kScoredAboveFloorDB = 15.0;

struct Score {
    int64_t trackIndex = 0;
    BlockKind kind = BlockKind::lav;
    double rmsDB = 0;
    double snrDB = 0;
    double cleanlinessBoost = 0;
    double stickinessBoost = 0;
    double dominanceBoost = 0;
    double roleBoost = 0;
    double total = 0;
};

bool contains(const std::vector<int64_t>& list, int64_t track) {
    return std::find(list.begin(), list.end(), track) != list.end();
}

std::string scoreReason(const Score& s) {
    std::string parts = formatted("rms %.1f \xC2\xB7 snr +%.1f \xC2\xB7 clean %s%.1f", s.rmsDB,
                                  s.snrDB, s.cleanlinessBoost >= 0 ? "+" : "", s.cleanlinessBoost);
    if (s.stickinessBoost > 0) parts += formatted(" \xC2\xB7 sticky +%.1f", s.stickinessBoost);
    if (s.dominanceBoost > 0.05) parts += formatted(" \xC2\xB7 dom +%.1f", s.dominanceBoost);
    if (s.roleBoost > 0) parts += formatted(" \xC2\xB7 role +%.1f", s.roleBoost);
    return formatted("score %.1f [", s.total) + parts + "]";
}

}  // namespace

PerWindowOutcome decideOneWindow(
    const PerWindowFrame& frame, const std::vector<int64_t>& boomTracks,
    const std::vector<int64_t>& lavTracks, const std::vector<int64_t>& mixTracks,
    const std::map<int64_t, std::string>& speakerByTrack, const ChannelStatsMap& channelStats,
    std::optional<int64_t> /*previousActiveTrack*/, const SmartAudioBlockSettings& /*settings*/,
    const std::set<int64_t>& candidateTracks) {
    std::vector<const WindowMetrics*> inPlay;
    for (const auto& m : frame.perChannel) {
        if (candidateTracks.empty() || candidateTracks.contains(m.trackIndex)) inPlay.push_back(&m);
    }

    // Scores of clipping windows, and of tracks that clip through their speech, count only
    // where no clean track speaks: a track recorded too hot is never preferred to a clean one
    // carrying the same speaker.
    std::vector<Score> scores, clippedScores;
    for (const WindowMetrics* m : inPlay) {
        if (!m->hasSpeech || m->rms <= 0.0000001f) continue;
        const double rmsDB = 20.0 * std::log10(static_cast<double>(m->rms));
        const auto stats = channelStats.find(m->trackIndex);
        // Scored where the track stands clear of its own room tone, so that the same take
        // recorded hotter or quieter scores the same tracks; a track without statistics falls
        // back to a fixed level.
        if (stats != channelStats.end() ? rmsDB - stats->second.noiseFloorDB < kScoredAboveFloorDB
                                        : rmsDB < SmartAudioBlockSettings::rmsFloorDB)
            continue;
        Score s;
        s.trackIndex = m->trackIndex;
        s.kind = contains(boomTracks, m->trackIndex)  ? BlockKind::boom
                 : contains(mixTracks, m->trackIndex) ? BlockKind::mix
                                                      : BlockKind::lav;
        s.rmsDB = rmsDB;
        s.snrDB = stats != channelStats.end() ? rmsDB - stats->second.noiseFloorDB : 0.0;
        s.total = rmsDB + std::clamp((s.snrDB - 20.0) * 0.4, -10.0, 10.0);
        const bool clipping =
            m->clipped || (stats != channelStats.end() && isClipping(stats->second));
        (clipping ? clippedScores : scores).push_back(s);
    }
    if (scores.empty()) scores = std::move(clippedScores);

    if (scores.empty()) {
        // The first boom, else the first mix, else the loudest track keeps the silence; tracks
        // that speak somewhere in the take come first, so a steady track (hum, a timecode
        // signal) keeps it only when nothing else can.
        auto speaksInTake = [&](int64_t track) {
            const auto stats = channelStats.find(track);
            return stats != channelStats.end() && stats->second.speechCoverage > 0;
        };
        auto inPlayTrack = [&](int64_t track) {
            return candidateTracks.empty() || candidateTracks.contains(track);
        };
        int64_t fallback = 0;
        for (bool mustSpeak : {true, false}) {
            for (const auto* list : {&boomTracks, &mixTracks}) {
                for (int64_t track : *list) {
                    if (fallback == 0 && inPlayTrack(track) && (!mustSpeak || speaksInTake(track)))
                        fallback = track;
                }
            }
            const WindowMetrics* loudest = nullptr;
            for (const WindowMetrics* m : inPlay) {
                if (mustSpeak && !speaksInTake(m->trackIndex)) continue;
                if (loudest == nullptr || m->rms > loudest->rms) loudest = m;
            }
            if (fallback == 0 && loudest != nullptr) fallback = loudest->trackIndex;
            if (fallback != 0) break;
        }
        return {fallback, std::nullopt, BlockKind::silence,
                "no speech above floor \xE2\x80\x94 keeping fallback track"};
    }

    // Two lavs compete for a window only where each carries its own speaker: two lavs that
    // both hear a third actor as bleed, alike, are no two actors talking at once.
    auto carriesOwnSpeaker = [&](const Score& s) {
        const auto stats = channelStats.find(s.trackIndex);
        return stats == channelStats.end() ||
               s.rmsDB >= stats->second.speechLevelDB - kOwnSpeakerReachDB;
    };
    std::vector<Score> lavScores;
    for (const Score& s : scores) {
        if (s.kind == BlockKind::lav && contains(lavTracks, s.trackIndex) && carriesOwnSpeaker(s))
            lavScores.push_back(s);
    }
    if (lavScores.size() >= 2) {
        std::stable_sort(lavScores.begin(), lavScores.end(),
                         [](const Score& a, const Score& b) { return a.rmsDB > b.rmsDB; });
        const double delta = lavScores[0].rmsDB - lavScores[1].rmsDB;
        if (delta <= SmartAudioBlockSettings::multiSpeakerLavCompetitionDB) {
            auto speaker = [&](int64_t track) -> std::optional<std::string> {
                const auto found = speakerByTrack.find(track);
                if (found == speakerByTrack.end()) return std::nullopt;
                return found->second;
            };
            const auto s1 = speaker(lavScores[0].trackIndex);
            const auto s2 = speaker(lavScores[1].trackIndex);
            if (s1 && s2 && *s1 == *s2) {
                return {lavScores[0].trackIndex, std::nullopt, BlockKind::lav,
                        formatted("two lavs (%s) \xE2\x80\x94 bleed \xCE\x94%.1f dB", s1->c_str(),
                                  delta)};
            }
            const auto mix = std::find_if(scores.begin(), scores.end(),
                                          [](const Score& s) { return s.kind == BlockKind::mix; });
            if (mix != scores.end()) {
                const std::string reason =
                    s1 && s2 ? "multi-speaker (" + *s1 + " + " + *s2 + ") \xE2\x86\x92 Mix"
                             : formatted(
                                   "multi-speaker (RMS-similar lavs \xCE\x94%.1f dB) "
                                   "\xE2\x86\x92 Mix",
                                   delta);
                return {mix->trackIndex, std::nullopt, BlockKind::mix, reason};
            }
            return {lavScores[0].trackIndex, lavScores[1].trackIndex, BlockKind::multiActiveWarn,
                    "multi-speaker, no Mix \xE2\x80\x94 phase risk"};
        }
    }

    const Score* best = &scores.front();
    for (const Score& s : scores) {
        if (s.total > best->total) best = &s;
    }
    return {best->trackIndex, std::nullopt, best->kind, scoreReason(*best)};
}

namespace {

// A run of windows with one routing choice, carrying the outcome of its first window.
struct Run {
    int64_t startWindow;
    int64_t endWindow;
    PerWindowOutcome outcome;
    int64_t length() const { return endWindow - startWindow; }
};

// A run is one routing choice (track, second track, kind). The reason text carries each window's
// own score, so comparing it too would cut speech into one-window runs that are all absorbed
// into the first block: the routing could then never follow a speaker.
bool sameChoice(const PerWindowOutcome& a, const PerWindowOutcome& b) {
    return a.activeTrack == b.activeTrack && a.secondaryTrack == b.secondaryTrack &&
           a.kind == b.kind;
}

// Adds the outcome of window `index`, the one after the runs' last.
void addToRuns(std::vector<Run>& runs, int64_t index, PerWindowOutcome outcome) {
    if (!runs.empty() && sameChoice(runs.back().outcome, outcome)) {
        runs.back().endWindow = index + 1;
    } else {
        runs.push_back({index, index + 1, std::move(outcome)});
    }
}

// Decides every window of the take in order and hands each decision to `each(index, outcome)`.
template <typename Each>
void decideWindows(const TakeMeasures& take,
                   const std::vector<ChannelClassification>& classifications,
                   const SmartAudioBlockSettings& settings,
                   const std::set<int64_t>& candidateTracks, std::string* report, Each each) {
    std::vector<int64_t> booms, lavs, mixes;
    std::map<int64_t, std::string> speakers;
    for (const auto& c : classifications) {
        if (c.kind == ChannelKind::boom) booms.push_back(c.trackIndex);
        if (c.kind == ChannelKind::lav) lavs.push_back(c.trackIndex);
        if (c.kind == ChannelKind::mix) mixes.push_back(c.trackIndex);
        if (c.speakerName && !c.speakerName->empty()) speakers[c.trackIndex] = *c.speakerName;
    }
    const ChannelStatsMap stats = computeChannelStats(take);
    if (report)
        *report =
            routing::reportHeader(take.windowCount(), candidateTracks, classifications, stats);

    PerWindowFrame frame;  // one window's entries at a time
    for (size_t w = 0; w < take.windowCount(); ++w) {
        take.frameAt(w, frame);
        PerWindowOutcome outcome = decideOneWindow(frame, booms, lavs, mixes, speakers, stats,
                                                   std::nullopt, settings, candidateTracks);
        if (report && frame.index % 50 == 0) {
            *report +=
                routing::reportWindow(frame, candidateTracks, booms, lavs, mixes, stats, outcome);
        }
        each(frame.index, std::move(outcome));
    }
}

std::vector<BlockDecision> consolidate(std::vector<Run> runs, double windowSeconds,
                                       double minBlockSeconds) {
    auto isShort = [&](const Run& run) {
        const double threshold = run.outcome.kind == BlockKind::multiActiveWarn
                                     ? std::max(minBlockSeconds, 1.0)
                                     : minBlockSeconds;
        return static_cast<double>(run.length()) * windowSeconds < threshold;
    };
    auto isSilence = [](const Run& run) { return run.outcome.kind == BlockKind::silence; };

    // Dialogue is never folded into silence. A passage is the stretch between two silences
    // that stand: its short runs (short pauses included) join the long dialogue run before
    // them, or the one after them at the passage's start. A passage without a long dialogue
    // run stands as one block, routed as most of its dialogue windows are.
    std::vector<Run> kept;
    auto keep = [&](Run run) {
        if (!kept.empty() && sameChoice(kept.back().outcome, run.outcome)) {
            kept.back().endWindow = run.endWindow;
        } else {
            kept.push_back(std::move(run));
        }
    };
    std::vector<Run> passage;
    auto closePassage = [&] {
        if (passage.empty()) return;
        std::vector<size_t> anchors;
        for (size_t i = 0; i < passage.size(); ++i) {
            if (!isSilence(passage[i]) && !isShort(passage[i])) anchors.push_back(i);
        }
        const int64_t start = passage.front().startWindow;
        const int64_t end = passage.back().endWindow;
        if (anchors.empty()) {
            std::vector<std::pair<const Run*, int64_t>> choices;  // first run of a choice, windows
            for (const Run& run : passage) {
                if (isSilence(run)) continue;
                auto found = std::find_if(choices.begin(), choices.end(), [&](const auto& c) {
                    return sameChoice(c.first->outcome, run.outcome);
                });
                if (found == choices.end()) {
                    choices.emplace_back(&run, run.length());
                } else {
                    found->second += run.length();
                }
            }
            const auto most =
                std::max_element(choices.begin(), choices.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
            keep({start, end, most->first->outcome});
        } else {
            for (size_t k = 0; k < anchors.size(); ++k) {
                const int64_t from = k == 0 ? start : passage[anchors[k]].startWindow;
                const int64_t to =
                    k + 1 < anchors.size() ? passage[anchors[k + 1]].startWindow : end;
                keep({from, to, passage[anchors[k]].outcome});
            }
        }
        passage.clear();
    };
    for (Run& run : runs) {
        if (isSilence(run) && (!isShort(run) || (passage.empty() && kept.empty()))) {
            closePassage();
            keep(std::move(run));
        } else if (isSilence(run) && passage.empty()) {
            kept.back().endWindow = run.endWindow;  // a short pause after a silence
        } else {
            passage.push_back(std::move(run));
        }
    }
    closePassage();

    std::vector<BlockDecision> blocks;
    for (const Run& run : kept) {
        blocks.push_back(BlockDecision{static_cast<double>(run.startWindow) * windowSeconds,
                                       static_cast<double>(run.endWindow) * windowSeconds,
                                       run.outcome.activeTrack, run.outcome.secondaryTrack,
                                       run.outcome.kind, 1.0, 0.0, run.outcome.reason});
    }
    return blocks;
}

}  // namespace

WindowDecisions perWindowDecisions(const TakeMeasures& take,
                                   const std::vector<ChannelClassification>& classifications,
                                   const SmartAudioBlockSettings& settings,
                                   const std::set<int64_t>& candidateTracks, std::string* report) {
    WindowDecisions out;
    out.reserve(take.windowCount());
    decideWindows(take, classifications, settings, candidateTracks, report,
                  [&](int64_t index, PerWindowOutcome outcome) {
                      out.emplace_back(index, std::move(outcome));
                  });
    return out;
}

std::vector<BlockDecision> consolidateRuns(const WindowDecisions& perWindow, double windowSeconds,
                                           double minBlockSeconds) {
    std::vector<Run> runs;
    for (const auto& [index, outcome] : perWindow) addToRuns(runs, index, outcome);
    return consolidate(std::move(runs), windowSeconds, minBlockSeconds);
}

std::vector<BlockDecision> routeWindowByWindow(
    const TakeMeasures& take, const std::vector<ChannelClassification>& classifications,
    const SmartAudioBlockSettings& settings, const std::set<int64_t>& candidateTracks,
    double windowSeconds, double minBlockSeconds, std::string* report) {
    std::vector<Run> runs;
    decideWindows(take, classifications, settings, candidateTracks, report,
                  [&](int64_t index, PerWindowOutcome outcome) {
                      addToRuns(runs, index, std::move(outcome));
                  });
    return consolidate(std::move(runs), windowSeconds, minBlockSeconds);
}

std::vector<BlockDecision> snapBoundariesToSilence(std::vector<BlockDecision> runs,
                                                   const TakeMeasures& take, double windowSeconds,
                                                   double tolerance,
                                                   const std::optional<StemMetrics>& stemMetrics) {
    if (runs.size() < 2) return runs;
    constexpr float kDialogueSilence = 0.0056234132f;  // −45 dBFS

    // Whether window p is silent: on the dialogue stem where it has a level there, else where
    // no track speaks.
    auto silent = [&](size_t p) {
        const int64_t index = take.index(p);
        if (stemMetrics && index >= 0 &&
            index < static_cast<int64_t>(stemMetrics->dialogPerWindowRMS.size())) {
            return stemMetrics->dialogPerWindowRMS[static_cast<size_t>(index)] < kDialogueSilence;
        }
        for (size_t r = 0; r < take.tracks().size(); ++r) {
            if (take.has(r, p) && take.hasSpeech(r, p)) return false;
        }
        return true;
    };

    const int64_t tol = routing::windowAt(tolerance, windowSeconds);
    const int64_t last = static_cast<int64_t>(take.windowCount()) - 1;
    for (size_t k = 0; k + 1 < runs.size(); ++k) {
        BlockDecision& left = runs[k];
        BlockDecision& right = runs[k + 1];
        const int64_t b = routing::windowAt(left.endSeconds, windowSeconds);
        const int64_t lo = std::max<int64_t>(b - tol, 0);
        const int64_t hi = std::min<int64_t>(b + tol, last);
        std::optional<int64_t> chosen;
        for (int64_t j = lo; j <= hi; ++j) {
            if (!silent(static_cast<size_t>(j))) continue;
            // A boundary stays strictly inside the span of the two blocks it separates.
            const double t = static_cast<double>(j) * windowSeconds;
            if (!(t > left.startSeconds && t < right.endSeconds)) continue;
            if (!chosen || std::llabs(j - b) < std::llabs(*chosen - b)) chosen = j;
        }
        if (!chosen) continue;
        const double t = static_cast<double>(*chosen) * windowSeconds;
        left.endSeconds = t;
        right.startSeconds = t;
    }
    return runs;
}

}  // namespace korvel::SmartAudioBlockRouter
