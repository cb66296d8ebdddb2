#include "core/services/sync/sync_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "asset_builder.h"

namespace korvel {
namespace {

using testing::clip;
using testing::recording;

std::vector<std::string> clipNames(const std::vector<SyncGroup>& groups) {
    std::vector<std::string> names;
    for (const auto& group : groups) names.push_back(group.clipName);
    return names;
}

std::vector<std::string> matchedNames(const SyncGroup& group) {
    std::vector<std::string> names;
    for (const auto& match : group.audioMatches) names.push_back(match.audio.filename());
    return names;
}

SyncGroup matchOne(const MediaAsset& video, const std::vector<MediaAsset>& audios) {
    const auto groups = SyncEngine().match({video}, audios);
    EXPECT_EQ(groups.size(), 1u);
    return groups.front();
}

TEST(SyncEngineTest, SpanOfAnAsset) {
    struct Case {
        const char* name;
        MediaAsset asset;
        std::optional<double> fallbackRate;
        std::optional<SyncEngine::TCRange> expected;
    };
    const std::vector<Case> cases = {
        {"time reference at its sample rate",
         recording("a.wav").bext(96000 * 3600, 96000).duration(10),
         {},
         SyncEngine::TCRange{3600, 3610}},
        {"time reference without a sample rate: 48 kHz",
         recording("a.wav").bext(48000 * 10, std::nullopt).duration(2),
         {},
         SyncEngine::TCRange{10, 12}},
        {"time reference 0: the timecode text",
         recording("a.wav").bext(0).timecode("00:00:01:12").duration(1),
         {},
         SyncEngine::TCRange{1.5, 2.5}},
        {"sample rate 0: no span", recording("a.wav").bext(100, 0.0).duration(1), {}, std::nullopt},
        {"no duration", recording("a.wav").timecode("01:00:00:00"), {}, std::nullopt},
        {"zero duration", recording("a.wav").timecode("01:00:00:00").duration(0), {}, std::nullopt},
        {"no start at all", recording("a.wav").duration(5), {}, std::nullopt},
        {"unreadable text starts at 0",
         clip("c.mov").timecode("garbage").duration(5),
         {},
         SyncEngine::TCRange{0, 5}},
        {"given rate wins", clip("c.mov").timecode("00:00:01:12").rates(48, 50).duration(1), 25.0,
         SyncEngine::TCRange{1.48, 2.48}},
        {"project rate before file rate",
         clip("c.mov").timecode("00:00:01:12").rates(48, 25).duration(1),
         {},
         SyncEngine::TCRange{1.25, 2.25}},
        {"file rate",
         clip("c.mov").timecode("00:00:01:12").rates(std::nullopt, 25).duration(1),
         {},
         SyncEngine::TCRange{1.48, 2.48}},
        {"rate the recording's timecode was read at",
         [] {
             MediaAsset asset = recording("ltc.wav").duration(1);
             asset.startTimecode = StartTimecode{"00:00:01:12", TimecodeRate::fps25};
             return asset;
         }(),
         {},
         SyncEngine::TCRange{1.48, 2.48}},
        {"timecode track rate before the metadata rate",
         [] {
             MediaAsset asset = clip("c.mov").rates(24, 24).duration(1);
             asset.startTimecode = StartTimecode{"00:00:01:00", TimecodeRate::fps23_976};
             return asset;
         }(),
         {},
         SyncEngine::TCRange{1.001, 2.001}},
        {"offspeed clip runs its real time",
         clip("c.mov").timecode("01:00:00:00").rates(24, 24, 120).duration(50),
         {},
         SyncEngine::TCRange{3600, 3610}},
        {"24.9 over 24 is not offspeed",
         clip("c.mov").timecode("01:00:00:00").rates(24, 24, 24.9).duration(50),
         {},
         SyncEngine::TCRange{3600, 3650}},
        {"recordings are never corrected",
         recording("a.wav").timecode("01:00:00:00").rates(24, 24, 120).duration(50),
         {},
         SyncEngine::TCRange{3600, 3650}},
    };
    for (const auto& c : cases) {
        const auto range = SyncEngine::tcRange(c.asset, c.fallbackRate);
        ASSERT_EQ(range.has_value(), c.expected.has_value()) << c.name;
        if (!range) continue;
        EXPECT_NEAR(range->startSeconds, c.expected->startSeconds, 1e-9) << c.name;
        EXPECT_NEAR(range->endSeconds, c.expected->endSeconds, 1e-9) << c.name;
    }
}

TEST(SyncEngineTest, SpansThatOnlyTouchDoNotOverlap) {
    EXPECT_EQ(SyncEngine::overlapDuration({0, 10}, {10, 20}), std::nullopt);
    EXPECT_EQ(SyncEngine::overlapDuration({0, 10}, {5, 20}), 5.0);
    EXPECT_EQ(SyncEngine::overlapDuration({5, 6}, {0, 20}), 1.0);
    EXPECT_TRUE(
        matchOne(clip("A.mov").span(0, 10), {recording("r.wav").span(-5, 5)}).audioMatches.empty());
}

TEST(SyncEngineTest, StatusesLabelsAndOffsets) {
    struct Case {
        const char* name;
        MediaAsset video;
        std::vector<MediaAsset> audios;
        std::string label;
        std::vector<std::string> ranked;
    };
    const auto video = clip("A001.mov").span(0, 100);
    const std::vector<Case> cases = {
        {"no recording", video, {}, "No Match", {}},
        {"MOS name without recording",
         clip("A001_MOS_C002.MOV").span(0, 10),
         {},
         "MOS (no audio)",
         {}},
        {"MOS name with dashes", clip("a001-mos.mov").span(0, 10), {}, "MOS (no audio)", {}},
        {"MOS name with blanks", clip("A001 MOS.mov").span(0, 10), {}, "MOS (no audio)", {}},
        {"MOSAIC is no MOS token", clip("A001_MOSAIC.mov").span(0, 10), {}, "No Match", {}},
        {"A001MOS is no MOS token", clip("A001MOS.mov").span(0, 10), {}, "No Match", {}},
        {"MOS name without a span",
         clip("A001_MOS.mov").timecode("01:00:00:00"),
         {},
         "No Match",
         {}},
        {"MOS name with a match",
         clip("A001_MOS.mov").span(0, 10),
         {recording("r.wav").span(0, 10)},
         "Matched",
         {"r.wav"}},
        {"one recording", video, {recording("r.wav").span(10, 30)}, "Matched", {"r.wav"}},
        {"equal overlaps keep input order",
         video,
         {recording("r1.wav").span(-10, 200), recording("r2.wav").span(-20, 300)},
         "Matched",
         {"r1.wav", "r2.wav"}},
        {"60 s and 40 s",
         video,
         {recording("short.wav").span(0, 40), recording("long.wav").span(30, 60)},
         "Matched",
         {"long.wav", "short.wav"}},
        {"60 s and 20 s",
         video,
         {recording("short.wav").span(80, 40), recording("long.wav").span(0, 60)},
         "Ambiguous (2)",
         {"long.wav", "short.wav"}},
        // The weak-match rule is "less than half": exactly half is not weak.
        {"60 s and exactly 30 s",
         video,
         {recording("short.wav").span(70, 30), recording("long.wav").span(0, 60)},
         "Matched",
         {"long.wav", "short.wav"}},
        {"60 s and 29.5 s",
         video,
         {recording("short.wav").span(70.5, 30), recording("long.wav").span(0, 60)},
         "Ambiguous (2)",
         {"long.wav", "short.wav"}},
        {"room tone is never matched",
         video,
         {recording("ROOM_TONE_01.wav").span(0, 50),
          recording("x.wav").wildTrack("true").span(0, 50), recording("take.wav").span(0, 50)},
         "Matched",
         {"take.wav"}},
    };
    for (const auto& c : cases) {
        const auto group = matchOne(c.video, c.audios);
        EXPECT_EQ(group.matchStatus.label(), c.label) << c.name;
        EXPECT_EQ(matchedNames(group), c.ranked) << c.name;
        EXPECT_EQ(group.clipName, c.video.filename()) << c.name;
        EXPECT_EQ(group.syncMethod, SyncMethod::timecode) << c.name;
    }
}

TEST(SyncEngineTest, OffsetIsRecordingStartMinusClipStart) {
    const auto group =
        matchOne(clip("A.mov").timecode("01:00:10:00").duration(60),
                 {recording("early.wav").span(0, 30), recording("late.wav").span(40, 100)});
    ASSERT_EQ(group.audioMatches.size(), 2u);
    EXPECT_EQ(group.audioMatches[0].audio.filename(), "late.wav");
    EXPECT_DOUBLE_EQ(group.audioMatches[0].syncOffsetSeconds, 30.0);
    EXPECT_DOUBLE_EQ(group.audioMatches[0].overlapDurationSeconds, 30.0);
    EXPECT_DOUBLE_EQ(group.audioMatches[1].syncOffsetSeconds, -10.0);
    EXPECT_DOUBLE_EQ(group.audioMatches[1].overlapDurationSeconds, 20.0);
    EXPECT_EQ(group.primaryAudio()->filename(), "late.wav");
}

TEST(SyncEngineTest, SplitRecordingChain) {
    struct Case {
        const char* name;
        std::vector<MediaAsset> audios;
        std::string label;
    };
    // The clip runs 0–100 s; the first fragment 0–50 s.
    const std::vector<Case> cases = {
        {"gap of 0.3 s",
         {recording("a.wav").span(0, 50).originator("Recorder A").tape("T1"),
          recording("b.wav").span(50.3, 60).originator("Recorder A").tape("T1")},
         "Split Recording (2)"},
        {"overlap of 0.4 s",
         {recording("a.wav").span(0, 50), recording("b.wav").span(49.6, 60)},
         "Split Recording (2)"},
        {"three fragments, listed out of order",
         {recording("c.wav").span(80, 30), recording("a.wav").span(0, 40),
          recording("b.wav").span(40.2, 39.9)},
         "Split Recording (3)"},
        {"gap of 0.6 s, weak second",
         {recording("a.wav").span(0, 80), recording("b.wav").span(80.6, 30)},
         "Ambiguous (2)"},
        {"gap of 0.6 s, strong second",
         {recording("a.wav").span(0, 50), recording("b.wav").span(50.6, 60)},
         "Matched"},
        {"originators equal ignoring case and blanks",
         {recording("a.wav").span(0, 50).originator("Recorder A"),
          recording("b.wav").span(50, 60).originator(" recorder a\n")},
         "Split Recording (2)"},
        {"different originators",
         {recording("a.wav").span(0, 80).originator("Recorder A"),
          recording("b.wav").span(80, 30).originator("Recorder B")},
         "Ambiguous (2)"},
        {"different tapes",
         {recording("a.wav").span(0, 80).tape("T1"), recording("b.wav").span(80, 30).tape("T2")},
         "Ambiguous (2)"},
        {"a blank originator does not decide",
         {recording("a.wav").span(0, 80).originator("  "),
          recording("b.wav").span(80, 30).originator("Recorder B")},
         "Split Recording (2)"},
        // A recorder that rolls the next take at once: the take number and the file set tell
        // the next take from the same one continued in a new file.
        {"the next take rolled at once",
         {recording("a.wav").span(0, 50).take("1"), recording("b.wav").span(50, 60).take("2")},
         "Matched"},
        {"the next file set rolled at once",
         {recording("a.wav").span(0, 50).fileSet("F1"), recording("b.wav").span(50, 60).fileSet("F2")},
         "Matched"},
        {"one take continued in a new file set",
         {recording("a.wav").span(0, 50).take("3").fileSet("F1"),
          recording("b.wav").span(50, 60).take(" 3").fileSet("F2")},
         "Split Recording (2)"},
        {"one file set",
         {recording("a.wav").span(0, 50).fileSet("F1"), recording("b.wav").span(50, 60).fileSet("F1")},
         "Split Recording (2)"},
        {"the later part overlapping the clip most",
         {recording("b.wav").span(30, 90), recording("a.wav").span(0, 30)},
         "Split Recording (2)"},
        // A recorder that writes one mono file per track splits every track at once: each part
        // is files side by side.
        {"mono files per track split in two",
         {recording("a.wav").span(0, 50), recording("a_2.wav").span(0, 50),
          recording("a_3.wav").span(0, 50), recording("b.wav").span(50, 60),
          recording("b_2.wav").span(50, 60), recording("b_3.wav").span(50, 60)},
         "Split Recording (6)"},
        {"mono files split, little of the second part under the clip",
         {recording("b.wav").span(95, 60).take("4"), recording("a.wav").span(0, 95).take("4"),
          recording("b_2.wav").span(95, 60).take("4"), recording("a_2.wav").span(0, 95).take("4")},
         "Split Recording (4)"},
        {"mono files split into three parts",
         {recording("a.wav").span(0, 30), recording("a_2.wav").span(0, 30),
          recording("b.wav").span(30.2, 30), recording("b_2.wav").span(30.2, 30),
          recording("c.wav").span(60, 50), recording("c_2.wav").span(60, 50)},
         "Split Recording (6)"},
        {"mono files of one take, not split",
         {recording("a.wav").span(0, 100), recording("a_2.wav").span(0, 100),
          recording("a_3.wav").span(0, 100)},
         "Matched"},
        {"a file of the first part that stops early",
         {recording("a.wav").span(0, 50), recording("a_2.wav").span(0, 30),
          recording("b.wav").span(50, 10), recording("b_2.wav").span(50, 10)},
         "Ambiguous (4)"},
        {"two recorders side by side",
         {recording("a.wav").span(0, 50).originator("Recorder A"),
          recording("a_2.wav").span(0, 50).originator("Recorder B"),
          recording("b.wav").span(50, 10).originator("Recorder A")},
         "Ambiguous (3)"},
        {"the next take's mono files rolled at once",
         {recording("a.wav").span(0, 50).take("1"), recording("a_2.wav").span(0, 50).take("1"),
          recording("b.wav").span(50, 60).take("2"), recording("b_2.wav").span(50, 60).take("2")},
         "Matched"},
    };
    for (const auto& c : cases) {
        const auto group = matchOne(clip("A.mov").span(0, 100), c.audios);
        EXPECT_EQ(group.matchStatus.label(), c.label) << c.name;
        EXPECT_EQ(group.matchStatus.isSplitRecording(), c.label.starts_with("Split")) << c.name;
        if (!group.matchStatus.isSplitRecording()) continue;
        // The take from its first part on, whichever part overlaps the clip most.
        std::vector<std::string> parts;
        for (const AudioMatch& match : group.audioMatches) parts.push_back(match.audio.filename());
        EXPECT_TRUE(std::is_sorted(parts.begin(), parts.end())) << c.name;
        EXPECT_EQ(group.primaryAudio()->filename(), "a.wav") << c.name;
    }
}

// Spans that cross 24:00 continue past it; a clip in the early hours meets them one timecode
// day later, and a clip that crosses midnight meets the early hours' recordings.
TEST(SyncEngineTest, TakesAcrossMidnight) {
    struct Case {
        const char* name;
        MediaAsset video;
        std::vector<MediaAsset> audios;
        std::string label;
        double offset;
        double overlap;
    };
    const auto ntsc = [](MediaAsset asset, const char* text) {
        asset.startTimecode = StartTimecode{text, TimecodeRate::fps29_97};
        return asset;
    };
    const std::vector<Case> cases = {
        {"recording runs past midnight",
         clip("A.mov").timecode("00:00:05:00").duration(10),
         {recording("take.wav").timecode("23:59:50:00").duration(30)},
         "Matched",
         -15,
         10},
        {"clip runs past midnight",
         clip("B.mov").timecode("23:59:55:00").duration(20),
         {recording("take.wav").timecode("00:00:05:00").duration(60)},
         "Matched",
         10,
         10},
        // A 29.97 non-drop day lasts 86,486.4 real seconds.
        {"29.97 non-drop",
         ntsc(clip("C.mov").duration(10), "00:00:05:00"),
         {ntsc(recording("take.wav").duration(30), "23:59:50:00")},
         "Matched",
         -15.015,
         10},
        {"take split at midnight",
         clip("D.mov").timecode("23:59:40:00").duration(40),
         {recording("a.wav").timecode("23:59:30:00").duration(30),
          recording("b.wav").timecode("00:00:00:00").duration(30)},
         "Split Recording (2)",
         -10,
         20},
        {"recording of the day before",
         clip("F_230405.mov").timecode("00:00:05:00").duration(10),
         {recording("take_230404.wav").timecode("23:59:50:00").duration(30)},
         "Matched",
         -15,
         10},
        // The end and the start of one day are no night.
        {"recording of the same day",
         clip("G_230404.mov").timecode("00:00:05:00").duration(10),
         {recording("take_230404.wav").timecode("23:59:50:00").duration(30)},
         "No Match",
         0,
         0},
        {"clip crossing into the recording's day",
         clip("H_230404.mov").timecode("23:59:55:00").duration(20),
         {recording("take_230405.wav").timecode("00:00:05:00").duration(60)},
         "Matched",
         10,
         10},
        {"clip crossing midnight, recording of its own day's morning",
         clip("I_230404.mov").timecode("23:59:55:00").duration(20),
         {recording("take_230404.wav").timecode("00:00:05:00").duration(60)},
         "No Match",
         0,
         0},
        {"an hour apart is no match",
         clip("E.mov").timecode("01:00:05:00").duration(10),
         {recording("take.wav").timecode("23:59:50:00").duration(30)},
         "No Match",
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto group = matchOne(c.video, c.audios);
        EXPECT_EQ(group.matchStatus.label(), c.label);
        if (group.audioMatches.empty()) continue;
        EXPECT_NEAR(group.audioMatches[0].syncOffsetSeconds, c.offset, 1e-6);
        EXPECT_NEAR(group.audioMatches[0].overlapDurationSeconds, c.overlap, 1e-6);
    }
}

// A label is read with the numbering it was written in: drop-frame at 30 and 60 included.
TEST(SyncEngineTest, DropFrameLabelsAtThirtyAndSixtyReadAsDropFrame) {
    struct Case {
        StartTimecode label;
        double seconds;
    };
    const Case cases[] = {
        {StartTimecode{"01:00:00;00", TimecodeRate::fps30DF}, 3596.4},
        {StartTimecode{"01:00:00;00", TimecodeRate::fps60DF}, 3596.4},
        {StartTimecode{"01:00:00:00", TimecodeRate::fps30}, 3600},
        {StartTimecode{"01:00:00;00", TimecodeRate::fps29_97DF}, 3600 - 3.6 * 1.001 + 3.6},
        // A label without a rate is read at the asset's rate, numbering as written.
        {StartTimecode{"01:00:00;00"}, 3596.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.text);
        MediaAsset asset = clip("A.mov").rates(30).duration(1);
        asset.startTimecode = c.label;
        const auto range = SyncEngine::tcRange(asset);
        ASSERT_TRUE(range);
        EXPECT_NEAR(range->startSeconds, c.seconds, 1e-9);
    }
}

TEST(SyncEngineTest, SplitTestReadsTimecodeTextAtTheSharedRate) {
    // a.wav is placed by its time reference and names 25 fps; b.wav has only timecode text,
    // which reads 0.49 s after a.wav's end at 25 fps but 0.51 s at 24 fps.
    const auto first = recording("a.wav").span(0, 9.99);
    const auto second = recording("b.wav").timecode("01:00:10:12").duration(10);
    auto withRate = first.build();
    withRate.projectFrameRate = 25;
    EXPECT_EQ(matchOne(clip("A.mov").span(0, 30), {withRate, second}).matchStatus.label(),
              "Split Recording (2)");
    EXPECT_EQ(matchOne(clip("A.mov").span(0, 30), {first, second}).matchStatus.label(), "Matched");
}

TEST(SyncEngineTest, OffspeedClipIsSyncedByClap) {
    const auto group =
        matchOne(clip("HS.mov").timecode("01:00:00:00").rates(24, 120, 120).duration(50),
                 {recording("r.wav").span(5, 100)});
    EXPECT_EQ(group.syncMethod, SyncMethod::clap);
    ASSERT_EQ(group.audioMatches.size(), 1u);
    EXPECT_DOUBLE_EQ(group.audioMatches[0].overlapDurationSeconds, 5.0);  // 10 s of real time
    // A clip without a span stays timecode-synced and unmatched.
    const auto noSpan = matchOne(clip("HS2.mov").rates(24, 120, 120).duration(50), {});
    EXPECT_EQ(noSpan.syncMethod, SyncMethod::timecode);
    EXPECT_EQ(noSpan.matchStatus.label(), "No Match");
}

TEST(SyncEngineTest, OneGroupPerClipSortedByFileName) {
    const std::vector<MediaAsset> videos = {
        clip("Clip10.mov").span(0, 10),    clip("clip2.mov").span(0, 10),
        clip("B.mov").span(0, 10),         clip("Clip2.mov").span(0, 10),
        clip("B.mov").timecode("garbage"), clip("A_MOS.mov").span(0, 10)};
    const auto groups = SyncEngine().match(videos, {});
    EXPECT_EQ(clipNames(groups),
              (std::vector<std::string>{"A_MOS.mov", "B.mov", "B.mov", "clip2.mov", "Clip2.mov",
                                        "Clip10.mov"}));
    // Equal names keep input order.
    EXPECT_EQ(groups[1].video.id(), videos[2].id());
    EXPECT_EQ(groups[2].video.id(), videos[4].id());
    EXPECT_EQ(groups[0].matchStatus.label(), "MOS (no audio)");
    // Every call makes new identifiers.
    EXPECT_NE(SyncEngine().match(videos, {})[0].id, groups[0].id);
}

// Shoot days follow the local calendar; the daylight-saving cases need a zone that has them.
class ShootDayWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        if (zone) savedZone_ = zone;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    void TearDown() override {
        if (savedZone_) {
            setenv("TZ", savedZone_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    std::optional<std::string> savedZone_;
};

TEST_F(ShootDayWindowTest, RecordingsOfNeighbouringDaysAndUndatedOnesAreCandidates) {
    const std::vector<MediaAsset> audios = {
        recording("R_230405.wav").span(0, 50), recording("R_230402.wav").span(0, 50),
        recording("undated.wav").span(0, 50), recording("R_230404.wav").span(0, 50),
        recording("R_230403.wav").span(0, 50)};
    // Dated candidates in input order, then the undated ones.
    EXPECT_EQ(
        matchedNames(matchOne(clip("A_230403.mov").span(0, 50), audios)),
        (std::vector<std::string>{"R_230402.wav", "R_230404.wav", "R_230403.wav", "undated.wav"}));
    // A clip without a shoot day meets every recording, in input order.
    EXPECT_EQ(matchedNames(matchOne(clip("A.mov").span(0, 50), audios)),
              (std::vector<std::string>{"R_230405.wav", "R_230402.wav", "undated.wav",
                                        "R_230404.wav", "R_230403.wav"}));
}

TEST_F(ShootDayWindowTest, DaylightSavingDaysOf23And25Hours) {
    struct Case {
        const char* clipName;
        const char* recordingName;
        bool candidate;
    };
    const std::vector<Case> cases = {
        {"A_231030.mov", "R_231029.wav", false},  // day starts 25 hours apart
        {"A_231029.mov", "R_231030.wav", false},
        {"A_231029.mov", "R_231028.wav", true},  // 24 hours
        {"A_230327.mov", "R_230326.wav", true},  // 23 hours
        {"A_230325.mov", "R_230326.wav", true},
    };
    for (const auto& c : cases) {
        const auto group =
            matchOne(clip(c.clipName).span(0, 10), {recording(c.recordingName).span(0, 10)});
        EXPECT_EQ(!group.audioMatches.empty(), c.candidate)
            << c.clipName << " / " << c.recordingName;
    }
}

}  // namespace
}  // namespace korvel
