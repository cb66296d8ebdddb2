#include "core/utilities/match_results.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <unordered_map>
#include <unordered_set>

#include "core/platform/timecode.h"
#include "core/services/sync/sync_engine.h"
#include "core/timeline/offset_editing.h"
#include "core/utilities/timecode_utils.h"

namespace korvel::MatchResults {

std::vector<std::string> recordingsOffThePicture(const SyncGroup& group) {
    std::vector<std::string> notes;
    for (const AudioMatch& match : group.audioMatches)
        if (auto note = OffsetEditing::noOverlapText(group, match)) notes.push_back(std::move(*note));
    return notes;
}

std::optional<std::string> silentPlacement(const SyncGroup& group) {
    if (group.audioMatches.empty()) return std::nullopt;
    std::vector<std::string> off = recordingsOffThePicture(group);
    if (off.size() != group.audioMatches.size()) return std::nullopt;
    return std::move(off.front());
}

bool hasIssue(const SyncGroup& group) {
    return !group.matchStatus.isOK() || !recordingsOffThePicture(group).empty();
}

bool passesFilter(const SyncGroup& group, FilterMode mode) {
    switch (mode) {
        case FilterMode::all: return true;
        case FilterMode::matched: return !hasIssue(group);
        case FilterMode::issues: return hasIssue(group);
    }
    return true;
}

FilterCounts filterCounts(const std::vector<SyncGroup>& groups) {
    FilterCounts counts;
    counts.all = groups.size();
    for (const SyncGroup& group : groups) ++(hasIssue(group) ? counts.issues : counts.matched);
    return counts;
}

std::string filterLabel(FilterMode mode, std::size_t count) {
    const char* word = mode == FilterMode::all ? "All (" : mode == FilterMode::matched ? "Matched (" : "Issues (";
    return word + std::to_string(count) + ")";
}

std::string bundleKey(const SyncGroup& group) {
    if (group.isExcludedFromMulticam()) return "excluded:" + group.id.toString();
    // The primary recording is the first match; its path is read in place, not copied out.
    if (group.audioMatches.empty()) return "mos:" + group.id.toString();
    return group.audioMatches.front().audio.url().string();
}

std::vector<SharedAudioBundle> bundles(const std::vector<SyncGroup>& groups, FilterMode mode) {
    std::vector<SharedAudioBundle> result;
    std::unordered_map<std::string, std::size_t> byKey;
    byKey.reserve(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (!passesFilter(groups[i], mode)) continue;
        std::string key = bundleKey(groups[i]);
        const auto [found, isNew] = byKey.try_emplace(key, result.size());
        if (isNew) result.push_back({std::move(key), {}});
        result[found->second].cams.push_back(i);
    }
    return result;
}

std::optional<std::string> rateMismatchNote(const MediaAsset& video,
                                            const std::vector<WildTrack>& recordings) {
    const auto clip = SyncEngine::tcRange(video);
    if (!clip || !video.startTimecode) return std::nullopt;
    const TimecodeRate cameraRate =
        video.startTimecode->countingRate(TimecodeUtils::frameRate(video.frameRate.value_or(24)));
    for (const WildTrack& track : recordings) {
        const MediaAsset& audio = track.audio();
        if (!audio.startTimecode || !audio.startTimecode->rate || !audio.durationSeconds) continue;
        const TimecodeRate soundRate = *audio.startTimecode->rate;
        if (std::fabs(soundRate.framesPerSecond() - cameraRate.framesPerSecond()) < 0.001) continue;
        const auto label = Timecode::read(audio.startTimecode->text, cameraRate);
        if (!label) continue;
        const double start = label->realTimeSeconds();
        if (std::min(start + *audio.durationSeconds, clip->endSeconds) -
                std::max(start, clip->startSeconds) <= 0)
            continue;
        return audio.filename() + " carries its timecode, but counted at " + soundRate.name() +
               " fps against the camera's " + cameraRate.name() +
               " fps: set both to one rate, or attach the recording by hand";
    }
    return std::nullopt;
}

namespace {

std::string localDay(Date day) {
    const std::time_t time = std::chrono::system_clock::to_time_t(day);
    std::tm parts{};
    if (localtime_r(&time, &parts) == nullptr) return "?";
    char text[32];
    return std::strftime(text, sizeof text, "%Y-%m-%d", &parts) > 0 ? text : "?";
}

bool isUnmatchedWithoutRecordings(const SyncGroup& group) {
    return group.matchStatus.kind == MatchStatus::Case::unmatched && group.audioMatches.empty();
}

}  // namespace

std::map<Uuid, std::string> otherDayNotes(const std::vector<SyncGroup>& groups, const std::vector<WildTrack>& wildTracks) {
    std::map<Uuid, std::string> notes;
    std::vector<const SyncGroup*> unmatched;
    std::vector<const MediaAsset*> clips;
    for (const SyncGroup& group : groups) {
        if (!isUnmatchedWithoutRecordings(group)) continue;
        unmatched.push_back(&group);
        clips.push_back(&group.video);
    }
    if (clips.empty()) return notes;
    // Every recording of the session once: a recording another clip plays against counts too.
    std::vector<const MediaAsset*> recordings;
    std::unordered_set<Uuid> seen;
    const auto add = [&](const MediaAsset& audio) {
        if (seen.insert(audio.id()).second) recordings.push_back(&audio);
    };
    for (const SyncGroup& group : groups)
        for (const AudioMatch& match : group.audioMatches) add(match.audio);
    for (const WildTrack& track : wildTracks) add(track.audio());
    const auto found = SyncEngine::recordingsOnAnotherDay(clips, recordings);
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (!found[i]) continue;
        notes[unmatched[i]->id] = recordings[found[i]->recording]->filename() +
                                  " covers its timecode, but the dates differ: the camera's clock says " +
                                  localDay(found[i]->clipDay) + " and the recorder's " +
                                  localDay(found[i]->recordingDay) +
                                  "; correct the date, or attach the recording by hand";
    }
    return notes;
}

std::optional<std::string> issueExplanation(const SyncGroup& group, const std::vector<WildTrack>& recordings,
                                            const std::map<Uuid, std::string>& otherDays) {
    if (isUnmatchedWithoutRecordings(group)) {
        if (const auto day = otherDays.find(group.id); day != otherDays.end())
            return "No audio match \u2014 " + day->second + ".";
        if (const auto note = rateMismatchNote(group.video, recordings)) return "No audio match \u2014 " + *note + ".";
    }
    switch (group.matchStatus.kind) {
        case MatchStatus::Case::ambiguous:
            return "Ambiguous \u2014 " + std::to_string(group.matchStatus.count) +
                   " audio files overlap this video's TC range. \u2192 Open the detail view and pick the correct "
                   "audio file.";
        case MatchStatus::Case::unmatched:
            return "No audio match \u2014 no TC overlap with available audio files. \u2192 Manually link an audio file "
                   "in the detail view, mark as MOS, or check that the recorder files are imported.";
        default: break;
    }
    const std::vector<std::string> off = recordingsOffThePicture(group);
    if (off.empty()) return std::nullopt;
    if (off.size() == group.audioMatches.size())
        return "No sound under the picture \u2014 " + off.front() +
               " \u2192 Move the recording under the picture in the detail view, or attach the right one.";
    // Another recording plays under the picture; this one would lie in the document beside it
    // as a clip that is never heard.
    return "Recording off the picture \u2014 " + off.front() +
           " \u2192 Move it under the picture in the detail view, or remove it from the clip's audio.";
}

ClipStanding clipStanding(const SyncGroup& group, const std::vector<WildTrack>& recordings,
                          const std::map<Uuid, std::string>& otherDays) {
    ClipStanding result;
    result.reason = issueExplanation(group, recordings, otherDays);
    result.label = group.matchStatus.label();
    switch (group.matchStatus.kind) {
        case MatchStatus::Case::ambiguous: result.standing = Standing::ambiguous; break;
        case MatchStatus::Case::unmatched: result.standing = Standing::unmatched; break;
        case MatchStatus::Case::mos: result.standing = Standing::mos; break;
        case MatchStatus::Case::splitRecording: result.standing = Standing::split; break;
        case MatchStatus::Case::matched:
        case MatchStatus::Case::manual: result.standing = Standing::placed; break;
    }
    // A placed clip is an issue exactly when it has an explanation: a recording off its picture.
    if (group.matchStatus.isOK() && result.reason) {
        result.standing = Standing::issue;
        result.label = "No Overlap";
    }
    return result;
}

namespace {

std::optional<int64_t> wholeNumber(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Rounded half away from zero, or none outside the range of whole frames.
std::optional<int64_t> roundedFrames(double value) {
    const double rounded = std::round(value);
    if (!std::isfinite(rounded) || std::fabs(rounded) > 9.0e15) return std::nullopt;
    return static_cast<int64_t>(rounded);
}

}  // namespace

std::optional<std::string> outTimecode(const std::optional<std::string>& start,
                                       std::optional<double> durationSeconds, std::optional<double> fps) {
    if (!start || !durationSeconds || !fps) return std::nullopt;
    std::vector<int64_t> fields;
    std::string_view rest = *start;
    while (!rest.empty()) {
        const auto cut = rest.find_first_of(":;");
        const std::string_view piece = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        if (piece.empty()) continue;
        const auto value = wholeNumber(piece);
        if (!value) return std::nullopt;
        fields.push_back(*value);
    }
    if (fields.size() != 4) return std::nullopt;
    const auto rate = roundedFrames(*fps);
    const auto durationFrames = roundedFrames(*durationSeconds * *fps);
    // No camera or recorder counts a million frames a second; a day of such frames would not fit.
    if (!rate || !durationFrames || *rate > 1'000'000) return std::nullopt;
    const int64_t wholeRate = std::max<int64_t>(*rate, 1);
    // The timecode clock wraps at 24 hours: a take rolling past midnight ends early next day.
    const int64_t day = 86400 * wholeRate;
    int64_t total = ((fields[0] * 60 + fields[1]) * 60 + fields[2]) * wholeRate + fields[3] + *durationFrames;
    total = (total % day + day) % day;
    const int64_t seconds = total / wholeRate;
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>((seconds / 60) % 60), static_cast<long long>(seconds % 60),
                  static_cast<long long>(total % wholeRate));
    return std::string(text);
}

std::optional<std::string> slipFramesString(double seconds, std::optional<double> fps) {
    const auto frames = roundedFrames(seconds * fps.value_or(24));
    if (!frames || *frames == 0) return std::nullopt;
    return (*frames > 0 ? "+" : "\u2212") + std::to_string(*frames > 0 ? *frames : -*frames);
}

std::string countedClips(int64_t count) { return std::to_string(count) + (count == 1 ? " clip" : " clips"); }

std::string clearLockitMessage(int64_t clipCount) {
    return "This removes the synced LockitNetwork metadata from " + countedClips(clipCount) +
           ". Sync, audio matches, and FCP clip names are unaffected.\n\nUse Cmd+Z to undo.";
}

std::string clearALEMessage(int64_t clipCount) {
    return "This removes the imported ALE/CSV metadata (Scene, Take, Tape, \u2026) from " + countedClips(clipCount) +
           ". Sync, audio matches, and FCP clip names are unaffected.\n\nUse Cmd+Z to undo.";
}

std::string smartAudioOverwriteMessage(int64_t clipCount) {
    return countedClips(clipCount) +
           " have channels you set by hand. Re-analysing can replace those with the algorithm's choice.";
}

int64_t manuallyRoutedClipCount(const std::vector<SyncGroup>& groups) {
    int64_t count = 0;
    for (const SyncGroup& group : groups)
        if (group.matchStatus.isOK() && group.hasManualTrackEdits()) ++count;
    return count;
}

std::string lockitSyncTooltip(bool isSignedIn, bool sessionHasLockitProject) {
    if (!isSignedIn) return "Sign in to LockitNetwork in Settings \u2192 Metadata first.";
    if (!sessionHasLockitProject)
        return "Assign a LockitNetwork project to this folder via the network icon in the Sessions sidebar.";
    return "Sync scene/take/slate from LockitNetwork into this session.";
}

}  // namespace korvel::MatchResults
