// Where the export puts a camera clip and its sound, and what it says about the clips it cannot
// place: left-out clips named with their reason, the camera's own drop-frame numbering, the
// trim modes on the real overlap of picture and sound, the native-rate clip inside its asset,
// keyframes on every recording of a take and enhancement amounts on the editor's 0–100 scale,
// sound and picture on either side of midnight, the parts of a split recording joined to the
// sample, and one role per channel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/platform/user_defaults.h"
#include "core/services/export/fcpxml_exporter.h"
#include "core/services/sync/sync_engine.h"
#include "dtd_validation.h"
#include "export_fixtures.h"
#include "support/document_tree.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

using korvel::testing::attr;
using korvel::testing::children;
using korvel::testing::descendants;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using zephrane::Time;
using zephrane::XMLNodePtr;

class PlacementTest : public ::testing::Test {
  protected:
    ExportResult run(const std::vector<SyncGroup>& groups) {
        ExportResult result = FCPXMLExporter::exportDocument(groups, {}, settings, store);
        EXPECT_EQ(korvel::testing::dtdViolations(result.fcpxmlString), "") << result.fcpxmlString;
        root = zephrane::parseXMLDocument(result.fcpxmlString)->rootElement();
        return result;
    }
    std::vector<XMLNodePtr> events() const {
        return children(children(root, "library")[0], "event");
    }
    XMLNodePtr asset(const std::string& id) const {
        for (const XMLNodePtr& a : descendants(children(root, "resources")[0], "asset"))
            if (attr(a, "id") == id) return a;
        return nullptr;
    }
    static Time timeOf(const XMLNodePtr& element, const std::string& name) {
        return Time::decode(attr(element, name));
    }

    korvel::testing::ScopedTempFolder folder;
    UserDefaults store{folder / "defaults.json"};
    ExportSettings settings = [] {
        ExportSettings s;
        s.eventName = "Day 1";
        s.frameRate = 25;
        s.projectFrameRate = 25;
        s.generateRawMediaEvent = true;
        return s;
    }();
    XMLNodePtr root;
};

TEST_F(PlacementTest, ACameraClipWithoutARecordingIsNamedWithItsReasonAndListedAsSourceMedia) {
    SyncGroup matched = exportGroup("A001C001.mov", "1", "1");
    SyncGroup lonely = exportGroup("A001C002.mov");
    lonely.matchStatus = MatchStatus::unmatched();
    SyncGroup untimed = exportGroup("A001C003.mov");
    untimed.matchStatus = MatchStatus::unmatched();
    untimed.video.startTimecode.reset();

    const ExportResult result = run({matched, lonely, untimed});
    EXPECT_THAT(result.warnings,
                ElementsAre("Skipped (not matched): A001C002.mov \u2014 no recording matched: no "
                            "recording's timecode overlaps it",
                            "Skipped (not matched): A001C003.mov \u2014 no recording matched: it "
                            "has no start timecode"));
    EXPECT_EQ(result.syncClipCount, 1);
    ASSERT_EQ(events().size(), 2u);
    EXPECT_EQ(children(events()[0], "sync-clip").size(), 1u);
    std::vector<std::string> sourceMedia;
    for (const XMLNodePtr& clip : children(events()[1], "asset-clip"))
        sourceMedia.push_back(attr(clip, "name"));
    EXPECT_THAT(sourceMedia,
                ElementsAre("A001C001.mov", "A001C002.mov", "A001C003.mov", "T001.WAV"));

    // Nothing left to place: the error says which clips and why.
    try {
        FCPXMLExporter::exportDocument({lonely, untimed}, {}, settings, store);
        FAIL() << "expected an error";
    } catch (const ExportError& error) {
        EXPECT_EQ(error.code(), ExportError::Code::noGroups);
        EXPECT_STREQ(error.what(),
                     "No sync groups to export: A001C002.mov (no recording matched: no recording's "
                     "timecode overlaps it); A001C003.mov (no recording matched: it has no start "
                     "timecode)");
    }
}

// Every element that carries a timecode format counts as the camera (and its recorder) does,
// at both rates that can drop frames; rates that cannot stay NDF whatever the label says.
TEST_F(PlacementTest, TheCamerasOwnNumberingOnEveryElement) {
    struct Case {
        double fps;
        TimecodeRate rate;
        const char* label;
        const char* expected;
    };
    const Case cases[] = {
        {29.97, TimecodeRate::fps29_97, "10:00:00:00", "NDF"},
        {29.97, TimecodeRate::fps29_97DF, "10:00:00;00", "DF"},
        {59.94, TimecodeRate::fps59_94, "10:00:00:00", "NDF"},
        {59.94, TimecodeRate::fps59_94DF, "10:00:00;00", "DF"},
        {25, TimecodeRate::fps25, "10:00:00:00", "NDF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fps) + " " + c.expected);
        settings.frameRate = settings.projectFrameRate = c.fps;
        SyncGroup synced = exportGroup("A001C001.mov", "1", "1");
        synced.video.frameRate = c.fps;
        synced.video.startTimecode = StartTimecode(c.label, c.rate);
        synced.audioMatches[0].audio.startTimecode = StartTimecode(c.label, c.rate);
        SyncGroup mos = exportGroup("A001C002.mov");
        mos.video.frameRate = c.fps;
        mos.video.startTimecode = StartTimecode(c.label, c.rate);
        run({synced, mos});
        std::vector<XMLNodePtr> flagged;
        for (const std::string name : {"sync-clip", "asset-clip", "clip"})
            for (const XMLNodePtr& element : descendants(children(root, "library")[0], name))
                if (attr(element, "tcFormat") != "<none>") flagged.push_back(element);
        // Two synchronized clips with their pictures, the recording's clip and two raw clips.
        ASSERT_EQ(flagged.size(), 7u);
        for (const XMLNodePtr& element : flagged)
            EXPECT_EQ(attr(element, "tcFormat"), c.expected) << element->name().value_or("");
    }
    // A label without its rate: a ";" before the frames counts in drop-frame.
    settings.frameRate = settings.projectFrameRate = 29.97;
    SyncGroup labelled = exportGroup("A001C001.mov", "1", "1");
    labelled.video.frameRate = 29.97;
    labelled.video.startTimecode = StartTimecode("10:00:00;00");
    run({labelled});
    EXPECT_EQ(attr(descendants(root, "sync-clip")[0], "tcFormat"), "DF");
}

// Picture from 10:00:00:00 for 5 s at 25 fps; sound from 10 ms after 10:00:01:12 for 6 s, so
// it starts inside the picture and ends 2.51 s after it.
TEST_F(PlacementTest, TrimModesSpanWhatTheirNamesSayOnTheRealOverlap) {
    SyncGroup group = exportGroup("A001C001.mov", "1", "1");
    group.video.frameRate = 25;
    group.video.durationSeconds = 5;
    MediaAsset& sound = group.audioMatches[0].audio;
    sound.bextTimeReference = static_cast<uint64_t>(36001.51 * 48000 + 0.5);
    sound.durationSeconds = 6;
    struct Case {
        TrimMode mode;
        Time start, duration;
    };
    const Case cases[] = {
        // Only frames with picture and sound: from the first whole frame of sound to the
        // picture's end.
        {TrimMode::commonDuration, Time(900038, 25), Time(87, 25)},
        {TrimMode::videoDuration, Time(36000, 1), Time(5, 1)},
        // Every frame with either: from the picture's start to the frame the sound ends in.
        {TrimMode::noTrim, Time(36000, 1), Time(188, 25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(label(c.mode)));
        settings.trimMode = c.mode;
        run({group});
        const XMLNodePtr sync = children(events()[0], "sync-clip")[0];
        EXPECT_EQ(timeOf(sync, "start"), c.start);
        EXPECT_EQ(timeOf(sync, "offset"), c.start);
        EXPECT_EQ(timeOf(sync, "duration"), c.duration);
        // The picture and the sound under it stay whole.
        const XMLNodePtr picture = children(sync, "asset-clip")[0];
        EXPECT_EQ(timeOf(picture, "start"), Time(36000, 1));
        EXPECT_EQ(timeOf(picture, "duration"), Time(5, 1));
        const XMLNodePtr recording = children(picture, "clip")[0];
        EXPECT_EQ(timeOf(recording, "offset"),
                  Time(static_cast<int64_t>(*sound.bextTimeReference), 48000));
    }
    // A recording that shares no frame with the picture leaves the picture's span.
    settings.trimMode = TrimMode::commonDuration;
    sound.bextTimeReference = uint64_t{36010} * 48000;
    run({group});
    EXPECT_EQ(timeOf(children(events()[0], "sync-clip")[0], "duration"), Time(5, 1));
}

TEST_F(PlacementTest, TheNativeRateClipShowsItsAssetWhole) {
    settings.frameRate = settings.projectFrameRate = 23.976;
    settings.generateNativeMOSForOffspeed = true;
    settings.generateRawMediaEvent = false;
    SyncGroup group = exportGroup("A001C001.mov", "1", "1");
    group.video.frameRate = 23.976;
    group.video.projectFrameRate = 23.976;
    group.video.sensorFrameRate = 120;
    group.video.durationSeconds = 4.1;
    group.video.startTimecode = StartTimecode("10:00:00:05", TimecodeRate::fps23_976);
    run({group});
    std::vector<XMLNodePtr> natives;
    for (const XMLNodePtr& clip : descendants(children(root, "library")[0], "asset-clip"))
        if (attr(clip, "name").find("FPS]") != std::string::npos) natives.push_back(clip);
    ASSERT_EQ(natives.size(), 1u);
    const XMLNodePtr own = asset(attr(natives[0], "ref"));
    ASSERT_TRUE(own);
    EXPECT_EQ(timeOf(natives[0], "start"), timeOf(own, "start"));
    EXPECT_EQ(timeOf(natives[0], "duration"), timeOf(own, "duration"));
}

// A 25 fps camera in a 23.976 project: 10:00:00:10 is 36000.4 s, whose nearest frame of the
// project's grid (863,146) lies 19 ms before the file's first frame; the picture starts on the
// next one and ends within the file.
TEST_F(PlacementTest, APictureAtAnotherRateStaysInsideItsAsset) {
    settings.frameRate = settings.projectFrameRate = 23.976;
    SyncGroup group = exportGroup("A001C001.mov", "1", "1");
    group.video.frameRate = 25;
    group.video.durationSeconds = 3;
    group.video.startTimecode = StartTimecode("10:00:00:10", TimecodeRate::fps25);
    run({group});
    const XMLNodePtr picture = children(children(events()[0], "sync-clip")[0], "asset-clip")[0];
    const XMLNodePtr own = asset(attr(picture, "ref"));
    ASSERT_TRUE(own);
    EXPECT_EQ(timeOf(own, "start"), Time(180002, 5));
    EXPECT_EQ(timeOf(picture, "start"), Time(863147 * 1001, 24000));
    EXPECT_LE(timeOf(picture, "start") + timeOf(picture, "duration"),
              timeOf(own, "start") + timeOf(own, "duration"));
}

// A take recorded as three mono files: the routing's tracks 1 to 3 are the three files, as
// their role sources count them, and each file follows its track on the routing's clock.
TEST_F(PlacementTest, VolumeKeyframesReachEveryFileOfASplitMonoTake) {
    settings.experimentalVolumeKeyframes = true;
    SyncGroup group = exportGroup("A001C001.mov", "1", "1", "T1_1.WAV");
    group.audioMatches[0].audio.channelCount = 1;
    for (const char* split : {"/sound/T1_2.WAV", "/sound/T1_3.WAV"}) {
        MediaAsset mono(Uuid::random(), split, AssetKind::audio);
        mono.channelCount = 1;
        mono.sampleRate = 48000;
        mono.durationSeconds = 12;
        mono.startTimecode = group.audioMatches[0].audio.startTimecode;
        group.audioMatches.emplace_back(Uuid::random(), mono, -1.0, 10.0);
    }
    group.matchStatus = MatchStatus::splitRecording(3);
    SmartAudioResult analysis;
    analysis.blocks.resize(3);
    for (int i = 0; i < 3; ++i) {
        analysis.blocks[i].startSeconds = 4.0 * i;
        analysis.blocks[i].endSeconds = 4.0 * (i + 1);
        analysis.blocks[i].activeTrack = i + 1;
        analysis.blocks[i].gainMultiplier = 0.5;
    }
    settings.smartAudioResults[group.id] = analysis;
    run({group});

    const XMLNodePtr picture = children(children(events()[0], "sync-clip")[0], "asset-clip")[0];
    std::vector<XMLNodePtr> files = children(children(picture, "clip")[0], "audio");
    for (const XMLNodePtr& audio : children(picture, "audio")) files.push_back(audio);
    ASSERT_EQ(files.size(), 3u);
    const Time recordingStart(35999, 1);  // 09:59:59:00
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE("file " + std::to_string(i + 1));
        const auto frames = descendants(files[i], "keyframe");
        const auto expected =
            FCPXMLExporter::keyframesFromBlocks(analysis.blocks, static_cast<int64_t>(i + 1), 0.25);
        ASSERT_EQ(frames.size(), expected.size());
        for (size_t k = 0; k < frames.size(); ++k) {
            const auto millis = static_cast<int64_t>(expected[k].time * 1000);
            EXPECT_EQ(timeOf(frames[k], "time"), recordingStart + Time(millis, 1000));
            EXPECT_EQ(attr(frames[k], "value"), expected[k].value > 0 ? "-6.02dB" : "-96.00dB");
        }
    }
}

TEST_F(PlacementTest, EnhancementAmountsOnTheEditorsScale) {
    SyncGroup group = exportGroup("A001C001.mov", "1", "1");
    SmartAudioResult analysis;
    TrackAdjustment boom;
    boom.trackIndex = 2;
    boom.voiceIsolationAmount = 0.875f;
    boom.loudnessAmount = 0.5f;
    boom.loudnessUniformity = 0.1f;
    analysis.tracks = {boom};
    settings.smartAudioResults[group.id] = analysis;
    run({group});
    const auto isolation = descendants(root, "adjust-voiceIsolation");
    const auto loudness = descendants(root, "adjust-loudness");
    ASSERT_EQ(isolation.size(), 1u);
    ASSERT_EQ(loudness.size(), 1u);
    EXPECT_EQ(attr(isolation[0], "amount"), "87.5");
    EXPECT_EQ(attr(loudness[0], "amount"), "50");
    EXPECT_EQ(attr(loudness[0], "uniformity"), "10");
}


// Picture and sound rolled on either side of midnight: the sound lies under the picture where
// the timecode matching found it, measured independently by the sync engine, whichever side
// of midnight each starts on and whether the recording is placed by its time reference or by
// its timecode.
TEST_F(PlacementTest, SoundAndPictureOnEitherSideOfMidnightStayTogether) {
    struct Case {
        const char* name;
        const char* camera;         // at 25 fps, 10 s long
        double soundStart;          // seconds since the recorder's midnight
        bool byTimeReference;       // else by a 25 fps timecode label
        double expectedOffset;      // sound start minus picture start
    };
    const Case cases[] = {
        {"sound before, picture after", "00:00:03:00", 86390, true, -13},
        {"sound before, picture after, by timecode", "00:00:03:00", 86390, false, -13},
        {"picture before, sound after", "23:59:55:00", 2, true, 7},
        {"picture before, sound after, by timecode", "23:59:55:00", 2, false, 7},
        {"both before, sound runs across", "23:59:52:00", 86390, true, -2},
        {"both after", "00:00:03:00", 1, true, -2},
    };
    settings.trimMode = TrimMode::commonDuration;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaAsset video(Uuid::random(), "/camera/A001C001.mov", AssetKind::video);
        video.frameRate = 25;
        video.durationSeconds = 10;
        video.startTimecode = StartTimecode(c.camera, TimecodeRate::fps25);
        MediaAsset sound(Uuid::random(), "/sound/T001.WAV", AssetKind::audio);
        sound.sampleRate = 48000;
        sound.channelCount = 2;
        sound.durationSeconds = 18;
        if (c.byTimeReference) {
            sound.bextTimeReference = static_cast<uint64_t>(c.soundStart * 48000);
        } else {
            sound.startTimecode = StartTimecode(
                Timecode::fromFrames(static_cast<int64_t>(c.soundStart * 25), TimecodeRate::fps25)
                    .text(),
                TimecodeRate::fps25);
        }
        const std::vector<SyncGroup> groups = SyncEngine().match({video}, {sound});
        ASSERT_EQ(groups.size(), 1u);
        ASSERT_EQ(groups[0].audioMatches.size(), 1u) << "the timecode matching pairs them";
        ASSERT_NEAR(groups[0].audioMatches[0].syncOffsetSeconds, c.expectedOffset, 1e-9);

        const ExportResult result = run(groups);
        EXPECT_THAT(result.warnings, ::testing::IsEmpty());
        const XMLNodePtr sync = children(events()[0], "sync-clip")[0];
        const XMLNodePtr picture = children(sync, "asset-clip")[0];
        const XMLNodePtr recording = children(picture, "clip")[0];
        EXPECT_EQ((timeOf(recording, "offset") - timeOf(picture, "start")).toDouble(),
                  groups[0].audioMatches[0].syncOffsetSeconds);
        // The recording's own media position is untouched, and the clip keeps the frames that
        // have both picture and sound.
        EXPECT_EQ(timeOf(recording, "start").toDouble(),
                  std::round(c.soundStart * 25) / 25);
        EXPECT_LT(Time(), timeOf(sync, "duration"));
        EXPECT_LE(timeOf(picture, "start"), timeOf(sync, "start"));
    }
}

// A take the recorder split into two files: the first ends after 12.0375 s (577,800 samples),
// which is no whole number of frames, and the second starts on the next sample. The first
// part's clip lasts until the second starts, exactly, and its asset declares it to the last
// sample; parts that meet with an overlap join where the later one starts, and so do parts on
// either side of midnight, where the recorder's time reference starts again from 0.
TEST_F(PlacementTest, TheDividedPartsOfARecordingJoinToTheSample) {
    struct Case {
        const char* name;
        const char* picture;        // 24 fps
        uint64_t firstStart;        // seconds since the recorder's midnight
        int64_t secondStartsAfter;  // samples after the first part's first sample
        Time firstLength;           // of the first part's clip
    };
    const Case cases[] = {
        {"continuous", "10:00:00:00", 35999, 577800, Time(577800, 48000)},
        {"overlapping by 0.2 s", "10:00:00:00", 35999, 577800 - 9600, Time(577800 - 9600, 48000)},
        {"across midnight", "23:59:56:00", 86395, 577800, Time(577800, 48000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncGroup group = exportGroup("A001C001.mov", "1", "1", "T001.WAV");
        group.video.startTimecode = StartTimecode(c.picture);
        MediaAsset& first = group.audioMatches[0].audio;
        first.bextTimeReference = c.firstStart * 48000;
        first.durationSeconds = 577800 / 48000.0;
        MediaAsset second(Uuid::random(), "/sound/T001_2.WAV", AssetKind::audio);
        second.sampleRate = 48000;
        second.channelCount = 2;
        second.durationSeconds = 6;
        second.bextTimeReference =
            (*first.bextTimeReference + static_cast<uint64_t>(c.secondStartsAfter)) %
            (uint64_t{86400} * 48000);
        group.audioMatches.emplace_back(Uuid::random(), second, 11.0, 1.0);
        group.matchStatus = MatchStatus::splitRecording(2);
        run({group});

        const XMLNodePtr picture = children(children(events()[0], "sync-clip")[0], "asset-clip")[0];
        const XMLNodePtr part1 = children(picture, "clip")[0];
        const XMLNodePtr part2 = children(picture, "audio")[0];
        EXPECT_EQ(timeOf(part1, "duration"), c.firstLength);
        EXPECT_EQ(timeOf(part1, "offset") + timeOf(part1, "duration"), timeOf(part2, "offset"));
        // Inside the clip the first part's audio lasts as long as its clip.
        const XMLNodePtr inner = children(part1, "audio")[0];
        EXPECT_EQ(timeOf(inner, "duration"), c.firstLength);
        const XMLNodePtr own = asset(attr(inner, "ref"));
        ASSERT_TRUE(own);
        EXPECT_EQ(timeOf(own, "duration"), Time(577800, 48000));
        // The last part keeps its whole frames.
        EXPECT_EQ(timeOf(part2, "duration"), Time(6, 1));
    }
}

// Every channel of a clip has a role of its own, so that an editor can switch each one;
// a channel the recorder named keeps its name. The parts of a take its recorder split carry
// the take's tracks on: each track keeps its role from part to part, listed once.
TEST_F(PlacementTest, EveryChannelOfAClipHasItsOwnRole) {
    struct Case {
        const char* name;
        std::vector<std::vector<IXMLTrack>> recordings;  // one recording of 4 channels each
        std::vector<std::string> roles;
    };
    const Case cases[] = {
        {"a default repeats a recorder's name",
         {{{3, "Boom"}, {4, "Lav 1"}}},
         {"dialogue.Mix", "dialogue.Boom (2)", "dialogue.Boom", "dialogue.Lav 1"}},
        {"a recorder's name repeats a later default",
         {{{1, "Lav 2"}}},
         {"dialogue.Lav 2", "dialogue.Boom", "dialogue.Lav 1", "dialogue.Lav 2 (2)"}},
        {"one name twice, in another case", {{{1, "Boom"}, {2, "BOOM"}}},
         {"dialogue.Boom", "dialogue.BOOM (2)", "dialogue.Lav 1", "dialogue.Lav 2"}},
        {"the parts of a split recording",
         {{{1, "Mix"}, {2, "Boom"}}, {{1, "Mix"}, {2, "Boom"}}},
         {"dialogue.Mix", "dialogue.Boom", "dialogue.Lav 1", "dialogue.Lav 2"}},
        {"three parts, a track named only in the last",
         {{}, {}, {{4, "Lav 2"}}},
         {"dialogue.Mix", "dialogue.Boom", "dialogue.Lav 1", "dialogue.Lav 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncGroup group = exportGroup("A001C001.mov", "1", "1");
        group.audioMatches.clear();
        for (size_t i = 0; i < c.recordings.size(); ++i) {
            MediaAsset sound(Uuid::random(), "/sound/T001_" + std::to_string(i + 1) + ".WAV",
                             AssetKind::audio);
            sound.sampleRate = 48000;
            sound.channelCount = 4;
            sound.durationSeconds = 6;
            sound.bextTimeReference = uint64_t{35999 + 6 * i} * 48000;
            IXMLData ixml;
            ixml.tracks = c.recordings[i];
            sound.ixmlData = ixml;
            group.audioMatches.emplace_back(Uuid::random(), sound, -1.0 + 6 * i, 5.0);
        }
        group.matchStatus = c.recordings.size() > 1
                                ? MatchStatus::splitRecording(static_cast<int64_t>(c.recordings.size()))
                                : MatchStatus::matched();
        // The analysis names the second channel best: exactly one role is active.
        SmartAudioResult analysis;
        analysis.bestTrackIndex = 2;
        settings.smartAudioResults[group.id] = analysis;
        run({group});

        std::vector<std::string> sources;
        int active = 0;
        for (const XMLNodePtr& source : descendants(root, "audio-role-source")) {
            sources.push_back(attr(source, "role"));
            active += attr(source, "active") != "0";
        }
        EXPECT_EQ(sources, c.roles);
        EXPECT_EQ(active, 1);
        // Each channel's audio, of every part, carries the role its source names.
        std::multiset<std::string> carried;
        for (const XMLNodePtr& audio : descendants(root, "audio")) carried.insert(attr(audio, "role"));
        std::multiset<std::string> expected;
        for (size_t part = 0; part < c.recordings.size(); ++part) expected.insert(c.roles.begin(), c.roles.end());
        EXPECT_EQ(carried, expected);
    }
}

}  // namespace
}  // namespace korvel
