#include "core/controllers/smart_audio_runs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/platform/user_defaults.h"
#include "core/services/smart_audio/lufs_meter.h"
#include "core/services/smart_audio/smart_audio_router.h"
#include "smart_audio/smart_audio_fixtures.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

using testing::ScopedEnvironment;
using testing::ScopedTempFolder;

// A settings store of its own, with the given values.
struct Settings {
    ScopedTempFolder folder;
    UserDefaults defaults{folder / "defaults.json"};
    explicit Settings(const nlohmann::json& values = nlohmann::json::object()) {
        for (const auto& [key, value] : values.items()) defaults.set(key, value);
    }
};

TEST(SmartAudioRunsTest, ModesOfTheRunAfterAScanAndOfTheRunOfOneGroup) {
    struct Case {
        nlohmann::json stored;  // null: unset
        std::optional<SmartAudioMode> afterScan;
        SmartAudioMode groupRun;
    };
    const std::vector<Case> cases = {
        {nullptr, std::nullopt, SmartAudioMode::standard},
        {"off", std::nullopt, SmartAudioMode::standard},
        {"OFF", std::nullopt, SmartAudioMode::standard},
        {"studio", SmartAudioMode::studio, SmartAudioMode::studio},
        {"sTANDARD", SmartAudioMode::standard, SmartAudioMode::standard},
        {"Cinematic", SmartAudioMode::cinematic, SmartAudioMode::cinematic},
        {"custom", SmartAudioMode::custom, SmartAudioMode::custom},
        {"studio mode", std::nullopt, SmartAudioMode::standard},  // two words
        {"loud", std::nullopt, SmartAudioMode::standard},
        // The tag of a run of one group is trimmed; the word test after a scan is exact.
        {" studio ", std::nullopt, SmartAudioMode::studio},
    };
    for (const Case& c : cases) {
        Settings settings;
        if (!c.stored.is_null()) settings.defaults.set("smartAudioMode", c.stored);
        SCOPED_TRACE(c.stored.dump());
        EXPECT_EQ(SmartAudioRuns::afterScanMode(settings.defaults), c.afterScan);
        EXPECT_EQ(SmartAudioRuns::groupRunMode(settings.defaults), c.groupRun);
    }
}

TEST(SmartAudioRunsTest, MusicInTheStemsMakesTheRoutingOneStepMoreConservative) {
    struct Case {
        Aggressiveness base;
        std::optional<float> musicProbability;
        Aggressiveness expected;
    };
    const std::vector<Case> cases = {
        {Aggressiveness::inclusive, std::nullopt, Aggressiveness::inclusive},
        {Aggressiveness::inclusive, 0.3f, Aggressiveness::inclusive},
        {Aggressiveness::inclusive, 0.31f, Aggressiveness::balanced},
        {Aggressiveness::balanced, 0.31f, Aggressiveness::conservative},
        {Aggressiveness::conservative, 1.0f, Aggressiveness::conservative},
    };
    for (const Case& c : cases) {
        SmartAudioBlockSettings base;
        base.aggressiveness = c.base;
        base.blockMode = BlockMode::coarse;
        std::optional<StemMetrics> metrics;
        if (c.musicProbability) metrics = StemMetrics{{}, {}, {}, *c.musicProbability};
        const auto settings = SmartAudioRuns::blockSettingsForStems(base, metrics);
        EXPECT_EQ(settings.aggressiveness, c.expected);
        EXPECT_EQ(settings.blockMode, BlockMode::coarse);  // the other settings stay
    }
}

TEST(SmartAudioRunsTest, CandidateTracksLeaveOutTheExcludedOnes) {
    using Tracks = std::set<int64_t>;
    struct Case {
        Tracks excluded;
        int64_t channels;
        Tracks expected;
    };
    const std::vector<Case> cases = {
        {{}, 4, {}},              // nothing excluded: no restriction
        {{2}, 4, {1, 3, 4}},      //
        {{1, 2}, 2, {}},          // every track excluded: routes over all of them
        {{7}, 2, {1, 2}},         // numbers above the channel count change nothing
        {{1}, 0, {}},             // no track at all: no restriction
    };
    for (const Case& c : cases)
        EXPECT_EQ(SmartAudioRuns::candidateTracks(c.excluded, c.channels), c.expected);
}

SyncGroup groupWithRecording(const std::filesystem::path& file, std::optional<int64_t> channels,
                             MatchStatus status = MatchStatus::matched()) {
    MediaAsset audio(Uuid::random(), file, AssetKind::audio);
    audio.channelCount = channels;
    return SyncGroup(Uuid::random(), MediaAsset(Uuid::random(), "/v/A001.mov", AssetKind::video),
                     {AudioMatch(Uuid::random(), audio, 0.0, 10.0)}, status);
}

BlockDecision block(double start, double end, int64_t track) {
    BlockDecision decision;
    decision.startSeconds = start;
    decision.endSeconds = end;
    decision.activeTrack = track;
    return decision;
}

TEST(SmartAudioRunsTest, RoutedTracksAreWrittenBackUnlessChosenByHand) {
    SmartAudioResult routed;
    routed.blocks = {block(0, 2, 2), block(2, 4, 0), block(4, 6, 3), block(6, 8, 2)};
    SmartAudioResult silent;
    silent.blocks = {block(0, 2, 0), block(2, 4, -1)};

    struct Case {
        std::optional<bool> manuallyEdited;
        bool force;
        const SmartAudioResult* result;
        std::set<int64_t> expectedTracks;
        std::optional<bool> expectedFlag;
    };
    const std::vector<Case> cases = {
        {std::nullopt, false, &routed, {2, 3}, false},  // an unset flag is overwritten
        {false, false, &routed, {2, 3}, false},
        {true, false, &routed, {5}, true},               // chosen by hand: kept
        {true, true, &routed, {2, 3}, false},            // forced
        {std::nullopt, true, &silent, {5}, std::nullopt},  // no block names a track
    };
    for (const Case& c : cases) {
        SyncGroup group = groupWithRecording("/a/1.wav", 4);
        group.manualActiveTracks = {5};
        group.tracksManuallyEdited = c.manuallyEdited;
        const bool changed = SmartAudioRuns::writeBackActiveTracks(group, *c.result, c.force);
        EXPECT_EQ(group.manualActiveTracks, c.expectedTracks);
        EXPECT_EQ(group.tracksManuallyEdited, c.expectedFlag);
        EXPECT_EQ(changed, c.expectedTracks != std::set<int64_t>{5});
    }
}

TEST(SmartAudioRunsTest, AutomaticMasterGainNeedsAReadingAndStaysInTheSliderRange) {
    struct Case {
        std::optional<double> lufs;
        double target;
        double delta;
        std::optional<double> expected;
    };
    const std::vector<Case> cases = {
        {-30.0, -27.0, -6.0, 9.0},
        {-30.0, -27.0, -3.0, 6.0},
        {std::nullopt, -27.0, -6.0, std::nullopt},  // no reading: no gain (not +43 dB)
        {-70.0, -27.0, 0.0, 18.0},                  // clamped to the top of the range
        {0.0, -27.0, 0.0, -12.0},                   // and to its bottom
        {NAN, -27.0, 0.0, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto gain = SmartAudioRuns::automaticMasterGain(c.lufs, c.target, c.delta);
        ASSERT_EQ(gain.has_value(), c.expected.has_value());
        if (gain) {
            EXPECT_DOUBLE_EQ(*gain, *c.expected);
        }
    }
}

TEST(SmartAudioRunsTest, LoudnessSetsTheGainOnlyWhileItIsAutomatic) {
    ScopedTempFolder data;
    ScopedEnvironment home("XDG_DATA_HOME", data.path().c_str());  // no calibration stored
    Settings settings({{"smartAudio.targetLUFS", -20.0}, {"smartAudio.preset", "Documentary"}});
    const double delta = SmartAudioPredictor::loadingFromDisk().lookupLUFSDelta(
        SmartAudioPreset::documentary);

    SyncGroup automatic = groupWithRecording("/a/1.wav", 2);
    SmartAudioRuns::applyLoudness(automatic, -30.0, settings.defaults);
    EXPECT_EQ(automatic.measuredLUFS, -30.0);
    EXPECT_DOUBLE_EQ(automatic.masterGainDB, std::clamp(-20.0 - (-30.0 + delta), -12.0, 18.0));

    SyncGroup byHand = groupWithRecording("/a/1.wav", 2);
    byHand.masterGainAuto = false;
    byHand.masterGainDB = 3.5;
    SmartAudioRuns::applyLoudness(byHand, -30.0, settings.defaults);
    EXPECT_EQ(byHand.measuredLUFS, -30.0);
    EXPECT_EQ(byHand.masterGainDB, 3.5);

    // A recording the meter cannot read keeps the gain it had and has no reading.
    automatic.masterGainDB = 2.0;
    SmartAudioRuns::applyLoudness(automatic, std::nullopt, settings.defaults);
    EXPECT_EQ(automatic.measuredLUFS, std::nullopt);
    EXPECT_EQ(automatic.masterGainDB, 2.0);
}

TEST(SmartAudioRunsTest, EligibleGroupsArePlacedAndHaveARecording) {
    EXPECT_TRUE(SmartAudioRuns::isEligibleForBatch(groupWithRecording("/a.wav", 2)));
    EXPECT_TRUE(SmartAudioRuns::isEligibleForBatch(
        groupWithRecording("/a.wav", 2, MatchStatus::splitRecording(3))));
    EXPECT_TRUE(
        SmartAudioRuns::isEligibleForBatch(groupWithRecording("/a.wav", 2, MatchStatus::mos())));
    EXPECT_FALSE(SmartAudioRuns::isEligibleForBatch(
        groupWithRecording("/a.wav", 2, MatchStatus::ambiguous(2))));
    EXPECT_FALSE(SmartAudioRuns::isEligibleForBatch(
        groupWithRecording("/a.wav", 2, MatchStatus::unmatched())));
    SyncGroup silent = groupWithRecording("/a.wav", 2);
    silent.audioMatches.clear();
    EXPECT_FALSE(SmartAudioRuns::isEligibleForBatch(silent));
}

// Two tracks of noise bursts: track 1 loud, track 2 quieter, so an unrestricted routing
// prefers track 1.
std::filesystem::path twoTrackRecording(const std::filesystem::path& folder) {
    constexpr int rate = 48000;
    std::mt19937 random(7);
    std::normal_distribution<float> gauss(0, 1);
    std::vector<std::vector<float>> channels(2, std::vector<float>(rate * 8));
    for (size_t i = 0; i < channels[0].size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const float envelope = std::fmod(t, 2.0) < 1.2 ? 1.0f : 0.02f;
        channels[0][i] = 0.2f * envelope * gauss(random);
        channels[1][i] = 0.05f * envelope * gauss(random);
    }
    const auto file = folder / "take.wav";
    testing::writeChannels(file, channels, rate);
    return file;
}

TEST(SmartAudioRunsTest, AnalysisRoutesOverTheCandidatesAndLaysTheOverridesOver) {
    ScopedTempFolder folder;
    const auto file = twoTrackRecording(folder.path());
    SyncGroup group = groupWithRecording(file, std::nullopt);  // no channel count: two tracks
    group.algorithmExcludedTracks = {1};
    group.manualBlockOverrides = {BlockOverride{Uuid::random(), 3.0, 5.0, 1}};
    const SmartAudioRouter router(std::nullopt);
    Settings settings;
    const auto analysis = SmartAudioRuns::analysisSettings(SmartAudioMode::standard,
                                                           settings.defaults);
    const SmartAudioResult result = SmartAudioRuns::analyzeGroup(router, nullptr, group, analysis);

    ASSERT_FALSE(result.blocks.empty());
    EXPECT_EQ(result.tracks.size(), 2u);
    for (const BlockDecision& decision : result.blocks) {
        const bool insideOverride = decision.startSeconds >= 3.0 && decision.endSeconds <= 5.0;
        if (insideOverride) {
            EXPECT_EQ(decision.activeTrack, 1);
        } else {
            EXPECT_NE(decision.activeTrack, 1) << decision.startSeconds;
        }
    }
    const bool overrideCovered = std::any_of(
        result.blocks.begin(), result.blocks.end(), [](const BlockDecision& decision) {
            return decision.startSeconds == 3.0 && decision.endSeconds == 5.0 &&
                   decision.activeTrack == 1;
        });
    EXPECT_TRUE(overrideCovered);
}

TEST(SmartAudioRunsTest, LoudnessIsMeasuredOnWhatPlays) {
    ScopedTempFolder folder;
    const auto file = twoTrackRecording(folder.path());
    // Routed to track 2 throughout: the quieter track alone, not the sum of both.
    const std::vector<BlockDecision> blocks{{0, 8, 2, std::nullopt, BlockKind::lav, 1.0, 0, "b"}};
    const auto routed = SmartAudioRuns::measureLoudness(file, blocks);
    const auto channels = testing::readChannels(file);
    const auto second = LUFSMeter::measureBuffer({channels[1]},
                                                 static_cast<int64_t>(channels[1].size()), 1, 48000);
    ASSERT_TRUE(routed && second);
    EXPECT_NEAR(*routed, *second, 0.001);
    // No block names a track: the recording as it is.
    EXPECT_EQ(SmartAudioRuns::measureLoudness(file, {}), LUFSMeter().measureIntegratedLUFS(file));
}

}  // namespace
}  // namespace korvel
