// The per-clip edits: flags, anchors, names, pickups, MOS, locks, and their undo names.
#include <string>
#include <vector>

#include "controller_fixture.h"

namespace korvel::testing {
namespace {

class ClipFlagsTest : public ControllerTest {
  protected:
    // A group whose recording carries an iXML scene and take.
    static SyncGroup take(const std::string& name, std::optional<std::string> scene,
                          std::optional<std::string> takeText) {
        auto recording = audio(name + ".wav");
        IXMLData ixml;
        ixml.scene = std::move(scene);
        ixml.take = std::move(takeText);
        recording.ixmlData = ixml;
        return group(name + ".mov", {recording});
    }
    void setGroups(std::vector<SyncGroup> groups) {
        controller().syncGroups.set(std::move(groups));
    }
};

// Every edit with its action name, run on a fresh clip; each is its own undo step.
TEST_F(ClipFlagsTest, EachEditIsOneNamedStep) {
    using Edit = std::function<void(ImportController&, const Uuid&)>;
    const std::vector<std::pair<std::string, Edit>> edits{
        {"Set Audio Anchor", [](auto& c, auto& id) { c.setAudioAnchor(id, 1.0); }},
        {"Adjust Audio Offset", [](auto& c, auto& id) { c.adjustAudioOffset(id, 0.1); }},
        {"Reset Audio Offset", [](auto& c, auto& id) { c.resetAudioOffset(id); }},
        {"Toggle Approved", [](auto& c, auto& id) { c.toggleApproved(id); }},
        {"Rename Clip", [](auto& c, auto& id) { c.setManualClipName(id, "x"); }},
        {"Toggle Pickup", [](auto& c, auto& id) { c.togglePickup(id); }},
        {"Mark Scene Pickups", [](auto& c, auto& id) { c.markScenePickupFromHere(id); }},
        {"Toggle MOS", [](auto& c, auto& id) { c.toggleMOS(id); }},
        {"Toggle Excluded", [](auto& c, auto& id) { c.toggleExcludedFromExport(id); }},
        {"Toggle Multicam Exclude", [](auto& c, auto& id) { c.toggleExcludedFromMulticam(id); }},
        {"Toggle Lock", [](auto& c, auto& id) { c.toggleLocked(id); }},
        {"Lock Cluster",
         [](auto& c, auto& id) { c.lockAllInCluster(id, GroupNaming::Source::video, {}); }},
        {"Change Sync Method", [](auto& c, auto& id) { c.setSyncMethod(id, SyncMethod::manual); }},
        {"Toggle Native MOS", [](auto& c, auto& id) { c.setGenerateNativeMOS(id, true); }},
        {"Toggle Project Rate Clip",
         [](auto& c, auto& id) { c.setGenerateProjectRateClip(id, true); }},
        {"Clear ALE Metadata", [](auto& c, auto& id) { c.clearALEMetadata(id); }},
        {"Clear Lockit Metadata", [](auto& c, auto& id) { c.clearLockitMetadata(id); }},
        {"Attach Audio", [](auto& c, auto& id) { c.attachAudioToGroup(id, audio("new.wav")); }},
        {"Remove Audio Match", [](auto& c, auto& id) { c.removeAudioMatch(id, Uuid::random()); }},
        {"Confirm Audio Matches", [](auto& c, auto& id) { c.confirmAmbiguousMatch(id); }},
        {"Remove Video From Sync", [](auto& c, auto& id) { c.removeVideoFromSync(id); }},
        {"Reset Clip", [](auto& c, auto& id) { c.resetClipToAutoSync(id); }},
        {"Re-sync Clip", [](auto& c, auto& id) { c.resyncClip(id); }},
        {"Set Sensor FPS", [](auto& c, auto& id) { c.setManualSensorFrameRate(id, 48.0); }},
    };
    auto& c = controller();
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        setGroups({take("A001C001", "12", "4")});
        c.clearUndoHistory();
        const auto before = groupsJson();
        edit(c, groupAt(0).id);
        EXPECT_EQ(c.undoManager.undoActionName(), name);
        EXPECT_EQ(c.undoManager.undoCount(), 1u);
        c.undo();
        EXPECT_EQ(groupsJson(), before);
    }
}

TEST_F(ClipFlagsTest, ClipNamesAreTrimmedOfSpacesAndTabsOnly) {
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases{
        {"  Hero Shot\t", "Hero Shot"},
        {" \t ", std::nullopt},
        {std::nullopt, std::nullopt},
        {"Wide\n", "Wide\n"},
    };
    setGroups({group("A.mov")});
    for (const auto& [given, stored] : cases) {
        controller().setManualClipName(groupAt(0).id, given);
        EXPECT_EQ(groupAt(0).manualClipName, stored) << given.value_or("(none)");
        clock_.advance(2);
    }
}

TEST_F(ClipFlagsTest, BlankWildTrackNameFallsBackToTheFileName) {
    auto& c = controller();
    c.wildTracks.set({WildTrack(audio("ROOM_01.take.wav"), "Room")});
    const Uuid id = c.wildTracks->front().id();
    c.renameWildTrack(id, "  Atmos \n");
    EXPECT_EQ(c.wildTracks->front().customName, "Atmos");
    clock_.advance(2);
    c.renameWildTrack(id, " \n ");
    EXPECT_EQ(c.wildTracks->front().customName, "ROOM_01.take");
    c.toggleWildTrackApproved(id);
    EXPECT_TRUE(c.wildTracks->front().isApproved);
    EXPECT_EQ(c.undoManager.undoActionName(), "Toggle Wild Track Approved");
}

TEST_F(ClipFlagsTest, ScenePickupsCompareTakesAsNumbersAndScenesExactly) {
    setGroups({take("t3", "12", "3"), take("t4", "12", "4"), take("t10", "12", "10"),
               take("t4A", "12", "4A"), take("s12A", "12A", "5"), take("sp", "12 ", "6"),
               take("sign", "12", "+7"), take("pad", "12", " 8")});
    controller().markScenePickupFromHere(groupAt(1).id);
    std::vector<bool> pickups;
    for (const auto& g : *controller().syncGroups) pickups.push_back(g.isPickup);
    EXPECT_EQ(pickups, (std::vector<bool>{false, true, true, false, false, false, true, false}));
}

TEST_F(ClipFlagsTest, ScenePickupsNeedANumericTakeOnTheReference) {
    setGroups({take("a", "12", std::nullopt), take("b", "12", "5"), take("c", "12", "4A")});
    controller().markScenePickupFromHere(groupAt(0).id);
    controller().markScenePickupFromHere(groupAt(2).id);
    for (const auto& g : *controller().syncGroups) EXPECT_FALSE(g.isPickup);
}

TEST_F(ClipFlagsTest, MOSTogglesOnlyClipsWithoutRecordings) {
    setGroups(
        {group("with.mov", {audio("a.wav")}), group("without.mov", {}, MatchStatus::ambiguous(2))});
    auto& c = controller();
    c.toggleMOS(groupAt(0).id);
    EXPECT_EQ(groupAt(0).matchStatus, MatchStatus::matched());
    c.toggleMOS(groupAt(1).id);
    EXPECT_EQ(groupAt(1).matchStatus, MatchStatus::mos());
    c.toggleMOS(groupAt(1).id);
    EXPECT_EQ(groupAt(1).matchStatus, MatchStatus::unmatched());
}

TEST_F(ClipFlagsTest, MulticamExclusionIsAlwaysPresentAfterAToggle) {
    setGroups({group("A.mov")});
    controller().toggleExcludedFromMulticam(groupAt(0).id);
    EXPECT_EQ(groupAt(0).isExcludedFromMulticamFlag, true);
    controller().toggleExcludedFromMulticam(groupAt(0).id);
    EXPECT_EQ(groupAt(0).isExcludedFromMulticamFlag, false);
}

TEST_F(ClipFlagsTest, LockCapturesAndUnlockClears) {
    setGroups({group("A.mov")});
    auto& c = controller();
    const Uuid id = groupAt(0).id;
    c.setAudioAnchor(id, 3.0);
    c.adjustAudioOffset(id, 0.25);
    c.toggleLocked(id);
    EXPECT_TRUE(groupAt(0).isLocked);
    EXPECT_EQ(groupAt(0).lockedAtAudioAnchor, 3.0);
    EXPECT_FALSE(groupAt(0).lockedAtPictureAnchor);
    EXPECT_EQ(groupAt(0).lockedAtManualOffset, 0.25);
    c.setAudioAnchor(id, 4.0);  // a locked clip still takes the edit
    EXPECT_EQ(groupAt(0).audioAnchorOffsetInAudioSeconds, 4.0);
    EXPECT_EQ(groupAt(0).lockedAtAudioAnchor, 3.0);
    c.toggleLocked(id);
    EXPECT_FALSE(groupAt(0).isLocked);
    EXPECT_EQ(groupAt(0).audioAnchorOffsetInAudioSeconds, 4.0);
    EXPECT_FALSE(groupAt(0).lockedAtAudioAnchor || groupAt(0).lockedAtManualOffset);
}

TEST_F(ClipFlagsTest, ClusterLockKeepsEarlierCapturesAndSkipsOtherClusters) {
    // Scene-take names: the A and B cameras of 12-4 form one cluster, 12-5 another.
    setGroups(
        {take("A001C001", "12", "4"), take("B001C001", "12", "4"), take("A001C002", "12", "5")});
    auto& c = controller();
    c.adjustAudioOffset(groupAt(1).id, 1.0);
    c.toggleLocked(groupAt(1).id);
    clock_.advance(1);
    c.adjustAudioOffset(groupAt(1).id, 1.0);
    c.adjustAudioOffset(groupAt(0).id, 0.5);
    c.lockAllInCluster(groupAt(0).id, GroupNaming::Source::sceneTake, std::nullopt);
    EXPECT_TRUE(groupAt(0).isLocked);
    EXPECT_EQ(groupAt(0).lockedAtManualOffset, 0.5);
    EXPECT_TRUE(groupAt(1).isLocked);
    EXPECT_EQ(groupAt(1).lockedAtManualOffset, 1.0);  // captured at its own earlier lock
    EXPECT_FALSE(groupAt(2).isLocked);
}

}  // namespace
}  // namespace korvel::testing
