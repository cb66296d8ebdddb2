// The controller's scan and Smart Audio runs on a shooting day written at test time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/audio/audio_file.h"
#include "core/controllers/smart_audio_runs.h"
#include "core/services/smart_audio/lufs_meter.h"
#include "runs_fixture.h"

namespace korvel::testing {
namespace {

// Every announced change of the controller after it happened, as "field" or "field=value"
// for the scan's state and progress.
struct ChangeLog {
    std::vector<std::string> entries;
    Subscription subscription;

    explicit ChangeLog(ImportController& controller) {
        subscription = controller.objectDidChange().subscribe([this, &controller](std::string_view field) {
            std::string entry(field);
            if (field == "scanState") entry += "=" + std::to_string(static_cast<int>(*controller.scanState));
            if (field == "progress")
                entry += "=" + controller.progress->phase + " " +
                         std::to_string(controller.progress->current) + "/" +
                         std::to_string(controller.progress->total);
            entries.push_back(entry);
        });
    }
};

using RunsScanTest = RunsTest;

TEST_F(RunsScanTest, ScanPublishesEachStepInOrderAndKeepsWildTrackNamesOnARescan) {
    writeShootingDay();
    controller().videoFolderURL.set(camera());
    controller().audioFolderURL.set(sound());
    ChangeLog log(controller());
    controller().startScan();
    executor_.runUntilIdle();

    const std::vector<std::string> expected = {
        "scanState=1", "progress= 0/0", "scanFolder", "scanFolder", "scanFolder", "discoveryResult", "scanState=2",
        "progress=Probing video files 1/5", "progress=Probing video files 2/5",
        "progress=Probing audio files 3/5", "progress=Probing audio files 4/5",
        "progress=Probing audio files 5/5", "scanResult", "scanState=3",
        "progress=Matching by timecode 0/0", "syncGroups", "wildTracks", "scanState=4",
        "progress= 0/0"};
    EXPECT_EQ(log.entries, expected);
    ASSERT_EQ(controller().syncGroups->size(), 2u);
    EXPECT_EQ(clip("A001.mov").audioMatches.at(0).audio.filename(), "T01.wav");
    ASSERT_EQ(controller().wildTracks->size(), 1u);
    EXPECT_EQ(controller().wildTracks->front().displayName(), "ATMO");

    // The user's name and approval of a wild track survive a rescan of unchanged files.
    controller().wildTracks.modify([](std::vector<WildTrack>& tracks) {
        tracks.front().customName = "Room tone 12";
        tracks.front().isApproved = true;
    });
    controller().startScan();
    executor_.runUntilIdle();
    ASSERT_EQ(controller().wildTracks->size(), 1u);
    EXPECT_EQ(controller().wildTracks->front().customName, "Room tone 12");
    EXPECT_TRUE(controller().wildTracks->front().isApproved);
}

TEST_F(RunsScanTest, FoldersWithoutMediaEndTheScanAndKeepTheSession) {
    scanShootingDay();
    const auto groupsBefore = groupsJson();
    const auto empty = folder_.path() / "empty";
    std::filesystem::create_directories(empty);
    controller().videoFolderURL.set(empty);
    controller().audioFolderURL.set(empty);
    defaults_.set("smartAudioMode", "standard");
    controller().startScan();
    executor_.runUntilIdle();

    EXPECT_EQ(*controller().scanState, ScanState::done);
    ASSERT_TRUE(controller().scanResult->has_value());
    EXPECT_EQ((*controller().scanResult)->totalFiles(), 0u);
    EXPECT_EQ((*controller().scanResult)->scanDuration, 0.0);
    EXPECT_EQ(groupsJson(), groupsBefore);
    EXPECT_EQ(controller().wildTracks->size(), 1u);
    EXPECT_TRUE(controller().smartAudio.results->empty());  // no run started

    // Without a folder nothing happens at all.
    controller().videoFolderURL.set(std::nullopt);
    controller().audioFolderURL.set(std::nullopt);
    EXPECT_FALSE(controller().canScan());
    controller().scanState.set(ScanState::idle);
    controller().startScan();
    executor_.runUntilIdle();
    EXPECT_EQ(*controller().scanState, ScanState::idle);
}

TEST_F(RunsScanTest, AScanAnalysesOnlyInTheModeTheSettingNames) {
    writeShootingDay();
    for (const auto& [mode, analysed] : std::vector<std::pair<std::string, bool>>{
             {"OFF", false}, {"studio mode", false}, {"studio", true}}) {
        defaults_.set("smartAudioMode", mode);
        controller().smartAudio.results.set({});
        controller().videoFolderURL.set(camera());
        controller().audioFolderURL.set(sound());
        controller().startScan();
        executor_.runUntilIdle();
        // Both clips have a recording: both are analysed.
        EXPECT_EQ(controller().smartAudio.results->size(), analysed ? 2u : 0u) << mode;
        EXPECT_FALSE(*controller().smartAudio.isAnalyzing);
    }
}

TEST_F(RunsScanTest, GroupRunRoutesMeasuresAndSetsAnAutomaticGainOnlyFromAReading) {
    scanShootingDay();
    const Uuid loud = clip("A001.mov").id;
    const Uuid silent = clip("A002.mov").id;
    changeClip(silent, [](SyncGroup& group) { group.masterGainDB = 1.5; });
    std::vector<bool> analysing;
    Subscription watch = controller().smartAudio.objectDidChange().subscribe([&](std::string_view field) {
        if (field == "isAnalyzing") analysing.push_back(*controller().smartAudio.isAnalyzing);
    });
    for (const Uuid& id : {loud, silent}) controller().runSmartAudioForGroup(id, false);
    executor_.runUntilIdle();
    EXPECT_EQ(analysing, (std::vector<bool>{true, true, false, false}));

    const SyncGroup& routed = clip("A001.mov");
    const SmartAudioResult& result = controller().smartAudio.results->at(loud);
    ASSERT_FALSE(result.blocks.empty());
    EXPECT_EQ(routed.manualActiveTracks, result.tracksToKeepActive());
    EXPECT_EQ(routed.tracksManuallyEdited, false);
    // The loudness is that of what plays, the routed mixdown (one channel of it), and the gain
    // follows from it.
    ASSERT_TRUE(routed.measuredLUFS);
    ASSERT_TRUE(controller().smartAudio.mixdownURLs->contains(loud));
    auto mixdown = AudioFileReader::open(controller().smartAudio.mixdownURLs->at(loud));
    ASSERT_TRUE(mixdown);
    std::vector<float> frames(static_cast<size_t>(mixdown->frameCount() * mixdown->channelCount()));
    ASSERT_EQ(mixdown->read(frames.data(), mixdown->frameCount()), mixdown->frameCount());
    std::vector<float> played(static_cast<size_t>(mixdown->frameCount()));
    for (size_t i = 0; i < played.size(); ++i)
        played[i] = frames[i * static_cast<size_t>(mixdown->channelCount())];
    const auto heard = LUFSMeter::measureBuffer({played}, mixdown->frameCount(), 1, mixdown->sampleRate());
    ASSERT_TRUE(heard);
    EXPECT_NEAR(*routed.measuredLUFS, *heard, 0.1);
    EXPECT_EQ(routed.masterGainDB, SmartAudioRuns::automaticMasterGain(routed.measuredLUFS, defaults_));
    EXPECT_TRUE(controller().smartAudio.mixdownURLs->contains(loud));
    EXPECT_TRUE(std::filesystem::exists(controller().smartAudio.mixdownURLs->at(loud)));

    // Digital silence gives no reading: no −70 LUFS stand-in and no +43 dB gain.
    EXPECT_EQ(clip("A002.mov").measuredLUFS, std::nullopt);
    EXPECT_EQ(clip("A002.mov").masterGainDB, 1.5);
}

TEST_F(RunsScanTest, RunOfAllGroupsKeepsHandChosenTracksUnlessForced) {
    scanShootingDay();
    const Uuid id = clip("A001.mov").id;
    changeClip(id, [](SyncGroup& group) {
        group.manualActiveTracks = {2};
        group.tracksManuallyEdited = true;
    });
    controller().runSmartAudioAnalysis(SmartAudioMode::standard, false);
    executor_.runUntilIdle();
    EXPECT_EQ(clip("A001.mov").manualActiveTracks, (std::set<int64_t>{2}));
    EXPECT_EQ(clip("A001.mov").measuredLUFS, std::nullopt);  // no loudness in this run
    ASSERT_EQ(controller().smartAudio.results->size(), 2u);

    controller().runSmartAudioAnalysis(SmartAudioMode::standard, true);
    executor_.runUntilIdle();
    EXPECT_EQ(clip("A001.mov").manualActiveTracks,
              controller().smartAudio.results->at(id).tracksToKeepActive());
    EXPECT_EQ(clip("A001.mov").tracksManuallyEdited, false);

    // Off empties the results and keeps the mixdowns.
    const auto mixdowns = *controller().smartAudio.mixdownURLs;
    ASSERT_FALSE(mixdowns.empty());
    controller().runSmartAudioAnalysis(SmartAudioMode::off, true);
    executor_.runUntilIdle();
    EXPECT_TRUE(controller().smartAudio.results->empty());
    EXPECT_EQ(*controller().smartAudio.mixdownURLs, mixdowns);
}

}  // namespace
}  // namespace korvel::testing
