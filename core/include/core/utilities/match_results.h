#pragma once
// The results list of a session without its window: the three-way filter, the shared-audio
// bundles that gather the cameras of one recording, the issue texts, the timecode cells and the
// counted texts of the toolbar's confirmations. The desktop table draws what these return.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/sync_group.h"
#include "core/models/wild_track.h"

namespace korvel::MatchResults {

enum class FilterMode { all, matched, issues };

// The recordings of a clip that lie nowhere under its picture, each as its no-overlap text, in
// the order of the clip's matches. The export warns "No overlap" for each of them; the issue
// count, the issue cell and the status symbol take the clip as an issue for any of them.
std::vector<std::string> recordingsOffThePicture(const SyncGroup& group);
// Why a placed clip plays without sound: none of its recordings lies anywhere under its picture
// (the first recording's no-overlap text); none while one does, or for a clip without recordings.
std::optional<std::string> silentPlacement(const SyncGroup& group);
// Ambiguous and unmatched clips, and clips with a recording that lies nowhere under the picture
// (the ones the export warns about with "No overlap").
bool hasIssue(const SyncGroup& group);
// `issues` takes the clips with an issue, `matched` every other one (matched, split recording,
// MOS and manual with sound under the picture), so the two always cover every group exactly once.
bool passesFilter(const SyncGroup& group, FilterMode mode);

// The counts the filter segments show: always those of the whole session.
struct FilterCounts {
    std::size_t all = 0;
    std::size_t matched = 0;
    std::size_t issues = 0;
    friend bool operator==(const FilterCounts&, const FilterCounts&) = default;
};
FilterCounts filterCounts(const std::vector<SyncGroup>& groups);

// The segment label: "All (12)", "Matched (9)", "Issues (3)".
std::string filterLabel(FilterMode mode, std::size_t count);

// The cameras of the filtered list that play against one recording. `cams` are positions in
// the group list the bundles were made from (never empty), in list order; a list of ten
// thousand groups is bundled without copying a group.
struct SharedAudioBundle {
    std::string id;
    std::vector<std::size_t> cams;
    friend bool operator==(const SharedAudioBundle&, const SharedAudioBundle&) = default;
};

// "excluded:<ID>" for a group out of multicam, "mos:<ID>" for one without a recording, else the
// path of its primary recording; only groups with equal keys share a bundle.
std::string bundleKey(const SyncGroup& group);

// One pass over the groups that pass the filter: bundles in the order their keys first occur.
std::vector<SharedAudioBundle> bundles(const std::vector<SyncGroup>& groups, FilterMode mode);

// Why no recording met a clip that a recording meets by its timecode text alone: the recorder
// counted its timecode at another rate than the camera (a camera at 23.976 against sound stamped
// 24), so the same text stands for other moments on the two clocks. Names the first such
// recording of `recordings`; none when there is none.
std::optional<std::string> rateMismatchNote(const MediaAsset& video, const std::vector<WildTrack>& recordings);

// Why no recording met a clip whose timecode lies inside one: the day window left the recording
// out, the camera's clock date and the recorder's being days apart. Built once over a session's
// clips and recordings (those its clips play against and those no clip took): for each unmatched
// clip without recordings that one covers, by the clip's group identifier, the reason, for
// example "240315_T01_12A-1.wav covers its timecode, but the dates differ: the camera's clock
// says 2024-03-01 and the recorder's 2024-03-15; correct the date, or attach the recording by
// hand". The export, the command line's scan and the issue cell say it alike.
std::map<Uuid, std::string> otherDayNotes(const std::vector<SyncGroup>& groups, const std::vector<WildTrack>& wildTracks);

// The warning an ambiguous or unmatched group shows, and the reason a placed one plays without
// sound or has a recording nowhere under its picture; none for every other group. Exactly the
// groups the `issues` filter takes have one. An unmatched clip that one of `recordings` (those no
// clip took) misses only for counting its timecode at another rate says so, as the export does;
// one that `otherDays` (otherDayNotes) names says that its date is not the recorder's.
std::optional<std::string> issueExplanation(const SyncGroup& group, const std::vector<WildTrack>& recordings = {},
                                            const std::map<Uuid, std::string>& otherDays = {});

// How a clip stands, as every view states it: the results' status cell, the navigator's dot,
// the clip page's header and the issue count all read this one judgement. `issue` marks a placed
// clip with a recording nowhere under its picture (the export's "No overlap"), which stands with
// the ambiguous clips among the warnings.
enum class Standing { placed, split, issue, ambiguous, unmatched, mos };
struct ClipStanding {
    Standing standing = Standing::placed;
    std::string label;                  // "Matched", "Manual", "No Overlap", "No Match", ...
    std::optional<std::string> reason;  // issueExplanation: set exactly for the issues
};
ClipStanding clipStanding(const SyncGroup& group, const std::vector<WildTrack>& recordings = {},
                          const std::map<Uuid, std::string>& otherDays = {});

// The out point under a start timecode: the start ("HH:MM:SS:FF", ";" read as ":") plus the
// duration at `fps`, counted in whole frames of the rounded rate, on the 24-hour clock. None when
// a value is missing or the start is not four whole numbers.
std::optional<std::string> outTimecode(const std::optional<std::string>& start,
                                       std::optional<double> durationSeconds,
                                       std::optional<double> fps);

// The manual slip in frames at `fps` (24 when unknown): "+3", "−2" (U+2212); none for zero.
std::optional<std::string> slipFramesString(double seconds, std::optional<double> fps);

// "1 clip", "2 clips".
std::string countedClips(int64_t count);

// The texts of the toolbar's confirmations, counting their clips.
std::string clearLockitMessage(int64_t clipCount);
std::string clearALEMessage(int64_t clipCount);
std::string smartAudioOverwriteMessage(int64_t clipCount);

// Placed groups (matched, split, MOS, manual) whose channels were chosen by hand: the clips a
// whole-session Smart Audio run would ask about.
int64_t manuallyRoutedClipCount(const std::vector<SyncGroup>& groups);

// The help text of the Lockit Network sync command.
std::string lockitSyncTooltip(bool isSignedIn, bool sessionHasLockitProject);

}  // namespace korvel::MatchResults
