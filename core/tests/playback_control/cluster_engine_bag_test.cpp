#include <gtest/gtest.h>

#include "core/playback/cluster_engine_bag.h"
#include "playback_control/fake_player.h"

namespace korvel::cluster_engine_bag_test {

using namespace korvel::playback;
using korvel::playback_fakes::FakeFactory;
using korvel::playback_fakes::FakePlayer;

// A camera clip matched to one recording at `offset`, or without a match.
SyncGroup member(const std::string& file, std::optional<double> offset) {
    MediaAsset video(Uuid::random(), "/day/" + file, AssetKind::video);
    std::vector<AudioMatch> matches;
    if (offset) {
        matches.emplace_back(Uuid::random(),
                             MediaAsset(Uuid::random(), "/day/T001.wav", AssetKind::audio),
                             *offset, 10.0);
    }
    return SyncGroup(Uuid::random(), video, matches,
                     offset ? MatchStatus::matched() : MatchStatus::mos());
}

class BagFixture : public ::testing::Test {
  protected:
    // Loads the members and opens every clip.
    void load(const std::vector<SyncGroup>& members) {
        bag.load(members);
        factory.completeAll();
        scheduler.runPending();
    }
    FakePlayer& playerOf(const SyncGroup& group) {
        return static_cast<FakePlayer&>(*bag.existingEngine(group.id)->transport.player.get());
    }

    ManualPlaybackScheduler scheduler;
    FakeFactory factory{scheduler};
    ClusterEngineBag bag{scheduler, factory};
};

TEST_F(BagFixture, ReloadKeepsStayingEnginesAndMovesALostAudioSource) {
    auto a = member("A001C003_240101.mov", 0.0), b = member("B001C003_240101.mov", 0.0);
    auto c = member("C001C003.mov", 0.0), d = member("D001C003.mov", 0.0);
    auto early = bag.engineFor(a.id);  // asked for before the first load
    load({a, b, d});
    EXPECT_EQ(bag.existingEngine(a.id), early);
    auto engineB = bag.existingEngine(b.id), engineD = bag.existingEngine(d.id);
    bag.selectAudioSource(d.id);
    load({a, b, c});
    EXPECT_EQ(bag.existingEngine(b.id), engineB);
    EXPECT_EQ(bag.existingEngine(d.id), nullptr);
    EXPECT_EQ(engineD->transport.player.get(), nullptr);  // cleaned up
    EXPECT_NE(bag.existingEngine(c.id), nullptr);
    EXPECT_EQ(bag.audioSourceMemberID.get(), a.id);
    bag.selectAudioSource(b.id);
    load({a, b, c});
    EXPECT_EQ(bag.audioSourceMemberID.get(), b.id);
    load({});
    EXPECT_TRUE(bag.engines->empty());
    EXPECT_EQ(bag.audioSourceMemberID.get(), std::nullopt);
    EXPECT_TRUE(bag.memberLabels->empty());
}

TEST_F(BagFixture, LabelsAndAudioRouting) {
    auto a = member("A001C003_240101.mov", 1.0), plain = member("closeup.mov", 2.0);
    load({a, plain});
    ASSERT_EQ(bag.memberLabels->size(), 2u);
    EXPECT_EQ(bag.memberLabels.get()[0].label, "Cam A");
    // A file without a camera letter is labelled as the exported multicam clip names its angle:
    // by its place among the cameras.
    EXPECT_EQ(bag.memberLabels.get()[1].label, "Cam B");
    EXPECT_EQ(bag.existingEngine(a.id)->volume.get(), 1.0f);
    EXPECT_EQ(bag.existingEngine(plain.id)->volume.get(), 0.0f);
    bag.selectAudioSource(plain.id);
    EXPECT_EQ(playerOf(a).volume(), 0.0f);
    EXPECT_EQ(playerOf(plain).volume(), 1.0f);
    bag.selectAudioSource(Uuid::random());
    EXPECT_EQ(bag.existingEngine(plain.id)->volume.get(), 0.0f);
    EXPECT_EQ(factory.requests[0].syncOffsetSeconds, 1.0);
    EXPECT_EQ(factory.requests[0].audioPath, "/day/T001.wav");
}

TEST_F(BagFixture, PlayAllStartsEveryCameraAtOneHostTimeOnTheAudioClock) {
    auto source = member("A001.mov", 2.0), second = member("B001.mov", -1.5);
    auto late = member("C001.mov", -20.0);
    factory.duration = 60.0;  // clips long enough that 10 s is within them
    load({source, second, late});
    playerOf(source).position = 10.0;
    scheduler.advance(3.0);
    bag.playAll();
    EXPECT_EQ(playerOf(source).position, 10.0);
    EXPECT_EQ(playerOf(second).position, 6.5);
    EXPECT_EQ(playerOf(late).position, 0.0);  // its clip starts 12 s later in the take
    for (const auto* group : {&source, &second, &late}) {
        EXPECT_EQ(bag.existingEngine(group->id)->loop.jklLabel.get(), "▶");
    }
    EXPECT_DOUBLE_EQ(*playerOf(source).startedAtHost, 3.05);
    EXPECT_DOUBLE_EQ(*playerOf(second).startedAtHost, 3.05);
    // It stands on its first frame until the audio clock reaches its start.
    EXPECT_DOUBLE_EQ(*playerOf(late).startedAtHost, 15.05);
    bag.togglePlay();  // any camera playing: pause all
    EXPECT_FALSE(bag.existingEngine(second.id)->transport.isPlaying.get());
}

TEST_F(BagFixture, PlayAllOnceEveryCameraHasEndedStartsAgainFromTheFirstOnesStart) {
    // Clips of 10 s; the second camera runs 1 s ahead of the audio source on the audio clock, so
    // the two span the clock from -1 s to 10 s.
    auto source = member("A001.mov", 0.0), second = member("B001.mov", 1.0);
    load({source, second});
    playerOf(source).position = 10.0;  // played to its end
    playerOf(second).position = 10.0;
    EXPECT_DOUBLE_EQ(bag.clockSeconds(), 10.0);
    bag.playAll();
    EXPECT_EQ(playerOf(source).position, 0.0);  // waits 1 s on its first frame
    EXPECT_EQ(playerOf(second).position, 0.0);
    EXPECT_TRUE(bag.existingEngine(source.id)->transport.isPlaying.get());
    // Anywhere short of the last end the cameras go on from where they stand; one whose clip
    // has ended by then stays on its last frame, and is not playing.
    bag.pauseAll();
    playerOf(source).position = 9.5;
    bag.playAll();
    EXPECT_EQ(playerOf(source).position, 9.5);
    EXPECT_EQ(playerOf(second).rate(), 0);
    EXPECT_FALSE(bag.existingEngine(second.id)->transport.isPlaying.get());
    EXPECT_TRUE(bag.existingEngine(source.id)->transport.isPlaying.get());
}

// The cameras of a take as the exported multicam clip spans them: the second rolls 3 s after the
// first and ends 3 s after it. Once the first has ended the time is the second's, and a play from
// there goes on to the second's end rather than starting the take again.
TEST_F(BagFixture, TheClockRunsFromTheFirstCamerasStartToTheLastOnesEnd) {
    auto first = member("A001.mov", 0.0), later = member("A002.mov", -3.0);
    load({first, later});
    EXPECT_DOUBLE_EQ(bag.span().start, 0.0);
    EXPECT_DOUBLE_EQ(bag.span().end, 13.0);

    // Played to the first camera's end: the later one plays on, the time with it.
    bag.seekAll(2.0);
    EXPECT_DOUBLE_EQ(bag.clockSeconds(), 2.0);  // the later camera waits on its first frame
    bag.playAll();
    EXPECT_EQ(playerOf(later).position, 0.0);
    playerOf(first).position = 10.0;
    playerOf(first).setRate(0);  // stopped at its end
    playerOf(later).position = 7.5;
    EXPECT_DOUBLE_EQ(bag.clockSeconds(), 10.5);
    bag.pauseAll();
    EXPECT_DOUBLE_EQ(bag.clockSeconds(), 10.5);
    bag.playAll();
    EXPECT_EQ(playerOf(later).position, 7.5);
    EXPECT_TRUE(bag.existingEngine(later.id)->transport.isPlaying.get());
    EXPECT_FALSE(bag.existingEngine(first.id)->transport.isPlaying.get());

    // At the later camera's end the take has played out: its end is the time.
    playerOf(later).position = 10.0;
    playerOf(later).setRate(0);
    EXPECT_DOUBLE_EQ(bag.clockSeconds(), 13.0);
    // A seek before every camera's start stands at the first start; past every end, at the last.
    bag.seekAll(-4.0);
    EXPECT_DOUBLE_EQ(bag.clockSeconds(), 0.0);
    bag.seekAll(20.0);
    EXPECT_DOUBLE_EQ(bag.clockSeconds(), 13.0);
}

TEST_F(BagFixture, PlayAllAfterAPauseIsAudibleAgain) {
    auto source = member("A001.mov", 0.0), other = member("B001.mov", 0.0);
    load({source, other});
    bag.playAll();
    bag.pauseAll();
    EXPECT_EQ(playerOf(source).volume(), 0.0f);
    bag.playAll();
    EXPECT_EQ(playerOf(source).volume(), 1.0f);
    EXPECT_TRUE(playerOf(source).plan.isAudible);
    EXPECT_EQ(playerOf(other).volume(), 0.0f);  // still routed off
    bag.seekAll(3.0);
    bag.togglePlay();
    EXPECT_EQ(playerOf(source).volume(), 1.0f);
}

TEST_F(BagFixture, SeekAllMovesEachCameraByItsOffsetAndPauses) {
    auto a = member("A001.mov", 2.0), b = member("B001.mov", -5.0);
    load({a, b});
    bag.playAll();
    bag.seekAll(3.0);
    EXPECT_EQ(playerOf(a).exactSeeks.back(), 5.0);
    EXPECT_EQ(playerOf(b).exactSeeks.back(), 0.0);
    EXPECT_EQ(playerOf(a).rate(), 0);
    EXPECT_FALSE(bag.existingEngine(b.id)->transport.isPlaying.get());
}

TEST_F(BagFixture, PlayAllWithoutPlayersChangesNothingAndStepsReachEveryCamera) {
    auto a = member("A001.mov", 0.0), b = member("B001.mov", 0.0);
    bag.load({a, b});  // opens still pending
    bag.playAll();
    EXPECT_FALSE(bag.existingEngine(a.id)->transport.isPlaying.get());
    factory.completeAll();
    scheduler.runPending();
    playerOf(a).position = 1.0;
    playerOf(b).position = 2.0;
    bag.stepForwardAll(false);
    scheduler.runPending();
    EXPECT_DOUBLE_EQ(bag.existingEngine(a.id)->playhead.seconds.get(), 1.0 + 1.0 / 24);
    EXPECT_DOUBLE_EQ(bag.existingEngine(b.id)->playhead.seconds.get(), 2.0 + 1.0 / 24);
    bag.pressL();
    bag.pressL();
    EXPECT_EQ(playerOf(b).rate(), 2.0);
    bag.cleanup();
    EXPECT_TRUE(bag.engines->empty());
}

}  // namespace korvel::cluster_engine_bag_test
