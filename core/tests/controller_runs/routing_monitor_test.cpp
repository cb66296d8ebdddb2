// Track routing edits, monitoring and room tone through the controller.

#include <gtest/gtest.h>

#include <random>

#include "core/controllers/smart_audio_runs.h"
#include "runs_fixture.h"

namespace korvel::testing {
namespace {

using RunsRoutingTest = RunsTest;

struct Range {
    double start, end;
    int64_t track;
    friend bool operator==(const Range&, const Range&) = default;
};

std::vector<Range> ranges(const SyncGroup& group) {
    std::vector<Range> out;
    for (const BlockOverride& o : group.manualBlockOverrides)
        out.push_back({o.startSeconds, o.endSeconds, o.trackIndex});
    return out;
}

TEST_F(RunsRoutingTest, RangeOverridesAreCutAroundANewRange) {
    struct Case {
        std::vector<Range> before;
        double start, end;
        int64_t track;
        std::vector<Range> after;
    };
    const std::vector<Case> cases = {
        {{{0, 3, 1}, {3.5, 5, 3}, {6, 7, 1}}, 2, 4, 2, {{0, 2, 1}, {2, 4, 2}, {4, 5, 3}, {6, 7, 1}}},
        {{{0, 10, 1}}, 4, 6, 2, {{0, 4, 1}, {4, 6, 2}, {6, 10, 1}}},  // split in two
        {{}, 5, 3, 1, {{3, 5, 1}}},                                   // times ordered
        {{}, 3, 3.05, 1, {}},                                         // too short
        {{{0, 2, 1}}, 2, 4, 2, {{0, 2, 1}, {2, 4, 2}}},               // touching: kept whole
        {{{2, 3, 1}}, 1, 4, 2, {{1, 4, 2}}},                          // inside: dropped
    };
    const SyncGroup base = group("A001.mov", {audio("T01.wav")});
    controller().syncGroups.set({base});
    for (const Case& c : cases) {
        std::vector<BlockOverride> before;
        for (const Range& r : c.before) before.push_back({Uuid::random(), r.start, r.end, r.track});
        changeClip(base.id, [&](SyncGroup& g) { g.manualBlockOverrides = before; });
        controller().addBlockOverride(base.id, c.start, c.end, c.track);
        EXPECT_EQ(ranges(groupAt(0)), c.after) << c.start << "–" << c.end;
    }
    // The left part keeps its identifier, the right part gets a new one.
    const Uuid original = Uuid::random();
    changeClip(base.id, [&](SyncGroup& g) { g.manualBlockOverrides = {{original, 0, 10, 1}}; });
    controller().addBlockOverride(base.id, 4, 6, 2);
    const auto& overrides = groupAt(0).manualBlockOverrides;
    EXPECT_EQ(overrides[0].id, original);
    EXPECT_NE(overrides[2].id, original);
    EXPECT_EQ(controller().undoManager.undoActionName(), "Add Range Override");
}

TEST_F(RunsRoutingTest, TheFirstToggleSeedsTheActiveSetAndSoloingIsNotUndoable) {
    MediaAsset six = audio("T06.wav");
    six.channelCount = 6;
    MediaAsset unknown = audio("T00.wav");
    const SyncGroup analysed = group("A001.mov", {six});
    const SyncGroup fresh = group("A002.mov", {six});
    const SyncGroup uncounted = group("A003.mov", {unknown, unknown});
    controller().syncGroups.set({analysed, fresh, uncounted});
    SmartAudioResult result;
    for (const auto& [start, track] : {std::pair{0.0, 1}, {1.0, 2}, {2.0, 0}}) {
        BlockDecision block;
        block.startSeconds = start;
        block.endSeconds = start + 1;
        block.activeTrack = track;
        result.blocks.push_back(block);
    }
    controller().smartAudio.results.set({{analysed.id, result}});

    controller().toggleTrackActive(analysed.id, 1);
    EXPECT_EQ(groupAt(0).manualActiveTracks, (std::set<int64_t>{2}));
    EXPECT_EQ(groupAt(0).tracksManuallyEdited, true);
    controller().toggleTrackActive(fresh.id, 3);
    EXPECT_EQ(groupAt(1).manualActiveTracks, (std::set<int64_t>{1, 2, 4, 5, 6}));
    controller().toggleTrackActive(uncounted.id, 1);
    EXPECT_EQ(groupAt(2).manualActiveTracks, (std::set<int64_t>{2}));

    const std::size_t steps = controller().undoManager.undoCount();
    controller().soloAlgorithmInclusion(fresh.id, 2);
    EXPECT_EQ(groupAt(1).algorithmExcludedTracks, (std::set<int64_t>{1, 3, 4, 5, 6}));
    controller().soloTrackActive(fresh.id, 4);
    EXPECT_EQ(groupAt(1).manualActiveTracks, (std::set<int64_t>{4}));
    EXPECT_EQ(controller().undoManager.undoCount(), steps);

    // Only the analysed group is analysed again (its recording does not exist here, so the
    // run leaves an empty result).
    executor_.runUntilIdle();
    EXPECT_EQ(controller().smartAudio.results->size(), 1u);
}

TEST_F(RunsRoutingTest, ResettingTheMasterGainRecomputesItFromTheReading) {
    SyncGroup measured = group("A001.mov", {audio("T01.wav")});
    measured.measuredLUFS = -30.0;
    SyncGroup unmeasured = group("A002.mov", {audio("T02.wav")});
    controller().syncGroups.set({measured, unmeasured});
    controller().setMasterGain(measured.id, 30.0, false);  // by hand: not clamped
    EXPECT_EQ(groupAt(0).masterGainDB, 30.0);
    EXPECT_FALSE(groupAt(0).masterGainAuto);

    controller().resetMasterGain(measured.id);
    EXPECT_TRUE(groupAt(0).masterGainAuto);
    EXPECT_EQ(groupAt(0).masterGainDB, SmartAudioRuns::automaticMasterGain(-30.0, defaults_));
    controller().setMasterGain(unmeasured.id, 4.0, false);
    controller().resetMasterGain(unmeasured.id);
    EXPECT_TRUE(groupAt(1).masterGainAuto);
    EXPECT_EQ(groupAt(1).masterGainDB, 4.0);  // no reading: the next run computes it
}

TEST_F(RunsRoutingTest, PlaybackPrefersThePreviewThenTheSoloThenTheMixdown) {
    const SyncGroup g = group("A001.mov", {audio("T01.wav")});
    controller().syncGroups.set({g});
    auto& state = controller().smartAudio;
    state.viProcessedURLs.set({{g.id, "/r/preview.wav"}});
    state.soloMonitorTracks.set({{g.id, 2}});
    state.soloMonitorURLs.set({{g.id, "/r/solo.wav"}});
    state.mixdownURLs.set({{g.id, "/r/mix.wav"}});

    defaults_.set("playback.applySmartAudio", true);
    EXPECT_EQ(controller().playbackAudioURL(g.id), std::filesystem::path("/r/preview.wav"));
    defaults_.set("playback.applySmartAudio", false);
    EXPECT_EQ(controller().playbackAudioURL(g.id), std::filesystem::path("/r/solo.wav"));
    state.soloMonitorURLs.set({});  // a solo mark without its render falls through
    EXPECT_EQ(controller().playbackAudioURL(g.id), std::filesystem::path("/r/mix.wav"));
    state.mixdownURLs.set({});
    EXPECT_EQ(controller().playbackAudioURL(g.id), std::nullopt);

    // A preview run with the setting off removes the preview.
    controller().runVoiceIsolationForGroup(g.id);
    executor_.runUntilIdle();
    EXPECT_TRUE(state.viProcessedURLs->empty());
}

TEST_F(RunsRoutingTest, SoloAndPreviewRenderFromTheRecording) {
    scanShootingDay();
    const Uuid id = clip("A001.mov").id;
    auto& state = controller().smartAudio;
    controller().toggleSoloMonitor(id, 2);
    EXPECT_EQ(state.soloMonitorTracks->at(id), 2);  // marked before the render
    executor_.runUntilIdle();
    ASSERT_TRUE(state.soloMonitorURLs->contains(id));
    EXPECT_TRUE(std::filesystem::exists(state.soloMonitorURLs->at(id)));
    controller().toggleSoloMonitor(id, 2);  // the same track again ends the solo
    executor_.runUntilIdle();
    EXPECT_FALSE(state.soloMonitorTracks->contains(id));
    EXPECT_FALSE(state.soloMonitorURLs->contains(id));

    // Two preview runs with nothing changed render once; another gain renders again.
    defaults_.set("playback.applySmartAudio", true);
    int renders = 0;
    Subscription watch = state.objectDidChange().subscribe([&](std::string_view field) {
        if (field == "viProcessedURLs") ++renders;
    });
    controller().runVoiceIsolationForGroup(id);
    executor_.runUntilIdle();
    controller().runVoiceIsolationForGroup(id);
    executor_.runUntilIdle();
    EXPECT_EQ(renders, 1);
    ASSERT_TRUE(state.viProcessedURLs->contains(id));
    EXPECT_TRUE(std::filesystem::exists(state.viProcessedURLs->at(id)));
    changeClip(id, [](SyncGroup& g) { g.masterGainDB = 3.0; });
    controller().runVoiceIsolationForGroup(id);
    executor_.runUntilIdle();
    EXPECT_EQ(renders, 2);
    // The Drama amounts, unless the preset is exactly "Cinematic" or "Documentary".
    EXPECT_EQ(ImportController::voiceIsolationSettings(SmartAudioPreset::drama, 3.0),
              (VoiceIsolationProcessor::Settings{0.40, 0.25, 0.25, 3.0}));
}

TEST_F(RunsRoutingTest, ABuiltRoomToneReplacesTheScenesEarlierOnes) {
    // A recording with quiet stretches long enough for room tone.
    std::filesystem::create_directories(sound());
    std::mt19937 random(99);
    writeRecording(sound() / "T09.wav", 0, 1, [&](int64_t frame, int) {
        const bool quiet = frame >= 48000 && frame < 4 * 48000;  // 1 s … 4 s
        return std::normal_distribution<float>(0.0f, quiet ? 0.0003f : 0.1f)(random);
    });
    MediaAsset recording(Uuid::random(), sound() / "T09.wav", AssetKind::audio);
    recording.channelCount = 1;
    SyncGroup scene2 = group("A001.mov", {recording});
    scene2.aleMetadata = std::map<std::string, std::string>{{"Scene", "2"}};
    controller().syncGroups.set({scene2, group("A002.mov", {recording}, MatchStatus::unmatched())});
    controller().wildTracks.set({WildTrack(audio("12=Atmo.wav")), WildTrack(audio("T05.wav")),
                                 WildTrack(audio("2=Atmo.wav"))});

    std::map<std::string, std::vector<AtmoCandidate>> found;
    controller().scanAtmoCandidates([&](auto candidates) { found = std::move(candidates); });
    executor_.runUntilIdle();
    ASSERT_EQ(found.size(), 1u);
    ASSERT_FALSE(found["2"].empty());

    std::optional<ImportController::AtmoBuild> built;
    controller().buildAtmo("2", found["2"], 3.0, folder_.path() / "atmo", "effects.atmosphere",
                           [&](ImportController::AtmoBuild build) { built = std::move(build); });
    executor_.runUntilIdle();
    ASSERT_TRUE(built && built->result) << (built ? built->error : "");
    // Scene 2's earlier room tone goes; scene 12's stays although its name holds "2=Atmo".
    ASSERT_EQ(controller().wildTracks->size(), 3u);
    EXPECT_EQ(controller().wildTracks->at(0).displayName(), "12=Atmo");
    EXPECT_EQ(controller().wildTracks->at(1).displayName(), "T05");
    EXPECT_EQ(controller().wildTracks->at(2).displayName(), "2=Atmo");
    EXPECT_EQ(controller().wildTracks->at(2).audio().url(), built->result->audioURL);
    EXPECT_TRUE(controller().wildTracks->at(2).isApproved);

    // A failed build leaves the list as it was.
    const auto before = *controller().wildTracks;
    controller().buildAtmo("2", {}, 3.0, folder_.path() / "atmo", "effects.atmosphere",
                           [&](ImportController::AtmoBuild build) { built = std::move(build); });
    executor_.runUntilIdle();
    EXPECT_FALSE(built->result);
    EXPECT_FALSE(built->error.empty());
    EXPECT_EQ(*controller().wildTracks, before);
}

}  // namespace
}  // namespace korvel::testing
