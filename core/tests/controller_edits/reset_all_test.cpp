// Resetting every clip to automatic sync: one undo step, the routing choices stay, and only the
// clips that had a Smart Audio result are analysed again.
#include <string>
#include <vector>

#include "controller_fixture.h"

namespace korvel::testing {
namespace {

TEST_F(ControllerTest, ResetAllKeepsRoutingChoicesAndReanalysesOnlyAnalysedClips) {
    auto& c = controller();
    std::vector<SyncGroup> groups;
    for (const char* name : {"A.mov", "B.mov", "C.mov"}) {
        auto g = group(name, {audio(std::string(name) + ".wav")});
        g.isLocked = true;
        g.lockedAtManualOffset = 0.2;
        g.manualAudioOffsetSeconds = 0.2;
        g.isApproved = true;
        g.tracksManuallyEdited = true;
        g.manualActiveTracks = {1};
        g.algorithmExcludedTracks = {2};
        g.manualBlockOverrides = {BlockOverride{Uuid::random(), 0, 1, 1}};
        groups.push_back(g);
    }
    c.syncGroups.set(groups);
    c.toggleApproved(groupAt(2).id);  // the last undoable edit
    for (std::size_t i : {0u, 2u}) {
        c.smartAudio.results.modify([&](auto& map) { map[groupAt(i).id] = SmartAudioResult{}; });
    }
    int runsStarted = 0;
    auto runs = c.smartAudio.objectDidChange().subscribe([&](std::string_view field) {
        if (field == "isAnalyzing" && *c.smartAudio.isAnalyzing) ++runsStarted;
    });
    bool done = false;
    c.resetAllClipsToAutoSync([&] { done = true; });
    EXPECT_EQ(runsStarted, 0);  // the runs start after the call returns
    for (const auto& g : *c.syncGroups) {
        EXPECT_FALSE(g.isLocked || g.isApproved || g.lockedAtManualOffset);
        EXPECT_EQ(g.manualAudioOffsetSeconds, 0);
        EXPECT_EQ(g.tracksManuallyEdited, false);
        EXPECT_EQ(g.algorithmExcludedTracks, (std::set<int64_t>{2}));
        EXPECT_EQ(g.manualBlockOverrides.size(), 1u);
    }
    EXPECT_EQ(c.undoManager.undoActionName(), "Reset All Clips");
    executor_.runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_EQ(runsStarted, 2);

    c.undo();  // the reset alone is undone: the approval toggled before it is back
    auto approved = groups;
    approved[2].isApproved = !approved[2].isApproved;
    EXPECT_EQ(groupsJson(), json(approved));
    c.undo();
    EXPECT_EQ(groupsJson(), json(groups));
}

}  // namespace
}  // namespace korvel::testing
