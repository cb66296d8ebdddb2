#include "core/services/sync/sync_engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "core/services/sync/file_name_order.h"
#include "core/services/sync/split_recording_detector.h"
#include "core/utilities/filename_utils.h"
#include "core/utilities/timecode_utils.h"
#include "recording_index.h"

namespace korvel {
namespace {

using Day = Date;

// |a − b| ≤ the day window, without overflowing for far-apart dates.
bool withinDayWindow(Day a, Day b) {
    using Window = std::chrono::duration<__int128, Day::period>;
    const auto window = std::chrono::duration_cast<Window>(
        std::chrono::duration<double>(SyncEngine::dayWindowSeconds));
    const __int128 difference = static_cast<__int128>(a.time_since_epoch().count()) -
                                static_cast<__int128>(b.time_since_epoch().count());
    return (difference < 0 ? -difference : difference) <= window.count();
}

// The frame rate a file's start timecode text is read at: the rate the label was written at
// when the probe knows it (a camera's timecode track can run at 23.976 while its metadata says
// 24), else the project rate, else the file rate.
std::optional<double> ownFrameRate(const MediaAsset& asset) {
    if (asset.startTimecode && asset.startTimecode->rate)
        return asset.startTimecode->rate->framesPerSecond();
    if (asset.projectFrameRate) return asset.projectFrameRate;
    return asset.frameRate;
}

// The start timecode label's text; empty without one.
std::string_view labelText(const MediaAsset& asset) {
    return asset.startTimecode ? std::string_view(asset.startTimecode->text) : std::string_view();
}

// One frame rate for reading the start timecode texts of a clip's matched recordings: that of
// the first (best) recording placed by its time reference, else that of the earliest start
// timecode text that comes with a rate, else 24.
double sharedFallbackFrameRate(const std::vector<AudioMatch>& matches) {
    const auto placed = std::find_if(matches.begin(), matches.end(), [](const AudioMatch& m) {
        return m.audio.bextTimeReference.value_or(0) != 0;
    });
    if (placed != matches.end()) {
        if (const auto rate = ownFrameRate(placed->audio)) return *rate;
    }
    std::vector<const MediaAsset*> byTimecode;
    for (const auto& match : matches) byTimecode.push_back(&match.audio);
    std::stable_sort(
        byTimecode.begin(), byTimecode.end(),
        [](const MediaAsset* a, const MediaAsset* b) { return labelText(*a) < labelText(*b); });
    for (const MediaAsset* asset : byTimecode) {
        if (const auto rate = ownFrameRate(*asset)) return *rate;
    }
    return SyncEngine::defaultFrameRate;
}

// The split-recording test on a clip's matches. A take split across midnight continues past
// 24:00, so each fragment is placed on the day where the clip matched it.
bool isSplitRecording(const std::vector<AudioMatch>& matches, const SyncEngine::TCRange& clip) {
    const double sharedRate = sharedFallbackFrameRate(matches);
    std::vector<SplitRecordingDetector::Candidate> candidates;
    for (const auto& match : matches) {
        const auto range = SyncEngine::tcRange(match.audio, sharedRate);
        if (!range) return false;
        SplitRecordingDetector::Candidate candidate;
        candidate.range =
            SyncEngine::onDayNearest(*range, clip.startSeconds + match.syncOffsetSeconds,
                                     SyncEngine::timecodeDaySeconds(match.audio));
        candidate.bextOriginator = match.audio.bextOriginator;
        if (const auto& ixml = match.audio.ixmlData) {
            candidate.tape = ixml->tape;
            candidate.scene = ixml->scene;
            candidate.take = ixml->take;
            candidate.familyUID = ixml->familyUID;
        }
        candidates.push_back(std::move(candidate));
    }
    return SplitRecordingDetector::isContinuousChain(candidates);
}

MatchStatus statusOf(const MediaAsset& clip, const SyncEngine::TCRange& span,
                     const std::vector<AudioMatch>& matches) {
    if (matches.empty())
        return FilenameUtils::isMOS(clip.filename()) ? MatchStatus::mos()
                                                     : MatchStatus::unmatched();
    if (matches.size() == 1) return MatchStatus::matched();
    const auto count = static_cast<int64_t>(matches.size());
    if (isSplitRecording(matches, span)) return MatchStatus::splitRecording(count);
    const double best = matches.front().overlapDurationSeconds;
    const bool hasWeak = std::any_of(matches.begin(), matches.end(), [&](const AudioMatch& m) {
        return m.overlapDurationSeconds < SyncEngine::weakMatchRatio * best;
    });
    return hasWeak ? MatchStatus::ambiguous(count) : MatchStatus::matched();
}

// The recordings with a span, indexed by shoot day, so that each clip looks only at the
// recordings that overlap it in timecode on its own or a neighbouring day.
class CandidateRecordings {
  public:
    explicit CandidateRecordings(const std::vector<MediaAsset>& audios) {
        std::map<Day, std::vector<RecordingIndex::Entry>> dated;
        std::vector<RecordingIndex::Entry> undated;
        std::vector<RecordingIndex::Entry> all;
        recordingDays_.resize(audios.size());
        for (std::size_t i = 0; i < audios.size(); ++i) {
            const MediaAsset& audio = audios[i];
            if (audio.isAtmo()) continue;
            const auto range = SyncEngine::tcRange(audio);
            if (!range) continue;
            const RecordingIndex::Entry entry{*range, i};
            all.push_back(entry);
            if (const auto day = audio.shootDay()) {
                dated[*day].push_back(entry);
                recordingDays_[i] = day;
            } else {
                undated.push_back(entry);
            }
        }
        for (auto& [day, entries] : dated)
            days_.push_back({day, RecordingIndex(std::move(entries))});
        undated_ = std::make_unique<RecordingIndex>(std::move(undated));
        all_ = std::make_unique<RecordingIndex>(std::move(all));
    }

    // Recordings that overlap `clip`, in the order they rank among equal overlaps: for a clip
    // with a shoot day the dated recordings of nearby days in input order, then the undated
    // ones in input order; for a clip without one all recordings in input order. Spans that
    // cross midnight continue past 24:00, so the clip is also compared one timecode day later
    // (and one earlier, for a clip that itself crosses midnight). Where both have a shoot day,
    // the clip must then be of a later day (an earlier one) than the recording, so that the end
    // and the start of one day are never taken for a night. `clipStart` is where the clip stood
    // in the comparison that matched.
    struct Hit {
        std::size_t recording;
        double overlap;
        SyncEngine::TCRange range;
        double clipStart;
    };
    std::vector<Hit> overlapping(const SyncEngine::TCRange& clip, std::optional<Day> clipDay,
                                 double day) const {
        std::vector<Hit> hits;
        for (const double shift : {0.0, day, -day}) {
            const SyncEngine::TCRange moved{clip.startSeconds + shift, clip.endSeconds + shift};
            const std::size_t before = hits.size();
            collectOverlapping(moved, clipDay, hits);
            if (shift == 0 || !clipDay) continue;
            const auto wrongNight = [&](const Hit& hit) {
                const auto& recordingDay = recordingDays_[hit.recording];
                return shift > 0 ? !SyncEngine::isNextDay(recordingDay, clipDay)
                                 : !SyncEngine::isNextDay(clipDay, recordingDay);
            };
            hits.erase(std::remove_if(hits.begin() + static_cast<std::ptrdiff_t>(before),
                                      hits.end(), wrongNight),
                       hits.end());
        }
        // A recording longer than a day could meet the clip twice: keep its larger overlap.
        std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
            return std::make_tuple(a.recording, -a.overlap) <
                   std::make_tuple(b.recording, -b.overlap);
        });
        hits.erase(
            std::unique(hits.begin(), hits.end(),
                        [](const Hit& a, const Hit& b) { return a.recording == b.recording; }),
            hits.end());
        const auto rankKey = [&](const Hit& hit) {
            const bool undatedAfterDated = clipDay && !recordingDays_[hit.recording];
            return std::make_tuple(-hit.overlap, undatedAfterDated, hit.recording);
        };
        std::sort(hits.begin(), hits.end(),
                  [&](const Hit& a, const Hit& b) { return rankKey(a) < rankKey(b); });
        return hits;
    }

  private:
    void collectOverlapping(const SyncEngine::TCRange& clip, std::optional<Day> clipDay,
                            std::vector<Hit>& hits) const {
        const auto collect = [&](const RecordingIndex::Entry& entry) {
            if (const auto overlap = SyncEngine::overlapDuration(entry.range, clip)) {
                hits.push_back({entry.recording, *overlap, entry.range, clip.startSeconds});
            }
        };
        if (!clipDay) {
            all_->forEachOverlapping(clip, collect);
            return;
        }
        // Days are in ascending order: skip those before the window, stop after it.
        auto it = std::partition_point(days_.begin(), days_.end(), [&](const auto& entry) {
            return entry.first < *clipDay && !withinDayWindow(entry.first, *clipDay);
        });
        for (; it != days_.end() && withinDayWindow(it->first, *clipDay); ++it) {
            it->second.forEachOverlapping(clip, collect);
        }
        undated_->forEachOverlapping(clip, collect);
    }

    std::vector<std::optional<Day>> recordingDays_;  // shoot day of each recording, if it has one
    std::vector<std::pair<Day, RecordingIndex>> days_;
    std::unique_ptr<RecordingIndex> undated_;
    std::unique_ptr<RecordingIndex> all_;
};

}  // namespace

std::optional<SyncEngine::TCRange> SyncEngine::tcRange(const MediaAsset& asset,
                                                       std::optional<double> fallbackFrameRate) {
    if (!asset.durationSeconds || !(*asset.durationSeconds > 0)) return std::nullopt;
    double duration = *asset.durationSeconds;

    double start = 0;
    if (asset.bextTimeReference.value_or(0) != 0) {
        const double sampleRate = asset.sampleRate.value_or(defaultSampleRate);
        if (!(sampleRate > 0)) return std::nullopt;
        start = TimecodeUtils::bextToSeconds(*asset.bextTimeReference, sampleRate);
    } else {
        if (!asset.startTimecode) return std::nullopt;
        double rate = defaultFrameRate;
        if (fallbackFrameRate) {
            rate = *fallbackFrameRate;
        } else if (const auto own = ownFrameRate(asset)) {
            rate = *own;
        }
        // A label that carries its rate is read at it; the rate chosen here serves the others.
        start = asset.startTimecode->seconds(TimecodeUtils::frameRate(rate));
    }

    // A slow-motion clip plays longer than it ran on the timecode clock.
    if (asset.kind() == AssetKind::video && asset.isOffspeed())
        duration /= asset.slowMotionFactor();
    return TCRange{start, start + duration};
}

TimecodeRate SyncEngine::clockRate(const MediaAsset& asset) {
    const TimecodeRate fallback =
        TimecodeUtils::frameRate(ownFrameRate(asset).value_or(defaultFrameRate));
    return asset.startTimecode ? asset.startTimecode->countingRate(fallback) : fallback;
}

SyncEngine::TCRange SyncEngine::onDayNearest(const TCRange& range, double near, double day) {
    const double days = std::round((near - range.startSeconds) / day);
    if (days == 0 || !std::isfinite(days)) return range;
    return {range.startSeconds + days * day, range.endSeconds + days * day};
}

double SyncEngine::timecodeDaySeconds(const MediaAsset& asset) {
    return clockRate(asset).secondsPerDay();
}

bool SyncEngine::isNextDay(std::optional<Date> before, std::optional<Date> after) {
    if (!before || !after) return true;
    return *before < *after && withinDayWindow(*before, *after);
}

std::optional<double> SyncEngine::overlapDuration(const TCRange& a, const TCRange& b) {
    const double overlap =
        std::min(a.endSeconds, b.endSeconds) - std::max(a.startSeconds, b.startSeconds);
    if (overlap > 0) return overlap;
    return std::nullopt;
}

std::vector<std::optional<SyncEngine::RecordingOnAnotherDay>> SyncEngine::recordingsOnAnotherDay(
    const std::vector<const MediaAsset*>& clips, const std::vector<const MediaAsset*>& recordings) {
    std::vector<std::optional<RecordingOnAnotherDay>> found(clips.size());
    std::vector<RecordingIndex::Entry> dated;
    std::vector<Day> days(recordings.size());
    for (std::size_t i = 0; i < recordings.size(); ++i) {
        const MediaAsset& audio = *recordings[i];
        if (audio.isAtmo()) continue;
        const auto day = audio.shootDay();
        const auto range = tcRange(audio);
        if (!day || !range) continue;
        days[i] = *day;
        dated.push_back({*range, i});
    }
    if (dated.empty()) return found;
    const RecordingIndex index(std::move(dated));
    for (std::size_t c = 0; c < clips.size(); ++c) {
        const auto clipDay = clips[c]->shootDay();
        const auto span = tcRange(*clips[c]);
        if (!clipDay || !span) continue;
        std::optional<std::size_t> best;
        double bestOverlap = 0;
        index.forEachOverlapping(*span, [&](const RecordingIndex::Entry& entry) {
            if (withinDayWindow(days[entry.recording], *clipDay)) return;
            const auto overlap = overlapDuration(entry.range, *span);
            if (!overlap) return;
            if (!best || *overlap > bestOverlap || (*overlap == bestOverlap && entry.recording < *best)) {
                best = entry.recording;
                bestOverlap = *overlap;
            }
        });
        if (best) found[c] = RecordingOnAnotherDay{*best, *clipDay, days[*best]};
    }
    return found;
}

std::vector<SyncGroup> SyncEngine::match(const std::vector<MediaAsset>& videos,
                                         const std::vector<MediaAsset>& audios) const {
    if (videos.empty()) return {};  // no clip to match: the recordings need no index
    const CandidateRecordings recordings(audios);
    std::vector<SyncGroup> groups;
    groups.reserve(videos.size());
    for (const MediaAsset& clip : videos) {
        const auto span = tcRange(clip);
        if (!span) {
            groups.emplace_back(Uuid::random(), clip, std::vector<AudioMatch>{},
                                MatchStatus::unmatched(), clip.filename());
            continue;
        }
        const auto hits = recordings.overlapping(*span, clip.shootDay(), timecodeDaySeconds(clip));
        std::vector<AudioMatch> matches;
        matches.reserve(hits.size());
        for (const auto& hit : hits) {
            matches.emplace_back(Uuid::random(), audios[hit.recording],
                                 hit.range.startSeconds - hit.clipStart, hit.overlap);
        }
        const MatchStatus status = statusOf(clip, *span, matches);
        // A take its recorder split into parts is the take from its first part on, whichever
        // part overlaps the clip most: the parts follow in the order they were recorded, so the
        // first names the clip and leads its sound.
        if (status.isSplitRecording())
            std::stable_sort(matches.begin(), matches.end(),
                             [](const AudioMatch& a, const AudioMatch& b) {
                                 return a.syncOffsetSeconds < b.syncOffsetSeconds;
                             });
        SyncGroup group(Uuid::random(), clip, std::move(matches), status, clip.filename());
        if (clip.isOffspeed()) group.syncMethod = SyncMethod::clap;
        groups.push_back(std::move(group));
    }
    // Sorting positions rather than the groups themselves keeps the large records in place.
    std::vector<std::size_t> order(groups.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return compareFileNames(videos[a].filename(), videos[b].filename()) < 0;
    });
    std::vector<SyncGroup> sorted;
    sorted.reserve(groups.size());
    for (const std::size_t i : order) sorted.push_back(std::move(groups[i]));
    return sorted;
}

}  // namespace korvel
