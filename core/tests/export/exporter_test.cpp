#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <regex>
#include <set>

#include "core/platform/user_defaults.h"
#include "core/services/export/fcpxml_exporter.h"
#include "dtd_validation.h"
#include "export_fixtures.h"
#include "support/document_tree.h"
#include "support/scoped_temp_folder.h"
#include "zephrane/xml/xml_node.h"

namespace korvel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using zephrane::XMLNodePtr;

using korvel::testing::attr;
using korvel::testing::children;
using korvel::testing::descendants;

class ExporterTest : public ::testing::Test {
  protected:
    ExportResult run(const std::vector<SyncGroup>& groups, const std::vector<WildTrack>& wild = {}) {
        ExportResult result = FCPXMLExporter::exportDocument(groups, wild, settings, store);
        const std::string violations = korvel::testing::dtdViolations(result.fcpxmlString);
        EXPECT_EQ(violations, "") << result.fcpxmlString;
        root = zephrane::parseXMLDocument(result.fcpxmlString)->rootElement();
        return result;
    }
    XMLNodePtr firstEvent() const { return children(children(root, "library")[0], "event")[0]; }

    korvel::testing::ScopedTempFolder folder;
    UserDefaults store{folder / "defaults.json"};
    ExportSettings settings = [] {
        ExportSettings s;
        s.eventName = "Day 1";
        s.frameRate = 24;
        s.projectFrameRate = 24;
        s.subroleMap = {{1, "Mix"}, {2, "Boom"}, {3, "Lav 1"}, {4, "Lav 2"}};
        s.generateRawMediaEvent = false;
        return s;
    }();
    XMLNodePtr root;
};

SyncGroup fourChannelGroup(const std::string& video, const std::string& scene, const std::string& take) {
    SyncGroup group = exportGroup(video, scene, take, "T" + take + ".WAV");
    group.audioMatches[0].audio.channelCount = 4;
    return group;
}

TEST_F(ExporterTest, NothingToExport) {
    SyncGroup excluded = exportGroup("A001C001.mov", "1", "1");
    excluded.isExcludedFromExport = true;
    try {
        FCPXMLExporter::exportDocument({excluded}, {WildTrack(excluded.audioMatches[0].audio)},
                                       settings, store);
        FAIL() << "expected an error";
    } catch (const ExportError& error) {
        EXPECT_STREQ(error.what(), "No sync groups to export: A001C001.mov (excluded from export)");
    }
}

TEST_F(ExporterTest, SynchronizedClipResourcesRolesAndLanes) {
    SyncGroup group = fourChannelGroup("A001C003.mov", "12", "3");
    group.audioMatches.emplace_back(Uuid::random(), group.audioMatches[0].audio, 0, 5);
    group.audioMatches[1] = AudioMatch(Uuid::random(),
                                       MediaAsset(Uuid::random(), "/sound/T3_2.WAV", AssetKind::audio),
                                       0, 5);
    group.audioMatches[1].audio.channelCount = 2;
    const ExportResult result = run({group});
    EXPECT_EQ(result.syncClipCount, 1);

    const auto resources = children(root, "resources")[0]->childElements();
    std::vector<std::string> ids;
    for (const auto& r : resources) ids.push_back(attr(r, "id"));
    EXPECT_THAT(ids, ElementsAre("r1", "r2", "r4", "r3", "r5", "r6"));
    EXPECT_EQ(attr(resources[1], "name"), "FFVideoFormatRateUndefined");
    EXPECT_EQ(attr(resources[3], "name"), "a001c003");

    const auto syncClip = children(firstEvent(), "sync-clip")[0];
    EXPECT_EQ(attr(syncClip, "name"), "12-3");
    const auto roles = descendants(syncClip, "audio-role-source");
    std::vector<std::string> roleNames;
    for (const auto& r : roles) roleNames.push_back(attr(r, "role"));
    // The second recording's channels take roles of their own.
    EXPECT_THAT(roleNames, ElementsAre("dialogue.Mix", "dialogue.Boom", "dialogue.Lav 1",
                                       "dialogue.Lav 2", "dialogue.Mix (2)", "dialogue.Boom (2)"));
    std::vector<std::string> lanes;
    for (const auto& audio : descendants(syncClip, "audio")) lanes.push_back(attr(audio, "lane"));
    EXPECT_THAT(lanes, ElementsAre("<none>", "-1", "-2", "-3", "-4", "-5"));
    const auto keywords = descendants(syncClip, "keyword");
    ASSERT_FALSE(keywords.empty());
    EXPECT_EQ(attr(keywords[0], "value"), "Synced");
}

// A recorder track that carries timecode is no dialogue: it gets a role of its own and is not
// heard, whatever the analysis picked, unless the user chose it. Two ways to know it: the
// recorder named it, or the recording's start was read from linear timecode on it.
TEST_F(ExporterTest, ATimecodeTrackIsExportedSilentUnderARoleOfItsOwn) {
    SyncGroup named = fourChannelGroup("A001C003.mov", "12", "3");
    named.audioMatches[0].audio.ixmlData->tracks = {{1, "Boom"}, {2, "Lav"}, {3, "SMPTE LTC"}, {4, "Mix"}};
    SyncGroup decoded = exportGroup("A001C004.mov", "12", "4", "T4.WAV");
    MediaAsset& sound = decoded.audioMatches[0].audio;
    sound.channelCount = 3;
    sound.bextTimeReference = 0;
    sound.startTimecode = StartTimecode("09:59:59:00", TimecodeRate::fps24, 35999.0);
    settings.ltcChannel = 2;
    SmartAudioResult analysis;
    analysis.bestTrackIndex = 3;  // the analysis took the loud buzz: every other track is heard
    settings.smartAudioResults[named.id] = analysis;
    SyncGroup chosen = decoded;
    chosen.id = Uuid::random();
    chosen.video = MediaAsset(Uuid::random(), "/camera/A001C005.mov", AssetKind::video);
    chosen.video.frameRate = 24;
    chosen.video.durationSeconds = 10;
    chosen.video.startTimecode = StartTimecode("10:00:00:00");
    chosen.manualActiveTracks = {1, 2};
    run({named, decoded, chosen});

    const auto clips = children(firstEvent(), "sync-clip");
    ASSERT_EQ(clips.size(), 3u);
    const auto sources = [&](size_t clip) {
        std::vector<std::string> out;
        for (const auto& r : descendants(clips[clip], "audio-role-source"))
            out.push_back(attr(r, "role") + " " + attr(r, "active"));
        return out;
    };
    EXPECT_THAT(sources(0), ElementsAre("dialogue.Boom <none>", "dialogue.Lav <none>",
                                        "timecode.SMPTE LTC 0", "dialogue.Mix <none>"));
    EXPECT_THAT(sources(1), ElementsAre("dialogue.Mix <none>", "timecode.LTC 0", "dialogue.Lav 1 <none>"));
    EXPECT_THAT(sources(2), ElementsAre("dialogue.Mix <none>", "timecode.LTC <none>", "dialogue.Lav 1 0"));
    // The channel's audio element carries the same role, so the timeline shows it under it.
    std::vector<std::string> roles;
    for (const auto& audio : descendants(clips[1], "audio")) roles.push_back(attr(audio, "role"));
    EXPECT_THAT(roles, ElementsAre("dialogue.Mix", "timecode.LTC", "dialogue.Lav 1"));

    // A recording with a time reference was not read from its LTC channel: that channel's
    // number alone does not make it a timecode track.
    sound.bextTimeReference = 48000ull * 36000;
    EXPECT_EQ(FCPXMLExporter::audioRoleName(2, sound, settings), "dialogue.Boom");
}

// A card copied twice brings each recording twice: the copy is laid under the clip but not
// heard. A second recorder rolling at the same sample is no copy, nor is a file of the same
// name that starts elsewhere.
TEST_F(ExporterTest, ARecordingCopiedTwiceIsHeardOnce) {
    SyncGroup group = exportGroup("A001C001.mov", "1", "1", "T1.WAV");
    group.audioMatches[0].audio.bextTimeReference = 48000ull * 35999;
    const MediaAsset first = group.audioMatches[0].audio;
    const auto another = [&](const std::string& path, uint64_t reference) {
        MediaAsset audio(Uuid::random(), path, AssetKind::audio);
        audio.sampleRate = first.sampleRate;
        audio.channelCount = first.channelCount;
        audio.durationSeconds = first.durationSeconds;
        audio.bextTimeReference = reference;
        group.audioMatches.emplace_back(Uuid::random(), audio, -1.0, 10.0);
    };
    another("/backup/T1.WAV", 48000ull * 35999);
    another("/recorder2/T1_B.WAV", 48000ull * 35999);
    another("/elsewhere/T1.WAV", 48000ull * 35999 + 1);
    group.matchStatus = MatchStatus::matched();
    run({group});
    std::vector<std::string> active;
    for (const auto& r : descendants(firstEvent(), "audio-role-source")) active.push_back(attr(r, "active"));
    EXPECT_THAT(active, ElementsAre("<none>", "<none>", "0", "0", "<none>", "<none>", "<none>", "<none>"));
}

TEST_F(ExporterTest, OffsetsMoveEveryRecordingOfAGroup) {
    SyncGroup group = exportGroup("A001C003.mov", "12", "3", "T1.WAV");
    group.audioMatches.emplace_back(Uuid::random(),
                                    MediaAsset(Uuid::random(), "/sound/T1_2.WAV", AssetKind::audio),
                                    0, 5);
    group.audioMatches[0].audio.startTimecode = StartTimecode("10:00:00:00");
    group.audioMatches[1].audio.startTimecode = StartTimecode("10:00:10:00");
    group.audioMatches[0].audio.channelCount = 1;
    group.audioMatches[1].audio.channelCount = 1;
    group.manualAudioOffsetSeconds = 0.5;
    run({group});
    const auto videoClip = descendants(firstEvent(), "asset-clip")[0];
    const auto anchored = videoClip->childElements();
    // The wrapper clip of the first recording and the second recording both moved by 12 frames.
    EXPECT_EQ(attr(descendants(videoClip, "clip")[0], "offset"), "72001/2s");
    const auto second = children(videoClip, "audio");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(attr(second[0], "offset"), "72021/2s");
}

TEST_F(ExporterTest, MulticamOfTwoCamerasAndClipNames) {
    settings.generateMulticam = true;
    SyncGroup a = fourChannelGroup("A001C003.mov", "12", "3");
    SyncGroup b = fourChannelGroup("B001C003.mov", "12", "3");
    b.video.startTimecode = StartTimecode("10:00:02:00");
    const ExportResult result = run({a, b});
    EXPECT_EQ(result.syncClipCount, 2);
    EXPECT_EQ(result.multicamCount, 1);
    const auto clips = children(firstEvent(), "sync-clip");
    EXPECT_EQ(attr(clips[0], "name"), "12-3 Cam A");
    EXPECT_EQ(attr(clips[1], "name"), "12-3 Cam B");
    const auto mcClip = children(firstEvent(), "mc-clip")[0];
    EXPECT_EQ(attr(mcClip, "name"), "12-3 Cam A + 12-3 Cam B");
    const auto angles = descendants(root, "mc-angle");
    ASSERT_EQ(angles.size(), 2u);
    EXPECT_EQ(attr(angles[0], "angleID"), "angle_cam_a");
    EXPECT_EQ(attr(angles[1], "angleID"), "angle_cam_b");
    // The angle's copy moved; the event's clip did not.
    EXPECT_EQ(attr(clips[1], "offset"), "36002s");
    EXPECT_EQ(attr(children(angles[1], "sync-clip")[0], "offset"), "2s");
}

TEST_F(ExporterTest, CamerasWithOneLetterGetAnglesOfTheirOwn) {
    settings.generateMulticam = true;
    const ExportResult result =
        run({fourChannelGroup("A001C003.mov", "12", "3"), fourChannelGroup("A002C003.mov", "12", "3")});
    EXPECT_EQ(result.multicamCount, 1);
    const auto angles = descendants(root, "mc-angle");
    ASSERT_EQ(angles.size(), 2u);
    EXPECT_NE(attr(angles[0], "angleID"), attr(angles[1], "angleID"));
}

// A recording attached by hand that lies nowhere under its clip still exports, and the export
// says so rather than writing a silent clip without a word; one that overlaps by a frame does not.
TEST_F(ExporterTest, ARecordingThatDoesNotOverlapItsClipIsNamedInTheWarnings) {
    SyncGroup late = exportGroup("A001C020.mov", std::nullopt, std::nullopt, "LATE.WAV");
    late.video.durationSeconds = 3;
    late.audioMatches.front().syncOffsetSeconds = 300;
    late.audioMatches.front().overlapDurationSeconds = 0;
    late.matchStatus = MatchStatus::manual();
    SyncGroup early = exportGroup("A001C021.mov", std::nullopt, std::nullopt, "EARLY.WAV");
    early.audioMatches.front().syncOffsetSeconds = -20;  // 12 s long: ends 8 s before the clip
    SyncGroup touching = exportGroup("A001C022.mov", std::nullopt, std::nullopt, "EDGE.WAV");
    touching.audioMatches.front().syncOffsetSeconds = -11.95;
    SyncGroup nudged = exportGroup("A001C023.mov", std::nullopt, std::nullopt, "NUDGED.WAV");
    nudged.audioMatches.front().syncOffsetSeconds = 11;
    nudged.manualAudioOffsetSeconds = -2;  // the manual offset brings it back under the clip
    ExportResult result = run({late, early, touching, nudged});
    EXPECT_THAT(result.warnings,
                ElementsAre("No overlap: A001C020.mov \u2014 \u201cLATE.WAV\u201d does not overlap the clip: it "
                            "starts 297.0 s after the clip ends.",
                            "No overlap: A001C021.mov \u2014 \u201cEARLY.WAV\u201d does not overlap the clip: it "
                            "ends 8.0 s before the clip starts."));
    EXPECT_EQ(result.syncClipCount, 4);
}

// A camera at 23.976 against sound stamped 24 meets no recording: the same timecode text is
// another moment on each clock. The warning names the recording that carries the clip's
// timecode and the two rates; a recording at the camera's rate that lies elsewhere is no cause.
TEST_F(ExporterTest, AClipMissedForATimecodeRateMismatchSaysSo) {
    SyncGroup alone = exportGroup("B001C001.mov");
    alone.video.frameRate = 24000.0 / 1001;
    alone.video.startTimecode = StartTimecode("11:00:00:00", TimecodeRate::fps23_976);
    alone.video.durationSeconds = 5;
    alone.matchStatus = MatchStatus::unmatched();
    SyncGroup matched = exportGroup("A001C001.mov", "1", "1");
    const auto recording = [](const std::string& name, const char* start, TimecodeRate rate) {
        MediaAsset audio(Uuid::random(), "/sound/" + name, AssetKind::audio);
        audio.sampleRate = 48000;
        audio.channelCount = 2;
        audio.durationSeconds = 10;
        audio.startTimecode = StartTimecode(start, rate);
        audio.bextTimeReference =
            static_cast<uint64_t>(Timecode::read(start, rate)->realTimeSeconds() * 48000);
        return WildTrack(audio);
    };
    const std::vector<WildTrack> wild = {
        recording("ELSEWHERE.WAV", "14:00:00:00", TimecodeRate::fps23_976),
        recording("T02.WAV", "10:59:58:00", TimecodeRate::fps24)};
    const ExportResult result = run({alone, matched}, wild);
    EXPECT_THAT(result.warnings,
                ElementsAre("Skipped (not matched): B001C001.mov \u2014 no recording matched: no "
                            "recording's timecode overlaps it; T02.WAV carries its timecode, but "
                            "counted at 24 fps against the camera's 23.976 fps: set both to one "
                            "rate, or attach the recording by hand"));
    EXPECT_THAT(run({alone, matched}, {wild[0]}).warnings[0], ::testing::EndsWith("overlaps it"));
}

TEST_F(ExporterTest, MOSWarningsAndSkippedGroups) {
    SyncGroup mos = exportGroup("A001C010.mov");
    SyncGroup ambiguous = exportGroup("A001C011.mov", "4", "1");
    ambiguous.matchStatus = MatchStatus::ambiguous(2);
    SyncGroup fast = exportGroup("A001C012.mov", "4", "2");
    fast.video.projectFrameRate = 25;
    settings.projectFrameRate = 23.976;
    ExportResult result = run({mos, ambiguous, fast});
    EXPECT_THAT(result.warnings,
                ElementsAre("Skipped (not matched): A001C011.mov \u2014 several recordings "
                            "overlap it and none was chosen",
                            "Project rate mismatch: A001C012.mov is 25 fps, project is 23.976 fps"));
    EXPECT_EQ(result.syncClipCount, 2);  // the MOS wrapper counts
    const auto mosKeyword = descendants(children(firstEvent(), "sync-clip")[0], "keyword")[0];
    EXPECT_EQ(attr(mosKeyword, "value"), "MOS");

    settings.wrapMOSInSyncClip = false;
    result = run({mos});
    EXPECT_THAT(result.warnings, ElementsAre("MOS (no audio): A001C010.mov"));
}

TEST_F(ExporterTest, OffspeedClipIsRetimedWithoutSound) {
    SyncGroup group = exportGroup("A001C020.mov", "5", "1");
    group.video.sensorFrameRate = 120;
    group.video.projectFrameRate = 24;
    group.video.frameRate = 120;
    group.video.durationSeconds = 10;
    run({group});
    const auto clip = children(firstEvent(), "sync-clip")[0];
    EXPECT_EQ(attr(clip, "name"), "5-1 120fps");
    const auto points = descendants(clip, "timept");
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(attr(points[1], "time"), "50s");
    EXPECT_EQ(attr(points[1], "value"), "10s");
    EXPECT_TRUE(descendants(clip, "sync-source").empty());
    std::vector<std::string> words;
    for (const auto& k : descendants(clip, "keyword")) words.push_back(attr(k, "value"));
    EXPECT_THAT(words, ElementsAre("Synced", "Offspeed", "Offspeed 120fps", "Slow Motion"));
}

TEST_F(ExporterTest, SceneEventsInNaturalOrder) {
    settings.splitEventsByScene = true;
    settings.eventNamePattern = "{scene}";
    run({exportGroup("A001C001.mov", "10", "1"), exportGroup("A001C002.mov", "2", "1"),
         exportGroup("A001C003.mov", "9", "1"), exportGroup("A001C004.mov")});
    std::vector<std::string> names;
    for (const auto& event : children(children(root, "library")[0], "event"))
        names.push_back(attr(event, "name"));
    EXPECT_THAT(names, ElementsAre("2", "9", "10", "Day 1"));
}

TEST_F(ExporterTest, RawMediaEventListsEveryFileOnce) {
    settings.generateRawMediaEvent = true;
    SyncGroup a = exportGroup("A001C001.mov", "1", "1");
    SyncGroup b = exportGroup("B001C001.mov", "1", "1");
    b.audioMatches = a.audioMatches;
    SyncGroup excluded = exportGroup("C001C001.mov");
    excluded.isExcludedFromExport = true;
    WildTrack wild(MediaAsset(Uuid::random(), "/sound/WILD.WAV", AssetKind::audio));
    // A camera file of which the scan read nothing (zero bytes, or cut before anything) holds
    // no media: it is not listed with a made-up length.
    SyncGroup unreadable(Uuid::random(), MediaAsset(Uuid::random(), "/camera/EMPTY.mov", AssetKind::video),
                         {}, MatchStatus::unmatched());
    run({a, b, excluded, unreadable}, {wild});
    const auto events = children(children(root, "library")[0], "event");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(attr(events[1], "name"), "Source Media");
    std::vector<std::string> names;
    for (const auto& clip : children(events[1], "asset-clip")) names.push_back(attr(clip, "name"));
    EXPECT_THAT(names, ElementsAre("A001C001.mov", "B001C001.mov", "C001C001.mov", "T001.WAV",
                                   "WILD.WAV"));
    // The unapproved wild track is not in the main event.
    EXPECT_TRUE(children(events[0], "asset-clip").empty());
}

// A recording and its clips last the whole frames its file holds, or, for a file shorter than
// one frame, the file itself to the sample: an editor never reaches past the last sample, and
// no clip lasts nothing.
TEST_F(ExporterTest, NoRecordingOrClipOfItReachesPastItsLastSample) {
    settings.generateRawMediaEvent = true;
    SyncGroup group = exportGroup("A001C001.mov", "1", "1");
    group.audioMatches[0].audio.durationSeconds = 480491 / 48000.0;  // 240.2 frames at 24
    MediaAsset blip(Uuid::random(), "/sound/BLIP.WAV", AssetKind::audio);
    blip.sampleRate = 48000;
    blip.channelCount = 1;
    blip.durationSeconds = 0.01;  // a quarter of a frame
    WildTrack wild(blip);
    wild.isApproved = true;
    run({group}, {wild});

    const std::map<std::string, mpq_class> held = {{"T001.WAV", mpq_class(480491, 48000)},
                                                   {"BLIP.WAV", mpq_class(1, 100)}};
    const std::map<std::string, mpq_class> declared = {{"T001.WAV", mpq_class(10)},  // 240 frames
                                                       {"BLIP.WAV", mpq_class(1, 100)}};
    const auto time = [](const XMLNodePtr& element, const std::string& name) {
        const std::string text = attr(element, name);
        return text == "<none>" ? mpq_class(0) : zephrane::Time::decode(text).value();
    };
    std::map<std::string, std::pair<mpq_class, mpq_class>> recordings;  // id: first, last
    for (const auto& asset : descendants(root, "asset")) {
        const std::string src = attr(descendants(asset, "media-rep")[0], "src");
        const std::string file = src.substr(src.rfind('/') + 1);
        if (!held.contains(file)) continue;
        EXPECT_EQ(time(asset, "duration"), declared.at(file)) << file;
        EXPECT_LE(declared.at(file), held.at(file)) << file;
        recordings[attr(asset, "id")] = {time(asset, "start"), time(asset, "start") + held.at(file)};
    }
    ASSERT_GE(recordings.size(), 2u);
    std::vector<std::string> lengths;
    for (const std::string name : {"asset-clip", "audio"}) {
        for (const auto& element : descendants(root, name)) {
            const auto found = recordings.find(attr(element, "ref"));
            if (found == recordings.end()) continue;
            const auto& [first, last] = found->second;
            const mpq_class start = time(element, "start"), duration = time(element, "duration");
            EXPECT_GT(duration, 0) << attr(element, "ref");
            EXPECT_LE(first, start);
            EXPECT_LE(start + duration, last) << attr(element, "ref");
            lengths.push_back(attr(element, "duration"));
        }
    }
    // The wild track's clip and its source-media clip; the recording's two channels under the
    // picture and its source-media clip.
    EXPECT_THAT(lengths, ::testing::UnorderedElementsAre("1/100s", "1/100s", "10s", "10s", "10s"));
}

TEST_F(ExporterTest, VolumeKeyframesLiveInTheVolumeAmount) {
    settings.experimentalVolumeKeyframes = true;
    SyncGroup group = exportGroup("A001C001.mov", "1", "1");
    SmartAudioResult analysis;
    analysis.blocks = {BlockDecision{}, BlockDecision{}};
    analysis.blocks[0].startSeconds = 0;
    analysis.blocks[0].endSeconds = 4;
    analysis.blocks[0].activeTrack = 1;
    analysis.blocks[0].gainMultiplier = 1.0;
    analysis.blocks[1].startSeconds = 4;
    analysis.blocks[1].endSeconds = 8;
    analysis.blocks[1].activeTrack = 2;
    analysis.blocks[1].gainMultiplier = 0.8;
    settings.smartAudioResults[group.id] = analysis;
    run({group});
    const auto volumes = descendants(firstEvent(), "adjust-volume");
    ASSERT_EQ(volumes.size(), 2u);
    const auto frames = descendants(volumes[0], "keyframe");
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(attr(children(volumes[0], "param")[0], "name"), "amount");
    EXPECT_EQ(attr(frames[0], "value"), "0.00dB");
    EXPECT_EQ(attr(frames[2], "value"), "-96.00dB");

    const auto track2 = FCPXMLExporter::keyframesFromBlocks(analysis.blocks, 2, 0.25);
    ASSERT_EQ(track2.size(), 4u);
    EXPECT_DOUBLE_EQ(track2[1].time, 3.875);
    EXPECT_DOUBLE_EQ(track2[2].value, 0.8);
    EXPECT_EQ(track2[2].interp, "easeIn");
}

TEST(ExportKeyframesTest, LegacySegments) {
    const std::vector<WindowedBestSegment> segments{{0, 3, 1}, {3, 6, 2}};
    const auto track1 = FCPXMLExporter::keyframesFromLegacySegments(segments, 1, 0.1);
    ASSERT_EQ(track1.size(), 4u);
    EXPECT_DOUBLE_EQ(track1[1].time, 0.05);
    EXPECT_DOUBLE_EQ(track1[3].time, 3.05);
    EXPECT_DOUBLE_EQ(track1[3].value, 0);
    const auto never = FCPXMLExporter::keyframesFromLegacySegments(segments, 3, 0.1);
    EXPECT_EQ(never, (std::vector<VolumeKeyframe>{{0, 0, "linear"}}));
}

TEST(ExportMulticamTest, ClustersByOverlapAndDay) {
    const auto clip = [](const std::string& name, const std::string& tc, double duration) {
        SyncGroup group = exportGroup(name);
        group.video.startTimecode = StartTimecode(tc);
        group.video.durationSeconds = duration;
        return group;
    };
    SyncGroup a = clip("A001C001.mov", "10:00:00:00", 10);
    SyncGroup b = clip("B001C001.mov", "10:00:09:23", 10);
    SyncGroup c = clip("C001C001.mov", "10:00:19:00", 10);
    SyncGroup touching = clip("D001C001.mov", "10:00:10:00", 5);
    const auto clusters = FCPXMLExporter::findMulticamGroups({a, b, c, touching});
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_THAT(clusters[0], ElementsAre(a.id, b.id));

    EXPECT_EQ(FCPXMLExporter::resolveMulticamCodec(MulticamCodec::auto_, {}), "Apple ProRes 422 LT");
    a.video.videoCodecFourCC = "apcs";
    b.video.videoCodecFourCC = "apch";
    EXPECT_EQ(FCPXMLExporter::resolveMulticamCodec(MulticamCodec::auto_, {a.video, b.video}),
              "Apple ProRes 422 HQ");
    c.video.videoCodecFourCC = "hvc1";
    EXPECT_EQ(FCPXMLExporter::resolveMulticamCodec(MulticamCodec::auto_, {c.video}), "H.264");
    EXPECT_EQ(FCPXMLExporter::deriveCameraName(exportGroup("0001.mov").video, 1), "Cam B");
}

// The clusters of a plain pairwise comparison: each clip not yet in a cluster gathers the later
// clips that overlap it (strictly) on its day, or on a day unknown on either side, or across
// midnight: the clip that rolled after it a day (86,400 s at 24 fps) later, on the next day or
// on a day unknown on either side.
std::vector<std::vector<Uuid>> plainClusters(
    const std::vector<SyncGroup>& groups,
    const std::vector<std::optional<std::pair<double, double>>>& spans,
    const std::vector<int>& days) {
    const auto overlap = [&](size_t a, double shiftA, size_t b, double shiftB) {
        return std::max(spans[a]->first + shiftA, spans[b]->first + shiftB) <
               std::min(spans[a]->second + shiftA, spans[b]->second + shiftB);
    };
    const auto nextDay = [&](size_t before, size_t after) {
        return !days[before] || !days[after] || days[after] == days[before] + 1;
    };
    std::set<Uuid> used;
    std::vector<std::vector<Uuid>> clusters;
    for (size_t a = 0; a < groups.size(); ++a) {
        if (used.count(groups[a].id) || !spans[a]) continue;
        std::vector<Uuid> cluster{groups[a].id};
        for (size_t b = a + 1; b < groups.size(); ++b) {
            if (used.count(groups[b].id) || !spans[b]) continue;
            const bool sameDay = !days[a] || !days[b] || days[a] == days[b];
            if ((sameDay && overlap(a, 0, b, 0)) || (nextDay(a, b) && overlap(a, 0, b, 86400)) ||
                (nextDay(b, a) && overlap(a, 86400, b, 0)))
                cluster.push_back(groups[b].id);
        }
        if (cluster.size() < 2) continue;
        used.insert(cluster.begin(), cluster.end());
        clusters.push_back(cluster);
    }
    return clusters;
}

// Random shooting days (two days and files without one, clips touching end to start, clips
// without a length or left out of multicam, an occasional hour-long roll and, in some rounds,
// one of endless length; in others the clips roll around midnight) cluster as the plain
// comparison does.
TEST(ExportMulticamTest, ClustersAsAPlainComparisonOnRandomDays) {
    std::mt19937 random(14);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<SyncGroup> groups;
        std::vector<std::optional<std::pair<double, double>>> spans;
        std::vector<int> days;
        const int count = 20 + static_cast<int>(random() % 150);
        const int earliest = round % 3 == 1 ? 86400 - 600 : 36000;
        for (int i = 0; i < count; ++i) {
            const int day = static_cast<int>(random() % 3);  // 0: none in the name
            const std::string name = std::string(1, static_cast<char>('A' + random() % 4)) +
                                     (day ? "_24031" + std::to_string(4 + day) + "_" : "") + "C" +
                                     std::to_string(i) + ".mov";
            SyncGroup group = exportGroup(name);
            const int start = (earliest + static_cast<int>(random() % 1200)) % 86400;
            char timecode[16];
            std::snprintf(timecode, sizeof timecode, "%02d:%02d:%02d:00", start / 3600,
                          start / 60 % 60, start % 60);
            group.video.startTimecode = StartTimecode(timecode);
            double length = 0.5 * static_cast<double>(random() % 120);  // 0: no length
            if (random() % 40 == 0) length = 3600;
            if (round % 5 == 4 && i == count / 2) length = std::numeric_limits<double>::infinity();
            group.video.durationSeconds = length;
            if (random() % 15 == 0) group.isExcludedFromMulticamFlag = true;
            const bool counts = length > 0 && !group.isExcludedFromMulticam();
            spans.push_back(counts ? std::optional(std::pair(double(start), start + length))
                                   : std::nullopt);
            days.push_back(day);
            groups.push_back(group);
        }
        EXPECT_EQ(FCPXMLExporter::findMulticamGroups(groups), plainClusters(groups, spans, days));
    }
}

}  // namespace
}  // namespace korvel
