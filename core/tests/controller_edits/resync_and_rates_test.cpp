// Resetting clips to automatic sync, matching them again, and the sensor frame rate.
#include <string>
#include <vector>

#include "controller_fixture.h"

namespace korvel::testing {
namespace {

// A clip with every hand-made decision set.
SyncGroup handEdited(SyncGroup group) {
    group.manualActiveTracks = {2};
    group.tracksManuallyEdited = true;
    group.manualAudioOffsetSeconds = 0.3;
    group.audioAnchorOffsetInAudioSeconds = 1.5;
    group.pictureClapAnchorSeconds = 2.5;
    group.isLocked = true;
    group.lockedAtAudioAnchor = 1.5;
    group.lockedAtPictureAnchor = 2.5;
    group.lockedAtManualOffset = 0.3;
    group.isApproved = true;
    group.manualBlockOverrides = {BlockOverride{Uuid::random(), 0, 1, 2}};
    group.algorithmExcludedTracks = {3};
    group.manualClipName = "Hero";
    group.isPickup = true;
    return group;
}

void expectAutomaticSync(const SyncGroup& g) {
    EXPECT_TRUE(g.manualActiveTracks.empty());
    EXPECT_EQ(g.tracksManuallyEdited, false);
    EXPECT_EQ(g.manualAudioOffsetSeconds, 0);
    EXPECT_FALSE(g.audioAnchorOffsetInAudioSeconds || g.pictureClapAnchorSeconds);
    EXPECT_FALSE(g.isLocked || g.isApproved);
    EXPECT_FALSE(g.lockedAtAudioAnchor || g.lockedAtPictureAnchor || g.lockedAtManualOffset);
    EXPECT_EQ(g.manualClipName, "Hero");
    EXPECT_TRUE(g.isPickup);
}

TEST_F(ControllerTest, ResetClipDropsHandMadeSyncOfALockedClip) {
    auto& c = controller();
    c.syncGroups.set({handEdited(group("A.mov", {audio("a.wav")})), group("B.mov")});
    const Uuid id = groupAt(0).id, other = groupAt(1).id;
    for (const auto& key : {id, other}) {
        c.smartAudio.results.modify([&](auto& map) { map[key] = SmartAudioResult{}; });
        c.smartAudio.viProcessedURLs.modify([&](auto& map) { map[key] = "/tmp/vi.wav"; });
    }
    c.resetClipToAutoSync(id);
    expectAutomaticSync(groupAt(0));
    EXPECT_TRUE(groupAt(0).manualBlockOverrides.empty());
    EXPECT_TRUE(groupAt(0).algorithmExcludedTracks.empty());
    EXPECT_EQ(c.smartAudio.results->size(), 1u);
    EXPECT_TRUE(c.smartAudio.results->contains(other));
    EXPECT_EQ(c.smartAudio.viProcessedURLs->size(), 2u);
    EXPECT_EQ(c.undoManager.undoActionName(), "Reset Clip");
}

TEST_F(ControllerTest, ResyncMatchesAgainstThePoolAndKeepsTheDecisions) {
    auto& c = controller();
    const auto wide = spanned(audio("wide.wav"), 36'000, 120);
    const auto hand = spanned(audio("hand.wav"), 50'000, 10);
    auto clip = handEdited(group("A.mov", {hand}, MatchStatus::manual()));
    clip.video = spanned(video("A.mov"), 36'010, 30);
    auto elsewhere = group("B.mov", {}, MatchStatus::unmatched());
    elsewhere.video = spanned(video("B.mov"), 80'000, 30);
    c.syncGroups.set({clip, elsewhere});
    ScanResult scanned;
    scanned.audioAssets = {wide, hand};
    c.scanResult.set(scanned);
    const Uuid id = groupAt(0).id;
    c.smartAudio.results.modify([&](auto& map) { map[id] = SmartAudioResult{}; });

    c.resyncClip(id);
    ASSERT_EQ(groupAt(0).audioMatches.size(), 1u);
    EXPECT_EQ(groupAt(0).audioMatches[0].audio.filename(), "wide.wav");
    EXPECT_EQ(groupAt(0).matchStatus, MatchStatus::matched());
    EXPECT_TRUE(groupAt(0).isLocked);
    EXPECT_EQ(groupAt(0).manualAudioOffsetSeconds, 0.3);
    EXPECT_TRUE(c.wildTracks->empty());  // the recording it lost does not return
    EXPECT_TRUE(c.smartAudio.results->empty());

    c.resyncAllClips();
    EXPECT_EQ(groupAt(0).audioMatches[0].audio.filename(), "wide.wav");
    EXPECT_TRUE(groupAt(1).audioMatches.empty());
    EXPECT_EQ(c.undoManager.undoCount(), 2u);
}

TEST_F(ControllerTest, ResyncWithAnEmptyPoolChangesNothingButRegistersTheAllStep) {
    auto& c = controller();
    c.syncGroups.set({group("A.mov", {}, MatchStatus::manual())});
    const auto before = groupsJson();
    c.resyncClip(groupAt(0).id);
    c.resyncAllClips();
    EXPECT_EQ(groupsJson(), before);
    EXPECT_EQ(c.undoManager.undoActionName(), "Re-sync All Clips");
}

// Project rate, sensor rate → verdict.
TEST_F(ControllerTest, SensorRateGivesAConfirmedVerdict) {
    struct Case {
        std::optional<double> project;
        double sensor;
        bool offspeed;
        double factor;
    };
    const std::vector<Case> cases{
        {24, 48, true, 2},
        {24, 24.5, true, 24.5 / 24},
        {24, 24.4, false, 24.4 / 24},
        {24, 23.976, false, 23.976 / 24},
        {std::nullopt, 50, true, 2},  // the others are at 25
    };
    auto& c = controller();
    for (const auto& test : cases) {
        auto clip = group("A.mov");
        clip.video.projectFrameRate = test.project;
        auto other = group("B.mov");
        other.video.projectFrameRate = 25;
        c.syncGroups.set({clip, other});
        c.setManualSensorFrameRate(groupAt(0).id, test.sensor);
        const auto& v = groupAt(0).video;
        EXPECT_EQ(v.sensorFrameRate, test.sensor);
        EXPECT_EQ(v.offspeedConfidence, OffspeedConfidence::confirmed(test.offspeed, test.factor))
            << test.sensor;
    }
}

TEST_F(ControllerTest, InferredProjectRateIsTheMostCommonOtherRate) {
    struct Case {
        std::vector<std::optional<double>> others;
        std::optional<double> own;
        double inferred;
    };
    const std::vector<Case> cases{
        {{25, 25, 25, 24}, std::nullopt, 25},
        {{std::nullopt, 0}, std::nullopt, 24},
        {{23.976, 23.976, 24}, std::nullopt, 23.976},
    };
    auto& c = controller();
    for (const auto& test : cases) {
        std::vector<SyncGroup> groups{group("own.mov")};
        for (auto rate : test.others) {
            groups.push_back(group("other.mov"));
            groups.back().video.projectFrameRate = rate;
        }
        c.syncGroups.set(groups);
        c.setManualSensorFrameRate(groupAt(0).id, 48);
        EXPECT_EQ(groupAt(0).video.projectFrameRate, test.inferred);
    }
}

TEST_F(ControllerTest, ClearingTheSensorRateClearsBothRatesAndLockedClipsStay) {
    auto& c = controller();
    auto clip = group("A.mov");
    clip.video.projectFrameRate = 24;
    clip.video.sensorFrameRate = 48;
    auto locked = clip;
    locked.id = Uuid::random();
    locked.isLocked = true;
    c.syncGroups.set({clip, locked});
    const Uuid id = groupAt(0).id;
    c.smartAudio.results.modify([&](auto& map) { map[id] = SmartAudioResult{}; });
    c.smartAudio.mixdownURLs.modify([&](auto& map) { map[id] = "/tmp/m.wav"; });
    c.setManualSensorFrameRate(id, std::nullopt);
    EXPECT_FALSE(groupAt(0).video.sensorFrameRate || groupAt(0).video.projectFrameRate);
    EXPECT_EQ(groupAt(0).video.offspeedConfidence, OffspeedConfidence::suspectedUnconfirmed(1.0));
    EXPECT_TRUE(c.smartAudio.mixdownURLs->empty());
    EXPECT_EQ(c.smartAudio.results->size(), 1u);  // the analysis stays
    c.setManualSensorFrameRate(groupAt(1).id, 120);
    EXPECT_EQ(groupAt(1).video.sensorFrameRate, 48);
}

}  // namespace
}  // namespace korvel::testing
