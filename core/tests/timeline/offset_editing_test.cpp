// The arithmetic of correcting sync by hand: nudges, scroll steps, drags, sibling proposals,
// the timecode box and the timeline's room around the clip.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/timeline/offset_editing.h"
#include "core/utilities/timecode_utils.h"

namespace korvel::testing {
namespace offset_editing {

SyncGroup clipWithMatch(double automaticOffset, double manualOffset) {
    MediaAsset video(Uuid::random(), "/media/A001.mov", AssetKind::video);
    MediaAsset audio(Uuid::random(), "/media/T01.wav", AssetKind::audio);
    SyncGroup group(Uuid::random(), video, {AudioMatch(Uuid::random(), audio, automaticOffset, 10)},
                    MatchStatus::matched());
    group.manualAudioOffsetSeconds = manualOffset;
    return group;
}

TEST(OffsetEditing, NudgesAddWholeFramesWithoutSnapping) {
    double offset = 0.013;
    for (int i = 0; i < 5; ++i) offset += OffsetEditing::nudgeSeconds(1, 25);
    EXPECT_NEAR(offset, 0.213, 1e-12);
    EXPECT_DOUBLE_EQ(OffsetEditing::nudgeSeconds(-10, 24), -10.0 / 24);
}

TEST(OffsetEditing, OffsetTextInFrames) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0.0004, "+0f"}, {0.125, "+3f"}, {-0.0833, "-2f"}, {-0.01, "+0f"},
                 {0, "+0f"},      {1.0, "+24f"}, {-1.0, "-24f"}};
    for (const auto& c : cases) {
        EXPECT_EQ(OffsetEditing::formatOffset(c.seconds, 24), c.text) << c.seconds;
    }
}

TEST(FrameAccumulatorTest, TrackpadStepsEveryFourthEventAndWheelNotchStepsThree) {
    FrameAccumulator trackpad;
    std::vector<int64_t> steps;
    for (int i = 0; i < 8; ++i) steps.push_back(trackpad.frames(1.0, true));
    EXPECT_EQ(steps, (std::vector<int64_t>{0, 0, 0, 1, 0, 0, 0, 1}));
    // Scrolling back first uses up what has built up.
    EXPECT_EQ(trackpad.frames(1.0, true), 0);
    EXPECT_EQ(trackpad.frames(-1.0, true), 0);
    EXPECT_EQ(trackpad.frames(-4.0, true), -1);

    FrameAccumulator wheel;
    EXPECT_EQ(wheel.frames(3.0, false), 3);
    EXPECT_EQ(wheel.frames(-3.0, false), -3);
    EXPECT_DOUBLE_EQ(wheel.remainder(), 0);
}

TEST(FrameAccumulatorTest, NeverLosesOrInventsFramesOnRandomScrolling) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> delta(-6, 6);
    FrameAccumulator accumulator;
    double scrolled = 0;
    int64_t stepped = 0;
    for (int i = 0; i < 2000; ++i) {
        const double d = delta(random);
        const bool precise = i % 3 != 0;
        scrolled += precise ? d * 0.25 : d;
        stepped += accumulator.frames(d, precise);
        ASSERT_LT(std::abs(scrolled - static_cast<double>(stepped)), 1.0 + 1e-9);
    }
}

TEST(AudioDragAccumulatorTest, ConvertsEachMoveAtItsOwnScale) {
    // 60 points per second at zoom 1: 30 points are half a second.
    AudioDragAccumulator drag;
    double sum = 0;
    for (double dx : {10.0, 20.0, 30.0}) sum += drag.update(dx, 60).value_or(0);
    EXPECT_NEAR(sum, 0.5, 1e-12);
    drag.end();

    AudioDragAccumulator zoomed;
    EXPECT_NEAR(zoomed.update(30, 120).value_or(0), 0.25, 1e-12);

    // The zoom doubles halfway: the first 15 points count at 60, the next 15 at 120.
    AudioDragAccumulator mixed;
    sum = mixed.update(15, 60).value_or(0) + mixed.update(30, 120).value_or(0);
    EXPECT_NEAR(sum, 0.25 + 0.125, 1e-12);
    // Back to the press point at the new scale: the audio returns by what the pointer moved.
    sum += mixed.update(15, 120).value_or(0) + mixed.update(0, 60).value_or(0);
    EXPECT_NEAR(sum, 0, 1e-12);
    EXPECT_NEAR(*mixed.liveSeconds(), 0, 1e-12);
}

TEST(AudioDragAccumulatorTest, OutAndBackSumsToNothingAndUnusableScalesAreIgnored) {
    AudioDragAccumulator drag;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> dx(-200, 200);
    double sum = 0;
    for (int i = 0; i < 200; ++i) sum += drag.update(dx(random), 60).value_or(0);
    sum += drag.update(0, 60).value_or(0);
    EXPECT_NEAR(sum, 0, 1e-9);
    EXPECT_FALSE(drag.update(0, 60));  // nothing moved: nothing to hand on
    EXPECT_FALSE(drag.update(10, 0));
    EXPECT_FALSE(drag.update(10, std::nan("")));
    drag.end();
    EXPECT_FALSE(drag.isDragging());
}

TEST(SiblingSuggestionTest, ProposesTheFirstQualifyingSiblingUntilDismissed) {
    SyncGroup shown = clipWithMatch(0, 0);
    SyncGroup unshifted = clipWithMatch(0, 0.02);   // under one frame at 24 fps
    SyncGroup oneFrame = clipWithMatch(0, 1.0 / 24);  // exactly one frame: proposed
    SyncGroup later = clipWithMatch(0, -0.5);
    const std::vector<SyncGroup> cluster{shown, unshifted, oneFrame, later};

    auto proposal = SiblingSuggestion::activeSuggestion(shown, cluster, 24, {});
    ASSERT_TRUE(proposal);
    EXPECT_EQ(proposal->siblingID, oneFrame.id);

    proposal = SiblingSuggestion::activeSuggestion(shown, cluster, 24, {proposal->dismissKey});
    ASSERT_TRUE(proposal);
    EXPECT_EQ(proposal->siblingID, later.id);

    // A clip already at the sibling's offset is not proposed it; a rate of 0 proposes nothing.
    shown.manualAudioOffsetSeconds = 1.0 / 24;
    EXPECT_EQ(SiblingSuggestion::activeSuggestion(shown, cluster, 24, {})->siblingID, later.id);
    EXPECT_FALSE(SiblingSuggestion::activeSuggestion(shown, cluster, 0, {}));
}

TEST(SiblingSuggestionTest, DismissKeyTruncatesMilliseconds) {
    const Uuid id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(SiblingSuggestion::dismissKey(id, -0.0419), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F:-41");
    EXPECT_EQ(SiblingSuggestion::dismissKey(id, 0.5), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F:500");
}

TEST(TimecodeOverlayTest, FormatsAtTheClipRate) {
    EXPECT_EQ(TimecodeOverlay::formatTC(3661.5, 24), "01:01:01:12");
    EXPECT_EQ(TimecodeOverlay::formatTC(60.06, 29.97), "00:01:00;02");
    EXPECT_EQ(TimecodeOverlay::formatTC(-0.5, 24), "\u2014");
    EXPECT_EQ(TimecodeOverlay::formatTC(std::nan(""), 24), "\u2014");
    EXPECT_EQ(TimecodeOverlay::formatTC(-0.0, 24), "00:00:00:00");
    // Reading and writing round-trip, drop-frame included.
    for (const char* text : {"01:00:00:00", "10:59:59:23"}) {
        EXPECT_EQ(TimecodeOverlay::formatTC(TimecodeOverlay::parseTC(text, 23.976), 23.976), text);
    }
    EXPECT_EQ(TimecodeOverlay::formatTC(TimecodeOverlay::parseTC("01:00:00;00", 29.97), 29.97),
              "01:00:00;00");
    EXPECT_EQ(TimecodeOverlay::parseTC("\u2014", 24), 0);
}

TEST(TimecodeOverlayTest, LinesOfAClip) {
    SyncGroup group = clipWithMatch(2, 0);
    group.video.startTimecode = StartTimecode("01:00:00:00");
    auto lines = TimecodeOverlay::lines(group, 1, 24);
    EXPECT_EQ(lines.video, "01:00:01:00");
    EXPECT_EQ(lines.audio, "\u2014");  // before the recording (no start timecode) begins
    EXPECT_FALSE(lines.nudge);

    group.manualAudioOffsetSeconds = 1.0 / 24;
    group.audioMatches.front().audio.startTimecode = StartTimecode("02:00:00:00");
    lines = TimecodeOverlay::lines(group, 3, 24);
    EXPECT_EQ(lines.audio, "02:00:00:23");
    EXPECT_EQ(lines.nudge, "+1f");
    group.manualAudioOffsetSeconds = 0.0005;
    EXPECT_FALSE(TimecodeOverlay::lines(group, 3, 24).nudge);
    group.manualAudioOffsetSeconds = 0.002;
    EXPECT_TRUE(TimecodeOverlay::lines(group, 3, 24).nudge);
}

// A 29.97 clip written non-drop reads non-drop on both lines, with or without its rate known;
// one written drop-frame reads drop-frame.
TEST(TimecodeOverlayTest, LinesCountAsTheClipsTimecodeIsNumbered) {
    struct Case {
        StartTimecode start;
        const char* video;
    };
    const Case cases[] = {
        {StartTimecode("11:12:00:00"), "11:12:02:00"},
        {StartTimecode("11:12:00:00", TimecodeRate::fps29_97), "11:12:02:00"},
        {StartTimecode("11:10:00;00"), "11:10:02;00"},
        {StartTimecode("11:10:00;00", TimecodeRate::fps29_97DF), "11:10:02;00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.text);
        SyncGroup group = clipWithMatch(0, 0);
        group.video.startTimecode = c.start;
        group.audioMatches.front().audio.startTimecode = c.start;
        const auto lines = TimecodeOverlay::lines(group, 2 * 1.001, 30000.0 / 1001);
        EXPECT_EQ(lines.video, c.video);
        EXPECT_EQ(lines.audio, c.video);
    }
}

// A recording whose first sample lies a few samples past a frame's start, matched to the sample:
// the overlay reads the picture's timecode on every frame, as the export places it.
TEST(TimecodeOverlayTest, ATakeInSyncToTheSampleReadsThePicturesTimecode) {
    for (const double rate : {24.0, 25.0, 24000.0 / 1001}) {
        SyncGroup group = clipWithMatch(0, 0);
        group.video.startTimecode = StartTimecode("12:40:05:00");
        const double videoStart = TimecodeOverlay::parseTC("12:40:05:00", rate);
        MediaAsset& audio = group.audioMatches.front().audio;
        audio.sampleRate = 48000;
        audio.bextTimeReference = static_cast<uint64_t>(std::llround(videoStart * 48000)) + 4;
        audio.startTimecode = StartTimecode("12:40:05:00");
        group.audioMatches.front().syncOffsetSeconds = double(*audio.bextTimeReference) / 48000 - videoStart;
        for (int frame = 0; frame < 200; ++frame) {
            const double at = frame / rate;
            const auto lines = TimecodeOverlay::lines(group, at, rate);
            ASSERT_EQ(lines.audio, lines.video) << "rate " << rate << ", frame " << frame;
        }
    }
}

// Where no recording plays the box shows no sound timecode, rather than one the recording never
// carried: a recording from 10:10:00:00 attached to a clip of 10:05:00:00 with no overlap, and
// the frames before and after a recording placed inside a clip. A second part of a split
// recording reads its own timecode where it plays.
TEST(TimecodeOverlayTest, NoSoundTimecodeWhereNoRecordingPlays) {
    const double rate = 24;
    SyncGroup group = clipWithMatch(300, 0);
    group.video.startTimecode = StartTimecode("10:05:00:00");
    group.video.durationSeconds = 3;
    MediaAsset& atmo = group.audioMatches.front().audio;
    atmo.startTimecode = StartTimecode("10:10:00:00");
    atmo.durationSeconds = 5;
    for (int frame = 0; frame < 72; ++frame)
        ASSERT_EQ(TimecodeOverlay::lines(group, frame / rate, rate).audio, "\u2014") << frame;

    // Placed from 1 s to 2 s of the clip.
    group.audioMatches.front().syncOffsetSeconds = 1;
    atmo.durationSeconds = 1;
    struct Case {
        int frame;
        const char* audio;
    };
    for (const Case c : {Case{0, "\u2014"}, Case{23, "\u2014"}, Case{24, "10:10:00:00"}, Case{47, "10:10:00:23"},
                         Case{48, "\u2014"}, Case{71, "\u2014"}}) {
        EXPECT_EQ(TimecodeOverlay::lines(group, c.frame / rate, rate).audio, c.audio) << c.frame;
    }
    MediaAsset second(Uuid::random(), "/media/T01_2.wav", AssetKind::audio);
    second.startTimecode = StartTimecode("10:10:01:00");
    second.durationSeconds = 1;
    group.audioMatches.emplace_back(Uuid::random(), second, 2, 1);
    EXPECT_EQ(TimecodeOverlay::lines(group, 48 / rate, rate).audio, "10:10:01:00");
    EXPECT_EQ(TimecodeOverlay::lines(group, 71 / rate, rate).audio, "10:10:01:23");
}

// Frame steps add one frame's duration to the playhead each time, so after k steps the playhead
// lies a rounding error either side of frame k; the picture line must read frame k at every
// one of them, as whole-frame arithmetic gives it.
TEST(TimecodeOverlayTest, EveryAccumulatedFrameStepReadsItsOwnFrame) {
    struct Case {
        double fps;
        const char* start;
        int64_t startFrames;
    };
    const Case cases[] = {
        {24, nullptr, 0},           {24, "01:00:00:00", 86400}, {25, "01:00:00:00", 90000},
        {24000.0 / 1001, nullptr, 0}, {30000.0 / 1001, nullptr, 0}, {30, nullptr, 0},
        {48, nullptr, 0},           {60000.0 / 1001, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fps << " fps from " << (c.start ? c.start : "no timecode"));
        SyncGroup group = clipWithMatch(0, 0);
        if (c.start) group.video.startTimecode = StartTimecode(c.start);
        const TimecodeRate rate = TimecodeUtils::frameRate(c.fps);
        const double step = 1.0 / c.fps;
        double playhead = 0;
        int wrong = 0;
        for (int64_t k = 1; k < 20000; ++k) {
            playhead += step;
            const std::string shown = TimecodeOverlay::lines(group, playhead, c.fps).video;
            const std::string expected = TimecodeUtils::framesToTC(c.startFrames + k, rate);
            if (shown != expected && ++wrong <= 3) ADD_FAILURE() << "step " << k << ": " << shown << " instead of " << expected;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(TimelinePaddingTest, RoomForTheWholeRecording) {
    EXPECT_DOUBLE_EQ(TimelinePadding::forRecording(20, -4, 30).preRollSeconds, 6);
    EXPECT_DOUBLE_EQ(TimelinePadding::forRecording(20, -4, 30).postRollSeconds, 5);
    EXPECT_DOUBLE_EQ(TimelinePadding::forRecording(40, 1, 30).preRollSeconds, 5);
    EXPECT_DOUBLE_EQ(TimelinePadding::forRecording(40, 1, 30).postRollSeconds, 13);
    EXPECT_DOUBLE_EQ(TimelinePadding::forRecording(32, 0, 30).postRollSeconds, 5);
}

TEST(OffsetEditing, AnchorPictureTimeStaysOnTheClip) {
    EXPECT_DOUBLE_EQ(OffsetEditing::anchorPictureSeconds(10, -2, 60), 8);
    EXPECT_DOUBLE_EQ(OffsetEditing::anchorPictureSeconds(10, -2, 5), 5);
    EXPECT_DOUBLE_EQ(OffsetEditing::anchorPictureSeconds(0, -3, 5), -3);
}

}  // namespace offset_editing
}  // namespace korvel::testing
