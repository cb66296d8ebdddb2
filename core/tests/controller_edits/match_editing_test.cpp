// Attaching, removing and confirming recordings, removing a clip, and the pick lists.
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "core/timeline/offset_editing.h"
#include "support/plain_timecode.h"

namespace korvel::testing {
namespace {

class MatchEditingTest : public ControllerTest {
  protected:
    std::vector<std::string> wildTrackNames() {
        std::vector<std::string> names;
        for (const auto& track : *controller().wildTracks) names.push_back(track.customName);
        return names;
    }
};

TEST_F(MatchEditingTest, AttachAppendsWithTheTimecodeOffsetAndTakesTheWildTrack) {
    auto& c = controller();
    const auto near = spanned(audio("near.wav"), 36'005, 100);
    const auto apart = spanned(audio("apart.wav"), 40'000, 10);
    auto clip = group("A.mov", {spanned(audio("first.wav"), 36'000, 5)});
    clip.video = spanned(video("A.mov"), 36'000, 60);
    c.syncGroups.set({clip});
    c.wildTracks.set({WildTrack(near, "Near"), WildTrack(apart), WildTrack(near, "Again")});
    const Uuid id = groupAt(0).id;
    c.smartAudio.viProcessedURLs.modify([&](auto& map) { map[id] = "/tmp/vi.wav"; });

    c.attachAudioToGroup(id, near);
    c.attachAudioToGroup(id, apart);
    const auto& matches = groupAt(0).audioMatches;
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0].audio.filename(), "first.wav");  // longest overlap, yet not moved
    EXPECT_EQ(matches[1].audio.filename(), "near.wav");
    EXPECT_DOUBLE_EQ(matches[1].syncOffsetSeconds, 5);
    EXPECT_DOUBLE_EQ(matches[1].overlapDurationSeconds, 55);
    EXPECT_DOUBLE_EQ(matches[2].syncOffsetSeconds, 4'000);
    EXPECT_DOUBLE_EQ(matches[2].overlapDurationSeconds, 0);
    EXPECT_EQ(groupAt(0).matchStatus, MatchStatus::manual());
    EXPECT_TRUE(c.wildTracks->empty());  // both entries of the same recording went
    EXPECT_TRUE(c.smartAudio.viProcessedURLs->empty());

    c.undo();  // the clip and the wild track come back together, under its name
    EXPECT_EQ(groupAt(0).audioMatches.size(), 2u);
    EXPECT_EQ(wildTrackNames(), std::vector<std::string>{"apart"});
}

// A recording attached by hand that rolled on the other side of midnight from the clip lies a
// day of its clock (a day of its timecode's frames) away: from 23:59:50:00 under a clip from
// 00:00:03:00, and from 00:00:01:00 under a clip from 23:59:58:00, at rates whose day is not
// 86,400 s. Counted plainly: the frames between the labels, less the part of a sample before
// the recording's first frame.
TEST_F(MatchEditingTest, ARecordingAttachedAcrossMidnightLiesOnTheClipsNight) {
    struct Case {
        PlainRate rate;
        Label clip, recording;
    };
    const Case cases[] = {
        {{"23.976", 24000, 1001, false}, {0, 0, 3, 0}, {23, 59, 50, 0}},
        {{"23.976", 24000, 1001, false}, {23, 59, 58, 0}, {0, 0, 1, 0}},
        {{"29.97 DF", 30000, 1001, true}, {0, 0, 3, 0}, {23, 59, 50, 0}},
        {{"29.97 DF", 30000, 1001, true}, {23, 59, 58, 0}, {0, 0, 1, 0}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(std::string(item.rate.name) + " " + labelText(item.clip, item.rate));
        const auto rate =
            TimecodeRate::find(item.rate.numerator, item.rate.denominator, item.rate.dropFrame);
        ASSERT_TRUE(rate);
        auto clip = group("A.mov", {});
        clip.video.durationSeconds = 4;
        clip.video.startTimecode = StartTimecode(labelText(item.clip, item.rate), *rate);
        MediaAsset recording = audio("T001.wav");
        recording.sampleRate = 48'000;
        recording.durationSeconds = 20;
        const int64_t reference = timeReferenceAt(item.recording, item.rate, 48'000);
        recording.bextTimeReference = static_cast<uint64_t>(reference);
        recording.startTimecode = StartTimecode(labelText(item.recording, item.rate), *rate);
        controller().syncGroups.set({clip});
        controller().attachAudioToGroup(groupAt(0).id, recording);

        const bool recordingFirst = item.recording.hours == 23;
        const double frame = double(item.rate.denominator) / double(item.rate.numerator);
        const int64_t framesApart = (recordingFirst ? -1 : 1) * framesPerDay(item.rate) +
                                    framesTo(item.recording, item.rate) -
                                    framesTo(item.clip, item.rate);
        const double belowFrame =
            double(framesTo(item.recording, item.rate)) * frame - double(reference) / 48'000;
        ASSERT_EQ(groupAt(0).audioMatches.size(), 1u);
        EXPECT_NEAR(groupAt(0).audioMatches[0].syncOffsetSeconds,
                    double(framesApart) * frame - belowFrame, 1e-6);
        EXPECT_GT(groupAt(0).audioMatches[0].overlapDurationSeconds, 0);
    }
}

// Before attaching, the words are those the clip's row and the export say after it: for each
// recording, the same as the note on the match the attach then makes; nothing changes by asking.
TEST_F(MatchEditingTest, TheNoOverlapWordBeforeAttachingIsTheOneAfter) {
    auto& c = controller();
    const auto held = spanned(audio("held.wav"), 36'000, 5);
    auto clip = group("A.mov", {held});
    clip.video = spanned(video("A.mov"), 36'000, 60);
    c.syncGroups.set({clip});
    const Uuid id = groupAt(0).id;
    const struct {
        const char* name;
        MediaAsset recording;
        bool overlaps;
    } cases[] = {
        {"overlapping", spanned(audio("near.wav"), 36'005, 100), true},
        {"after the clip", spanned(audio("after.wav"), 36'300, 10), false},
        {"before the clip", spanned(audio("before.wav"), 35'000, 10), false},
        {"ending where the clip starts", spanned(audio("edge.wav"), 35'990, 10), false},
        {"no timecode", audio("plain.wav"), true},  // placed at the clip's start: no length known
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const auto before = groupsJson();
        const std::size_t steps = c.undoManager.undoCount();
        const auto said = c.noOverlapIfAttached(id, item.recording);
        EXPECT_EQ(groupsJson(), before);
        EXPECT_EQ(c.undoManager.undoCount(), steps);
        EXPECT_EQ(said.has_value(), !item.overlaps);
        c.attachAudioToGroup(id, item.recording);
        ASSERT_EQ(groupAt(0).audioMatches.size(), 2u);
        EXPECT_EQ(said, OffsetEditing::noOverlapText(groupAt(0), groupAt(0).audioMatches.back()));
        c.undo();
    }
    EXPECT_FALSE(c.noOverlapIfAttached(id, held));  // already on the clip: nothing to attach
    EXPECT_FALSE(c.noOverlapIfAttached(Uuid::random(), cases[1].recording));
}

TEST_F(MatchEditingTest, AttachingARecordingTheClipHoldsOnlySettlesAnAmbiguousClip) {
    const auto a = audio("a.wav");
    auto& c = controller();
    c.syncGroups.set(
        {group("amb.mov", {a, audio("b.wav"), audio("c.wav")}, MatchStatus::ambiguous(3)),
         group("ok.mov", {a}, MatchStatus::matched())});
    c.attachAudioToGroup(groupAt(0).id, a);
    c.attachAudioToGroup(groupAt(1).id, a);
    EXPECT_EQ(groupAt(0).matchStatus, MatchStatus::manual());
    EXPECT_EQ(groupAt(0).audioMatches.size(), 3u);
    EXPECT_EQ(groupAt(1).matchStatus, MatchStatus::matched());
    EXPECT_EQ(groupAt(1).audioMatches.size(), 1u);
}

TEST_F(MatchEditingTest, RemovingSetsTheStatusFromWhatIsLeft) {
    struct Case {
        std::size_t matches;
        MatchStatus before;
        bool knownMatch;
        MatchStatus after;
    };
    const std::vector<Case> cases{
        {1, MatchStatus::matched(), true, MatchStatus::unmatched()},
        {2, MatchStatus::ambiguous(2), true, MatchStatus::manual()},
        {3, MatchStatus::splitRecording(3), true, MatchStatus::ambiguous(2)},
        {1, MatchStatus::matched(), false, MatchStatus::manual()},
    };
    for (const auto& test : cases) {
        std::vector<MediaAsset> recordings;
        for (std::size_t i = 0; i < test.matches; ++i) recordings.push_back(audio("r.wav"));
        auto& c = controller();
        c.syncGroups.set({group("A.mov", recordings, test.before)});
        const Uuid id = groupAt(0).id;
        c.smartAudio.results.modify([&](auto& map) { map[id] = SmartAudioResult{}; });
        c.removeAudioMatch(id, test.knownMatch ? groupAt(0).audioMatches[0].id : Uuid::random());
        EXPECT_EQ(groupAt(0).matchStatus, test.after) << test.matches << " " << test.knownMatch;
        EXPECT_TRUE(c.smartAudio.results->empty());
    }
}

TEST_F(MatchEditingTest, ReleasedRecordingsReturnUnderTheirFileNameUnlessStillUsed) {
    const auto shared = audio("shared.wav");
    const auto own = audio("own_take.wav");
    auto& c = controller();
    c.syncGroups.set({group("A.mov", {own, shared}), group("B.mov", {shared})});
    c.removeAudioMatch(groupAt(0).id, groupAt(0).audioMatches[1].id);
    EXPECT_TRUE(c.wildTracks->empty());  // B still holds it
    c.removeVideoFromSync(groupAt(0).id);
    EXPECT_EQ(wildTrackNames(), std::vector<std::string>{"own_take"});
    EXPECT_FALSE(c.wildTracks->front().isApproved);
    c.removeVideoFromSync(groupAt(0).id);  // B: its recording becomes a wild track
    EXPECT_EQ(wildTrackNames(), (std::vector<std::string>{"own_take", "shared"}));
    EXPECT_TRUE(c.syncGroups->empty());
}

TEST_F(MatchEditingTest, LockedClipsAreLeftAloneButTheStepIsRegistered) {
    auto& c = controller();
    auto locked = group("A.mov", {audio("a.wav"), audio("b.wav")}, MatchStatus::ambiguous(2));
    locked.isLocked = true;
    c.syncGroups.set({locked});
    const auto before = groupsJson();
    const Uuid id = groupAt(0).id;
    c.attachAudioToGroup(id, audio("c.wav"));
    c.removeAudioMatch(id, groupAt(0).audioMatches[0].id);
    c.confirmAmbiguousMatch(id);
    c.removeVideoFromSync(id);
    EXPECT_EQ(groupsJson(), before);
    EXPECT_EQ(c.undoManager.undoCount(), 4u);
}

TEST_F(MatchEditingTest, PoolAndPickLists) {
    auto& c = controller();
    const auto a = audio("take2.wav"), b = audio("take10.wav"), w = audio("wild.wav"),
               loose = audio("Take1.wav");
    c.syncGroups.set({group("X.mov", {a}), group("Y.mov", {b, a})});
    c.wildTracks.set({WildTrack(w)});
    std::vector<std::string> pool;
    for (const auto& r : c.availableAudioPool()) pool.push_back(r.filename());
    EXPECT_EQ(pool, (std::vector<std::string>{"take2.wav", "take10.wav", "wild.wav"}));

    ScanResult scanned;
    scanned.audioAssets = {b, w, loose, a};
    c.scanResult.set(scanned);
    std::vector<std::string> attachable;
    for (const auto& r : c.rawFilesAvailableToAttach(groupAt(0).id)) {
        attachable.push_back(r.filename());
    }
    EXPECT_EQ(attachable, (std::vector<std::string>{"Take1.wav", "take10.wav"}));
    c.syncGroups.modify([](auto& groups) { groups[1].clipName = "B-clip"; });
    c.syncGroups.modify([](auto& groups) { groups[0].clipName = "a-clip"; });
    EXPECT_EQ(c.clipNames(a.id()), (std::vector<std::string>{"B-clip", "a-clip"}));
}

}  // namespace
}  // namespace korvel::testing
