// Snapshot undo: merge windows on the injected clock, undo and redo through one restore
// operation, the 50-step history and what an undo empties.
#include <functional>
#include <string>
#include <vector>

#include "controller_fixture.h"

namespace korvel::testing {
namespace {

class UndoTest : public ControllerTest {
  protected:
    UndoTest() {
        controller().syncGroups.set({group("A001C001.mov"), group("A001C002.mov")});
        first = groupAt(0).id;
    }
    double offset() { return groupAt(0).manualAudioOffsetSeconds; }

    Uuid first;
};

TEST_F(UndoTest, FiveNudgesATenthApartAreOneStep) {
    auto& c = controller();
    const auto before = groupsJson();
    for (int i = 0; i < 5; ++i) {
        if (i > 0) clock_.advance(0.1);
        c.adjustAudioOffset(first, 0.04);
    }
    EXPECT_NEAR(offset(), 0.2, 1e-12);
    EXPECT_EQ(c.undoManager.undoCount(), 1u);
    EXPECT_EQ(c.undoManager.undoMenuItemTitle(), "Undo Adjust Audio Offset");
    c.undo();
    EXPECT_EQ(groupsJson(), before);
    EXPECT_FALSE(c.undoManager.canUndo());
}

// Gaps between two calls of one action and whether the second merges.
TEST_F(UndoTest, MergeWindowIsStrictAndSlides) {
    struct Case {
        const char* what;
        std::vector<double> gaps;  // seconds before each call after the first
        std::size_t steps;
    };
    const std::vector<Case> cases{
        {"0.3 s apart", {0.3}, 1},
        {"exactly the window", {0.5}, 2},
        {"just inside", {0.4999}, 1},
        {"sliding for five seconds", std::vector<double>(12, 0.4), 1},
        {"a pause after a burst", {0.4, 0.4, 0.6}, 2},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        auto& c = controller();
        c.clearUndoHistory();
        c.adjustAudioOffset(first, 0.01);
        for (double gap : test.gaps) {
            clock_.advance(gap);
            c.adjustAudioOffset(first, 0.01);
        }
        EXPECT_EQ(c.undoManager.undoCount(), test.steps);
        clock_.advance(10);
    }
}

TEST_F(UndoTest, ZeroWindowAndAnotherNameNeverMerge) {
    auto& c = controller();
    c.toggleApproved(first);
    c.toggleApproved(first);  // same instant, window 0
    EXPECT_EQ(c.undoManager.undoCount(), 2u);
    c.adjustAudioOffset(first, 0.1);
    clock_.advance(0.1);
    c.setAudioAnchor(first, 1.5);
    clock_.advance(0.1);
    c.adjustAudioOffset(first, 0.1);
    EXPECT_EQ(c.undoManager.undoCount(), 5u);
}

TEST_F(UndoTest, UndoOfRenamesWithinTheWindowRestoresTheNameBeforeBoth) {
    auto& c = controller();
    c.setManualClipName(first, "Take One");
    clock_.advance(5);
    c.setManualClipName(first, "Scene 4");
    clock_.advance(0.9);
    c.setManualClipName(first, "Scene 4A");
    EXPECT_EQ(groupAt(0).manualClipName, "Scene 4A");
    c.undo();
    EXPECT_EQ(groupAt(0).manualClipName, "Take One");
}

// Fills every Smart Audio map of the first group.
void fillSmartAudio(ImportController& c, const Uuid& id) {
    c.smartAudio.results.modify([&](auto& map) { map[id] = SmartAudioResult{}; });
    c.smartAudio.mixdownURLs.modify([&](auto& map) { map[id] = "/tmp/mix.wav"; });
    c.smartAudio.soloMonitorURLs.modify([&](auto& map) { map[id] = "/tmp/solo.wav"; });
    c.smartAudio.soloMonitorTracks.modify([&](auto& map) { map[id] = 2; });
    c.smartAudio.viProcessedURLs.modify([&](auto& map) { map[id] = "/tmp/vi.wav"; });
}

void expectStaleStateEmptied(const ImportController& c) {
    EXPECT_TRUE(c.smartAudio.results->empty());
    EXPECT_TRUE(c.smartAudio.mixdownURLs->empty());
    EXPECT_TRUE(c.smartAudio.soloMonitorURLs->empty());
    EXPECT_TRUE(c.smartAudio.soloMonitorTracks->empty());
    EXPECT_EQ(c.smartAudio.viProcessedURLs->size(), 1u);
}

TEST_F(UndoTest, UndoAndRedoAlternateAndEmptyStaleSmartAudioState) {
    auto& c = controller();
    c.toggleApproved(first);
    clock_.advance(1);
    c.setAudioAnchor(first, 2.0);
    clock_.advance(1);
    c.setManualClipName(first, "Hero");
    const auto afterThird = groupsJson();

    fillSmartAudio(c, first);
    c.undo();
    EXPECT_FALSE(groupAt(0).manualClipName);
    EXPECT_EQ(c.undoManager.redoMenuItemTitle(), "Redo Rename Clip");
    expectStaleStateEmptied(c);

    fillSmartAudio(c, first);
    c.redo();
    EXPECT_EQ(groupsJson(), afterThird);
    EXPECT_EQ(c.undoManager.undoMenuItemTitle(), "Undo Rename Clip");
    EXPECT_FALSE(c.undoManager.canRedo());
    expectStaleStateEmptied(c);
}

// An edit of the same name right after an undo is a step of its own, and empties redo: it
// never folds into the step that was undone.
TEST_F(UndoTest, NoMergeAcrossAnUndoOrRedo) {
    auto& c = controller();
    c.adjustAudioOffset(first, 0.5);
    clock_.advance(0.1);
    c.undo();
    clock_.advance(0.1);
    c.adjustAudioOffset(first, 0.04);
    EXPECT_NEAR(offset(), 0.04, 1e-12);
    EXPECT_EQ(c.undoManager.undoCount(), 1u);
    EXPECT_FALSE(c.undoManager.canRedo());
    c.undo();
    EXPECT_EQ(offset(), 0);

    c.redo();
    clock_.advance(0.1);
    c.adjustAudioOffset(first, 0.04);  // within the window of the redone step
    EXPECT_EQ(c.undoManager.undoCount(), 2u);
    c.undo();
    EXPECT_NEAR(offset(), 0.04, 1e-12);
}

// The clips and the wild tracks as one document, every field of both included.
nlohmann::json sessionJson(const ImportController& c) {
    nlohmann::json tracks = nlohmann::json::array();
    for (const WildTrack& track : *c.wildTracks) tracks.push_back(track.toJson());
    return {{"groups", SyncGroup::listToJson(*c.syncGroups)}, {"wildTracks", tracks}};
}

// How many times each recording of `recordings` is held, by the clips and the wild tracks
// together; each is to be held once.
std::vector<int> holdings(const ImportController& c, const std::vector<MediaAsset>& recordings) {
    std::vector<int> counts;
    for (const MediaAsset& recording : recordings) {
        int count = 0;
        for (const SyncGroup& group : *c.syncGroups)
            for (const AudioMatch& match : group.audioMatches) count += match.audio.id() == recording.id();
        for (const WildTrack& track : *c.wildTracks) count += track.id() == recording.id();
        counts.push_back(count);
    }
    return counts;
}

// The steps that move a recording between a clip and the wild tracks: undo gives back both as
// they were, redo both as the step left them, and no recording is lost or held twice on the way.
TEST_F(UndoTest, StepsThatMoveRecordingsGiveBackTheClipsAndTheWildTracksTogether) {
    const auto take = audio("take.wav"), wild = audio("wild.wav"), room = audio("room.wav");
    const std::vector<MediaAsset> all{take, wild, room};
    const std::vector<int> once{1, 1, 1};
    struct Case {
        const char* action;
        std::function<void(ImportController&, const Uuid& clip)> step;
    };
    const std::vector<Case> cases{
        {"Attach Audio", [&](ImportController& c, const Uuid& clip) { c.attachAudioToGroup(clip, wild); }},
        {"Remove Audio Match",
         [&](ImportController& c, const Uuid& clip) {
             c.removeAudioMatch(clip, c.syncGroups->front().audioMatches.front().id);
         }},
        {"Remove Video From Sync", [&](ImportController& c, const Uuid& clip) { c.removeVideoFromSync(clip); }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.action);
        auto& c = controller();
        c.clearUndoHistory();
        c.syncGroups.set({group("A.mov", {take}), group("B.mov")});
        WildTrack named(wild, "Wind in the trees");
        named.isApproved = true;
        c.wildTracks.set({WildTrack(room), named});
        const Uuid clip = groupAt(0).id;
        const auto before = sessionJson(c);

        clock_.advance(1);
        test.step(c, clip);
        const auto after = sessionJson(c);
        ASSERT_NE(after, before);
        EXPECT_EQ(holdings(c, all), once);
        EXPECT_EQ(c.undoManager.undoActionName(), test.action);
        for (int round = 0; round < 2; ++round) {
            c.undo();
            EXPECT_EQ(sessionJson(c), before) << "undo " << round;
            EXPECT_EQ(holdings(c, all), once);
            c.redo();
            EXPECT_EQ(sessionJson(c), after) << "redo " << round;
            EXPECT_EQ(holdings(c, all), once);
        }
    }
}

// A wild track made outside the history (a room-tone build) is no step's: an undo of an earlier
// step keeps it, and one it replaced (a rebuild of the scene's room tone) does not come back.
TEST_F(UndoTest, WildTracksMadeOutsideTheHistoryOutliveAnUndo) {
    auto& c = controller();
    const auto wild = audio("wild.wav"), oldTone = audio("ROOMTONE_SC1.wav"), newTone = audio("ROOMTONE_SC1.wav");
    c.wildTracks.set({WildTrack(wild), WildTrack(oldTone)});
    c.attachAudioToGroup(first, wild);
    c.wildTracks.modify([&](std::vector<WildTrack>& tracks) {
        tracks = {WildTrack(newTone), WildTrack(audio("ROOMTONE_SC2.wav"))};
    });
    const auto names = [&] {
        std::vector<std::string> shown;
        for (const WildTrack& track : *c.wildTracks) shown.push_back(track.customName + (track.id() == newTone.id() ? "*" : ""));
        return shown;
    };
    c.undo();
    EXPECT_TRUE(groupAt(0).audioMatches.empty());
    EXPECT_EQ(names(), (std::vector<std::string>{"wild", "ROOMTONE_SC1*", "ROOMTONE_SC2"}));
    c.redo();
    EXPECT_EQ(groupAt(0).audioMatches.size(), 1u);
    EXPECT_EQ(names(), (std::vector<std::string>{"ROOMTONE_SC1*", "ROOMTONE_SC2"}));
}

TEST_F(UndoTest, HistoryKeepsTheLatestFiftySteps) {
    auto& c = controller();
    for (int i = 1; i <= 51; ++i) {
        c.setManualClipName(first, "Name " + std::to_string(i));
        clock_.advance(2);
    }
    EXPECT_EQ(c.undoManager.undoCount(), 50u);
    while (c.undoManager.canUndo()) c.undo();
    EXPECT_EQ(groupAt(0).manualClipName, "Name 1");  // the first step was dropped
}

TEST_F(UndoTest, UnknownIdentifierStillRegistersAStepThatRestoresTheSameList) {
    auto& c = controller();
    const auto before = groupsJson();
    c.toggleLocked(Uuid::random());
    EXPECT_EQ(c.undoManager.undoActionName(), "Toggle Lock");
    fillSmartAudio(c, first);
    c.undo();
    EXPECT_EQ(groupsJson(), before);
    expectStaleStateEmptied(c);
}

TEST_F(UndoTest, ClearingTheHistoryForgetsStepsAndTheMergeState) {
    auto& c = controller();
    c.adjustAudioOffset(first, 0.1);
    c.clearUndoHistory();
    EXPECT_FALSE(c.undoManager.canUndo());
    EXPECT_FALSE(c.lastUndoActionName());
    c.adjustAudioOffset(first, 0.1);  // same instant: a new step all the same
    EXPECT_EQ(c.undoManager.undoCount(), 1u);
}

}  // namespace
}  // namespace korvel::testing
