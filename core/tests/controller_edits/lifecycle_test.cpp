// The controller's state, change announcements, derived counts and reset.
#include <string>
#include <thread>
#include <vector>

#include "controller_fixture.h"

namespace korvel::testing {
namespace {

using Case = MatchStatus::Case;

TEST_F(ControllerTest, NewControllerStartsEmptyWithNothingToUndo) {
    auto& c = controller();
    EXPECT_TRUE(c.syncGroups->empty());
    EXPECT_EQ(*c.scanState, ScanState::idle);
    EXPECT_EQ(*c.progress, ScanProgress::idle);
    EXPECT_FALSE(c.undoManager.canUndo());
    EXPECT_FALSE(c.undoManager.canRedo());
    EXPECT_EQ(c.undoManager.undoMenuItemTitle(), "Undo");
    EXPECT_EQ(c.undoManager.redoMenuItemTitle(), "Redo");
    EXPECT_FALSE(c.lastUndoActionName());
    EXPECT_EQ(c.lastUndoRegistrationTime(), distantPast);
    EXPECT_EQ(c.matchedCount() + c.unmatchedCount() + c.projectedMulticamCount(), 0u);
}

// Status, whether the group has a recording, and the counts it falls into.
TEST_F(ControllerTest, CountsFollowStatusAndRecordings) {
    struct Row {
        MatchStatus status;
        bool hasRecording;
        bool exportable, unmatched, syncClip, mos;
    };
    const std::vector<Row> rows{
        {MatchStatus::matched(), true, true, false, true, false},
        {MatchStatus::matched(), false, true, false, false, true},
        {MatchStatus::mos(), true, true, false, true, false},
        {MatchStatus::mos(), false, true, false, false, true},
        {MatchStatus::splitRecording(2), true, true, false, true, false},
        {MatchStatus::manual(), true, true, false, true, false},
        {MatchStatus::ambiguous(2), true, false, true, false, false},
        {MatchStatus::unmatched(), false, false, true, false, false},
    };
    std::vector<SyncGroup> groups;
    std::size_t exportable = 0, unmatched = 0, syncClips = 0, mos = 0;
    for (const auto& row : rows) {
        std::vector<MediaAsset> recordings;
        if (row.hasRecording) recordings.push_back(audio("r.wav"));
        groups.push_back(group("c.mov", recordings, row.status));
        exportable += row.exportable;
        unmatched += row.unmatched;
        syncClips += row.syncClip;
        mos += row.mos;
    }
    groups[0].aleMetadata = std::map<std::string, std::string>{{"Scene", "1"}};
    groups[1].aleMetadata = std::map<std::string, std::string>{};  // empty counts as none
    groups[2].lockitMetadata = std::map<std::string, std::string>{{"scene", "1"}};
    auto& c = controller();
    c.syncGroups.set(groups);
    EXPECT_EQ(c.matchedCount(), exportable);
    EXPECT_EQ(c.unmatchedCount(), unmatched);
    EXPECT_EQ(c.syncClipCount(), syncClips);
    EXPECT_EQ(c.mosCount(), mos);
    EXPECT_EQ(c.syncClipCount() + c.mosCount(), c.matchedCount());
    EXPECT_EQ(c.aleMetadataClipCount(), 1u);
    EXPECT_EQ(c.lockitMetadataClipCount(), 1u);
}

TEST_F(ControllerTest, ChildChangesAreAnnouncedByTheControllerBeforeAndAfter) {
    auto& c = controller();
    std::vector<std::string> seen;
    auto will = c.objectWillChange().subscribe([&](std::string_view field) {
        seen.push_back("will " + std::string(field) + " " +
                       (*c.smartAudio.isAnalyzing ? "on" : "off"));
    });
    auto did = c.objectDidChange().subscribe(
        [&](std::string_view field) { seen.push_back("did " + std::string(field)); });
    c.smartAudio.isAnalyzing.set(true);
    c.project.currentURL.set("/tmp/a.korvelsync");
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "will smartAudio.isAnalyzing off", "did smartAudio.isAnalyzing",
                        "will project.currentURL on", "did project.currentURL"}));
    will.cancel();
    seen.clear();
    c.smartAudio.isAnalyzing.set(false);
    EXPECT_EQ(seen, (std::vector<std::string>{"did smartAudio.isAnalyzing"}));
}

TEST_F(ControllerTest, ResetClearsTheSessionFieldsOneByOneAndKeepsTheRest) {
    auto& c = controller();
    c.videoFolderURL.set("/media/video");
    c.syncGroups.set({group("A.mov")});
    c.wildTracks.set({WildTrack(audio("w.wav"))});
    c.scanState.set(ScanState::done);
    c.lockitSyncStatus.set("Synced 3 clips");
    c.project.currentURL.set("/tmp/p.korvelsync");
    c.smartAudio.mixdownURLs.modify([&](auto& map) { map[Uuid::random()] = "/tmp/m.wav"; });
    c.toggleApproved(groupAt(0).id);
    std::vector<std::string> fields;
    auto sub =
        c.objectWillChange().subscribe([&](std::string_view field) { fields.emplace_back(field); });
    c.reset();
    EXPECT_EQ(fields, (std::vector<std::string>{"videoFolderURL", "audioFolderURL", "scanState",
                                                "progress", "discoveryResult", "scanResult",
                                                "syncGroups", "wildTracks", "aleFile", "aleFileURL",
                                                "aleImportError", "aleMatchStatus"}));
    EXPECT_TRUE(c.syncGroups->empty() && c.wildTracks->empty());
    EXPECT_EQ(*c.scanState, ScanState::idle);
    EXPECT_EQ(*c.lockitSyncStatus, "Synced 3 clips");
    EXPECT_TRUE(c.project.currentURL->has_value());
    EXPECT_EQ(c.smartAudio.mixdownURLs->size(), 1u);
    EXPECT_TRUE(c.undoManager.canUndo());
}

TEST_F(ControllerTest, EveryUndoableEditAsksForASessionFirst) {
    auto& c = controller();
    c.syncGroups.set({group("A.mov")});
    std::vector<std::size_t> stepsWhenAsked;
    c.setSessionNeededHandler([&] { stepsWhenAsked.push_back(c.undoManager.undoCount()); });
    c.toggleApproved(groupAt(0).id);
    c.toggleApproved(Uuid::random());
    EXPECT_EQ(stepsWhenAsked, (std::vector<std::size_t>{0, 1}));
}

TEST_F(ControllerTest, BackgroundResultsAreDroppedOnceTheControllerIsGone) {
    auto& c = controller();
    c.syncGroups.set({group("A.mov", {audio("missing.wav")})});
    bool done = false;
    c.autoDetectAudioAnchorIfMissing(groupAt(0).id, [&] { done = true; });
    EXPECT_FALSE(done);  // never inside the call
    controller_.reset();
    executor_.runUntilIdle();
    EXPECT_FALSE(done);
}

TEST_F(ControllerTest, RunLoopDeliversBackgroundResultsOnTheOwnersThread) {
    RunLoopExecutor loop;  // background work on threads of its own
    const auto owner = std::this_thread::get_id();
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        deliver(
            loop, [] { return std::this_thread::get_id(); },
            [&](std::thread::id worker) {
                EXPECT_EQ(std::this_thread::get_id(), owner);
                seen.push_back(worker == owner ? "owner" : "worker");
            });
    }
    loop.runUntilIdle();
    EXPECT_EQ(seen, std::vector<std::string>(4, "worker"));
    EXPECT_TRUE(loop.isIdle());
}

}  // namespace
}  // namespace korvel::testing
