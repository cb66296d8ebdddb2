// The results list without a window: filter, shared-audio bundles, issue texts, the timecode
// cells, the toolbar's counted texts and run mode, and the preset chip.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/controllers/smart_audio_runs.h"
#include "core/platform/user_defaults.h"
#include "core/services/presets/preset_chip.h"
#include "core/utilities/match_results.h"

namespace korvel::testing {
namespace {

using MatchResults::FilterMode;
using MatchResults::SharedAudioBundle;

MediaAsset recording(const std::string& name) {
    return MediaAsset(Uuid::random(), "/shoot/sound day/" + name, AssetKind::audio);
}

SyncGroup camera(const std::string& name, const std::vector<MediaAsset>& recordings = {},
                 MatchStatus status = MatchStatus::matched()) {
    std::vector<AudioMatch> matches;
    for (const auto& audio : recordings) matches.emplace_back(Uuid::random(), audio, 0, 10);
    return SyncGroup(Uuid::random(), MediaAsset(Uuid::random(), "/shoot/camera/" + name, AssetKind::video),
                     std::move(matches), status);
}

std::vector<std::vector<std::size_t>> camsOf(const std::vector<SharedAudioBundle>& bundles) {
    std::vector<std::vector<std::size_t>> cams;
    for (const auto& bundle : bundles) cams.push_back(bundle.cams);
    return cams;
}

TEST(MatchResultsBundles, CamerasOfOneRecordingShareARowUntilExcludedFromMulticam) {
    const MediaAsset take = recording("T001.WAV");
    std::vector<SyncGroup> groups = {camera("A001.mov", {take}), camera("B001.mov", {take}),
                                     camera("C001.mov", {take, recording("T002.WAV")}),
                                     camera("A002.mov", {recording("T003.WAV")})};
    auto result = MatchResults::bundles(groups, FilterMode::all);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].id, "/shoot/sound day/T001.WAV");  // the path as it stands, not percent-encoded
    EXPECT_EQ(camsOf(result), (std::vector<std::vector<std::size_t>>{{0, 1, 2}, {3}}));

    // The excluded camera stands alone where it first occurs; the other two stay together.
    groups[1].isExcludedFromMulticamFlag = true;
    result = MatchResults::bundles(groups, FilterMode::all);
    EXPECT_EQ(camsOf(result), (std::vector<std::vector<std::size_t>>{{0, 2}, {1}, {3}}));
    EXPECT_EQ(result[1].id, "excluded:" + groups[1].id.toString());

    groups[0].isExcludedFromMulticamFlag = true;
    EXPECT_EQ(camsOf(MatchResults::bundles(groups, FilterMode::all)),
              (std::vector<std::vector<std::size_t>>{{0}, {1}, {2}, {3}}));
    // A flag that is set but false counts as not excluded.
    groups[0].isExcludedFromMulticamFlag = false;
    EXPECT_EQ(camsOf(MatchResults::bundles(groups, FilterMode::all)),
              (std::vector<std::vector<std::size_t>>{{0, 2}, {1}, {3}}));
}

TEST(MatchResultsBundles, MOSClipsNeverShareARowAndBundlesFollowTheFilter) {
    const MediaAsset shared = recording("T010.WAV");
    const std::vector<SyncGroup> groups = {
        camera("A.mov", {}, MatchStatus::mos()), camera("B.mov", {}, MatchStatus::mos()),
        camera("C.mov", {shared}, MatchStatus::ambiguous(2)), camera("D.mov", {shared}, MatchStatus::matched()),
        camera("E.mov", {shared}, MatchStatus::ambiguous(2)), camera("F.mov", {}, MatchStatus::unmatched())};
    const auto all = MatchResults::bundles(groups, FilterMode::all);
    EXPECT_EQ(camsOf(all), (std::vector<std::vector<std::size_t>>{{0}, {1}, {2, 3, 4}, {5}}));
    EXPECT_EQ(all[0].id, "mos:" + groups[0].id.toString());
    EXPECT_EQ(all[1].id, "mos:" + groups[1].id.toString());
    // With issues chosen only the ambiguous two share the recording; matched keeps D alone.
    EXPECT_EQ(camsOf(MatchResults::bundles(groups, FilterMode::issues)),
              (std::vector<std::vector<std::size_t>>{{2, 4}, {5}}));
    EXPECT_EQ(camsOf(MatchResults::bundles(groups, FilterMode::matched)),
              (std::vector<std::vector<std::size_t>>{{0}, {1}, {3}}));
}

// A plain quadratic reference: for every listed group in order, join the first bundle whose
// first member has the same key, else open one.
std::vector<std::vector<std::size_t>> referenceBundles(const std::vector<SyncGroup>& groups, FilterMode mode) {
    std::vector<std::vector<std::size_t>> out;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (!MatchResults::passesFilter(groups[i], mode)) continue;
        bool placed = false;
        for (auto& bundle : out) {
            const SyncGroup& first = groups[bundle.front()];
            const bool firstAlone = first.isExcludedFromMulticam() || first.audioMatches.empty();
            const bool meAlone = groups[i].isExcludedFromMulticam() || groups[i].audioMatches.empty();
            if (!firstAlone && !meAlone &&
                first.audioMatches.front().audio.url() == groups[i].audioMatches.front().audio.url()) {
                bundle.push_back(i);
                placed = true;
                break;
            }
        }
        if (!placed) out.push_back({i});
    }
    return out;
}

TEST(MatchResultsBundles, AgreeWithAPlainReferenceOnRandomSessions) {
    std::mt19937 random(2812);
    std::vector<MediaAsset> pool;
    for (int i = 0; i < 6; ++i) pool.push_back(recording("R" + std::to_string(i) + ".WAV"));
    const std::vector<MatchStatus> statuses = {MatchStatus::matched(), MatchStatus::splitRecording(2),
                                               MatchStatus::mos(), MatchStatus::manual(),
                                               MatchStatus::ambiguous(3), MatchStatus::unmatched()};
    for (int round = 0; round < 200; ++round) {
        std::vector<SyncGroup> groups;
        const int size = static_cast<int>(random() % 30);
        for (int i = 0; i < size; ++i) {
            std::vector<MediaAsset> recordings;
            for (unsigned n = random() % 3; n > 0; --n) recordings.push_back(pool[random() % pool.size()]);
            groups.push_back(camera("V" + std::to_string(i) + ".mov", recordings, statuses[random() % statuses.size()]));
            if (random() % 5 == 0) groups.back().isExcludedFromMulticamFlag = random() % 2 == 0;
        }
        std::size_t counted = 0;
        for (FilterMode mode : {FilterMode::all, FilterMode::matched, FilterMode::issues}) {
            const auto bundles = MatchResults::bundles(groups, mode);
            ASSERT_EQ(camsOf(bundles), referenceBundles(groups, mode));
            for (const auto& bundle : bundles)
                for (std::size_t cam : bundle.cams) EXPECT_EQ(MatchResults::bundleKey(groups[cam]), bundle.id);
            if (mode != FilterMode::all)
                for (const auto& bundle : bundles) counted += bundle.cams.size();
        }
        // Matched and issues cover every group exactly once, as the segment counts do.
        const auto counts = MatchResults::filterCounts(groups);
        EXPECT_EQ(counted, groups.size());
        EXPECT_EQ(counts.matched + counts.issues, counts.all);
    }
}

TEST(MatchResultsFilter, StatusesSortIntoMatchedOrIssuesWithTheirTexts) {
    struct Case {
        MatchStatus status;
        bool matched;
        const char* issue;
    };
    const Case cases[] = {
        {MatchStatus::matched(), true, nullptr},
        {MatchStatus::splitRecording(4), true, nullptr},
        {MatchStatus::mos(), true, nullptr},
        {MatchStatus::manual(), true, nullptr},
        {MatchStatus::ambiguous(3),
         false,
         "Ambiguous \u2014 3 audio files overlap this video's TC range. \u2192 Open the detail view and pick the "
         "correct audio file."},
        {MatchStatus::unmatched(),
         false,
         "No audio match \u2014 no TC overlap with available audio files. \u2192 Manually link an audio file in the "
         "detail view, mark as MOS, or check that the recorder files are imported."},
    };
    std::vector<SyncGroup> groups;
    for (const Case& c : cases) {
        const SyncGroup group = camera("X.mov", {}, c.status);
        groups.push_back(group);
        SCOPED_TRACE(c.status.label());
        EXPECT_EQ(MatchResults::passesFilter(group, FilterMode::matched), c.matched);
        EXPECT_EQ(MatchResults::passesFilter(group, FilterMode::issues), !c.matched);
        EXPECT_TRUE(MatchResults::passesFilter(group, FilterMode::all));
        EXPECT_EQ(MatchResults::issueExplanation(group), c.issue ? std::optional<std::string>(c.issue) : std::nullopt);
    }
    EXPECT_EQ(MatchResults::filterCounts(groups), (MatchResults::FilterCounts{6, 4, 2}));
    EXPECT_EQ(MatchResults::filterLabel(FilterMode::issues, 2), "Issues (2)");
    EXPECT_EQ(MatchResults::filterCounts({}), (MatchResults::FilterCounts{0, 0, 0}));
}

// A recording attached by hand that lies nowhere under the picture leaves the clip silent: it
// is an issue, and its cell says why. Overlapping by any amount, or a second part that does,
// gives it sound.
TEST(MatchResultsFilter, APlacedClipThatNoRecordingPlaysUnderIsAnIssue) {
    MediaAsset atmo = recording("ATMO_12.wav");
    atmo.durationSeconds = 5;
    SyncGroup clip = camera("A001C003_MOS.mov", {atmo}, MatchStatus::manual());
    clip.video.durationSeconds = 3;
    struct Case {
        double offset;
        bool silent;
    };
    for (const Case c : {Case{300, true}, Case{3, true}, Case{-5, true}, Case{2.9, false}, Case{-4.9, false}}) {
        SCOPED_TRACE(c.offset);
        clip.audioMatches.front().syncOffsetSeconds = c.offset;
        EXPECT_EQ(MatchResults::hasIssue(clip), c.silent);
        EXPECT_EQ(MatchResults::passesFilter(clip, FilterMode::issues), c.silent);
        EXPECT_EQ(MatchResults::passesFilter(clip, FilterMode::matched), !c.silent);
        EXPECT_EQ(MatchResults::filterCounts({clip}), (MatchResults::FilterCounts{1, c.silent ? 0u : 1u, c.silent ? 1u : 0u}));
        const auto issue = MatchResults::issueExplanation(clip);
        EXPECT_EQ(issue.has_value(), c.silent);
        if (issue) {
            EXPECT_NE(issue->find("\u201cATMO_12.wav\u201d does not overlap the clip"), std::string::npos) << *issue;
        }
    }
    clip.audioMatches.front().syncOffsetSeconds = 300;
    EXPECT_EQ(MatchResults::issueExplanation(clip),
              "No sound under the picture \u2014 \u201cATMO_12.wav\u201d does not overlap the clip: it starts 297.0 s "
              "after the clip ends. \u2192 Move the recording under the picture in the detail view, or attach the right one.");
    // A second recording that plays under the picture gives the clip its sound; the first still
    // lies nowhere under it, and the export still warns of it, so the clip is still an issue.
    MediaAsset part = recording("T01_2.wav");
    part.durationSeconds = 5;
    clip.audioMatches.emplace_back(Uuid::random(), part, -1, 3);
    EXPECT_FALSE(MatchResults::silentPlacement(clip));
    EXPECT_TRUE(MatchResults::hasIssue(clip));
    EXPECT_EQ(MatchResults::issueExplanation(clip),
              "Recording off the picture \u2014 \u201cATMO_12.wav\u201d does not overlap the clip: it starts 297.0 s "
              "after the clip ends. \u2192 Move it under the picture in the detail view, or remove it from the clip's "
              "audio.");
    // Brought under the picture, it is no issue.
    clip.audioMatches.front().syncOffsetSeconds = 0;
    EXPECT_FALSE(MatchResults::hasIssue(clip));
}

// The one standing every view states: its kind, its label and the Issues cell's text as its
// reason, set exactly for the clips the issue filter takes; a placed clip with a recording off
// the picture is an issue labelled as the export warns ("No overlap"), never "Manual".
TEST(MatchResultsStanding, EveryClipStandsAsItsIssueCellAndTheFilterTellIt) {
    using MatchResults::Standing;
    MediaAsset atmo = recording("ATMO_12.wav");
    atmo.durationSeconds = 5;
    SyncGroup off = camera("A001C003.mov", {atmo}, MatchStatus::manual());
    off.video.durationSeconds = 3;
    off.audioMatches.front().syncOffsetSeconds = 300;
    const SyncGroup unmatched = camera("D001C001.mov", {}, MatchStatus::unmatched());
    const std::map<Uuid, std::string> otherDays{{unmatched.id, "T01.wav covers its timecode, but the dates differ"}};
    struct Case {
        SyncGroup group;
        Standing standing;
        const char* label;
    };
    const std::vector<Case> cases{
        {camera("A.mov", {recording("a.wav")}), Standing::placed, "Matched"},
        {camera("B.mov", {recording("b.wav")}, MatchStatus::manual()), Standing::placed, "Manual"},
        {camera("C.mov", {recording("c1.wav"), recording("c2.wav")}, MatchStatus::splitRecording(2)), Standing::split,
         "Split Recording (2)"},
        {camera("D.mov", {}, MatchStatus::mos()), Standing::mos, "MOS (no audio)"},
        {camera("E.mov", {recording("e1.wav"), recording("e2.wav")}, MatchStatus::ambiguous(2)), Standing::ambiguous,
         "Ambiguous (2)"},
        {unmatched, Standing::unmatched, "No Match"},
        {off, Standing::issue, "No Overlap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto standing = MatchResults::clipStanding(c.group, {}, otherDays);
        EXPECT_EQ(standing.standing, c.standing);
        EXPECT_EQ(standing.label, c.label);
        EXPECT_EQ(standing.reason, MatchResults::issueExplanation(c.group, {}, otherDays));
        EXPECT_EQ(standing.reason.has_value(), MatchResults::hasIssue(c.group));
    }
    EXPECT_EQ(MatchResults::clipStanding(unmatched, {}, otherDays).reason,
              "No audio match \u2014 T01.wav covers its timecode, but the dates differ.");
}

TEST(MatchResultsCells, OutTimecodeAndSlip) {
    struct Out {
        std::optional<std::string> start;
        std::optional<double> duration;
        std::optional<double> fps;
        std::optional<std::string> expected;
    };
    const Out outs[] = {
        {"01:00:00:00", 10, 25, "01:00:10:00"},
        {"10:00:00;00", 60, 29.97, "10:00:59:28"},
        {"23:59:59:00", 2, 25, "00:00:01:00"},
        {"23:59:59:00", 1, 25, "00:00:00:00"},
        {"23:00:00:00", 7200.5, 24, "01:00:00:12"},
        {"01:00:00", 10, 25, std::nullopt},
        {"01:00:00:00", std::nullopt, 25, std::nullopt},
        {"01:00:00:00", 10, std::nullopt, std::nullopt},
        {std::nullopt, 10, 25, std::nullopt},
        {"01:00:00:05", 10, 0, "01:00:05:00"},
        {"01:xx:00:00", 10, 25, std::nullopt},
        {"::01:00:00:00", 0.5, 24, "01:00:00:12"},
        {"01:00:00:00", 1, 23.976, "01:00:01:00"},
        {"01:00:00:00", 10, std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const Out& c : outs) {
        SCOPED_TRACE(c.start.value_or("none"));
        EXPECT_EQ(MatchResults::outTimecode(c.start, c.duration, c.fps), c.expected);
    }
    struct Slip {
        double seconds;
        std::optional<double> fps;
        std::optional<std::string> expected;
    };
    const Slip slips[] = {{0.02, 25, "+1"},           {-0.02, 25, "\u22121"}, {0.019, 25, std::nullopt},
                          {0.5, std::nullopt, "+12"}, {0, 25, std::nullopt},  {-1.5, 24, "\u221236"}};
    for (const Slip& c : slips) EXPECT_EQ(MatchResults::slipFramesString(c.seconds, c.fps), c.expected) << c.seconds;
}

TEST(MatchResultsToolbar, ConfirmationsCountClipsInTheSingularAndPlural) {
    EXPECT_EQ(MatchResults::clearLockitMessage(1),
              "This removes the synced LockitNetwork metadata from 1 clip. Sync, audio matches, and FCP clip names "
              "are unaffected.\n\nUse Cmd+Z to undo.");
    EXPECT_EQ(MatchResults::clearALEMessage(2),
              "This removes the imported ALE/CSV metadata (Scene, Take, Tape, \u2026) from 2 clips. Sync, audio "
              "matches, and FCP clip names are unaffected.\n\nUse Cmd+Z to undo.");
    EXPECT_EQ(MatchResults::smartAudioOverwriteMessage(1),
              "1 clip have channels you set by hand. Re-analysing can replace those with the algorithm's choice.");
    EXPECT_EQ(MatchResults::countedClips(0), "0 clips");

    std::vector<SyncGroup> groups = {camera("A.mov", {}, MatchStatus::matched()),
                                     camera("B.mov", {}, MatchStatus::ambiguous(2)),
                                     camera("C.mov", {}, MatchStatus::mos()), camera("D.mov")};
    groups[0].tracksManuallyEdited = true;
    groups[1].tracksManuallyEdited = true;  // not placed: not asked about
    groups[2].tracksManuallyEdited = false;
    EXPECT_EQ(MatchResults::manuallyRoutedClipCount(groups), 1);

    EXPECT_EQ(MatchResults::lockitSyncTooltip(false, true), "Sign in to LockitNetwork in Settings \u2192 Metadata first.");
    EXPECT_EQ(MatchResults::lockitSyncTooltip(true, false),
              "Assign a LockitNetwork project to this folder via the network icon in the Sessions sidebar.");
    EXPECT_EQ(MatchResults::lockitSyncTooltip(true, true), "Sync scene/take/slate from LockitNetwork into this session.");
}

TEST(MatchResultsToolbar, SessionRunModeReadsTheSettingCapitalised) {
    const std::map<std::string, SmartAudioMode> cases = {
        {"", SmartAudioMode::standard},          {"standard", SmartAudioMode::standard},
        {"STANDARD", SmartAudioMode::standard},  {"cinematic", SmartAudioMode::cinematic},
        {"off", SmartAudioMode::off},            {"loud", SmartAudioMode::standard},
    };
    for (const auto& [stored, mode] : cases) {
        auto defaults = UserDefaults::inMemory("/nonexistent/defaults.json", nlohmann::json::object());
        if (!stored.empty()) defaults->set("smartAudioMode", stored);
        EXPECT_EQ(SmartAudioRuns::sessionRunMode(*defaults), mode) << stored;
    }
}

TEST(PresetChip, LabelsColoursAndHelpTextsOfEveryCase) {
    using Tone = PresetChip::Tone;
    const auto record = [](std::optional<std::string> preset, bool snapshot) {
        SessionFolderInfo info = SessionFolderInfo::named("Day 1");
        info.activePresetName = std::move(preset);
        if (snapshot) info.activeSettingsSnapshot = std::vector<uint8_t>{'{', '}'};
        return info;
    };
    const std::vector<std::string> names = {"Doc", "Feature"};
    struct Case {
        const char* what;
        PresetChip chip;
        std::string label;
        Tone tone;
        std::string tooltipStart;
        bool offersClear;
    };
    const Case cases[] = {
        {"no presets, no folder", PresetChip::make(std::nullopt, std::nullopt, {}, std::nullopt), "No Presets",
         Tone::noFolder, "Pick a Settings preset to apply it now.", false},
        {"presets, folder without record", PresetChip::make("Day 1", std::nullopt, names, std::nullopt), "No Preset",
         Tone::none, "No Settings chosen yet for project \u201CDay 1\u201D. Pick a preset", false},
        {"custom snapshot", PresetChip::make("Day 1", record(std::nullopt, true), names, std::nullopt), "Custom",
         Tone::active, "Project \u201CDay 1\u201D has its own Settings", false},
        {"named preset", PresetChip::make("Day 1", record("Doc", true), names, std::nullopt), "Doc", Tone::active,
         "Settings preset for project \u201CDay 1\u201D. Pick a different one", true},
        {"deleted preset", PresetChip::make("Day 1", record("Gone", false), names, std::nullopt),
         "Gone \u26A0\uFE0E", Tone::warning,
         "\u201CGone\u201D was deleted from Settings \u2192 Presets. Pick another preset for project \u201CDay 1\u201D.",
         true},
        {"deleted and no preset left", PresetChip::make("Day 1", record("Gone", false), {}, std::nullopt),
         "Gone \u26A0\uFE0E", Tone::warning, "\u201CGone\u201D was deleted", false},
        {"failed apply", PresetChip::make("Day 1", record("Doc", false), names, "The file is unreadable."), "Doc",
         Tone::warning, "Could not load preset: The file is unreadable.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.chip.label, c.label);
        EXPECT_EQ(c.chip.tone, c.tone);
        EXPECT_EQ(c.chip.tooltip.rfind(c.tooltipStart, 0), 0u) << c.chip.tooltip;
        EXPECT_EQ(c.chip.offersClear, c.offersClear);
    }
}

}  // namespace
}  // namespace korvel::testing
