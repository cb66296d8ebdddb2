#include "core/services/room_tone/scene_room_tone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "smart_audio/smart_audio_fixtures.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

using testing::ScopedTempFolder;

MediaAsset audioAsset(const std::filesystem::path& url, std::optional<std::string> scene = {}) {
    MediaAsset asset(Uuid::random(), url, AssetKind::audio);
    if (scene) {
        asset.ixmlData = IXMLData{};
        asset.ixmlData->scene = scene;
    }
    return asset;
}

SyncGroup group(std::vector<std::filesystem::path> recordings, MatchStatus status,
                std::optional<std::string> ixmlScene = {}) {
    std::vector<AudioMatch> matches;
    for (const auto& url : recordings) {
        matches.emplace_back(Uuid::random(), audioAsset(url, ixmlScene), 0.0, 10.0);
    }
    return SyncGroup(Uuid::random(), MediaAsset(Uuid::random(), "/v/clip.mov", AssetKind::video),
                     std::move(matches), status);
}

TEST(SceneRoomToneTest, SceneKeyTakesTheLeadingLettersAndDigitsOfTheFirstSceneValue) {
    auto g = group({"/a/1.wav"}, MatchStatus::matched(), "12A/1");
    EXPECT_EQ(SceneRoomTone::sceneKey(g), "12A");
    g.aleMetadata = std::map<std::string, std::string>{{"Scene", "7B-2"}};
    EXPECT_EQ(SceneRoomTone::sceneKey(g), "7B");
    g.lockitMetadata = std::map<std::string, std::string>{{"scene", ""}};
    EXPECT_EQ(SceneRoomTone::sceneKey(g), "7B");  // empty values do not count
    g.lockitMetadata = std::map<std::string, std::string>{{"scene", "Größe3 x"}};
    EXPECT_EQ(SceneRoomTone::sceneKey(g), "Größe3");
    g.lockitMetadata = std::map<std::string, std::string>{{"scene", "/4"}};
    EXPECT_EQ(SceneRoomTone::sceneKey(g), "Unscened");
    EXPECT_EQ(SceneRoomTone::sceneKey(group({}, MatchStatus::mos())), "Unscened");
}

TEST(SceneRoomToneTest, RecordingsAreGroupedByScenePerDistinctFile) {
    const std::vector<SyncGroup> groups = {
        group({"/a/1.wav", "/a/2.wav"}, MatchStatus::matched(), "12A/1"),
        group({"/a/1.wav"}, MatchStatus::manual(), "12A-2"),
        group({"/a/3.wav"}, MatchStatus::ambiguous(2), "12A"),
        group({"/a/4.wav"}, MatchStatus::unmatched(), "5"),
        group({"/a/5.wav"}, MatchStatus::splitRecording(2)),
        group({}, MatchStatus::mos(), "9"),
    };
    const auto scenes = SceneRoomTone::sceneRecordings(groups);
    const std::map<std::string, std::vector<std::filesystem::path>> expected = {
        {"12A", {"/a/1.wav", "/a/2.wav"}}, {"Unscened", {"/a/5.wav"}}};
    EXPECT_EQ(scenes, expected);
}

std::vector<float> recording(const std::vector<std::pair<double, double>>& pieces, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<float> out;
    for (const auto& [seconds, dbfs] : pieces) {
        std::normal_distribution<float> normal(0.0f, static_cast<float>(std::pow(10.0, dbfs / 20)));
        for (int i = 0; i < static_cast<int>(seconds * 48000); ++i) out.push_back(normal(random));
    }
    return out;
}

TEST(SceneRoomToneTest, EachSceneWithQuietStretchesGetsOneRoomToneFile) {
    ScopedTempFolder folder;
    ASSERT_TRUE(testing::writeChannels(folder / "s12a.wav", {recording({{2, -20}, {4, -70}, {2, -20}}, 1)}, 48000));
    ASSERT_TRUE(testing::writeChannels(folder / "s12b.wav", {recording({{2, -20}, {3, -72}, {2, -20}}, 2)}, 48000));
    ASSERT_TRUE(testing::writeChannels(folder / "s13.wav", {recording({{6, -25}}, 3)}, 48000));
    const std::vector<SyncGroup> groups = {
        group({folder / "s12a.wav"}, MatchStatus::matched(), "12/3"),
        group({folder / "s12b.wav"}, MatchStatus::matched(), "12"),
        group({folder / "s13.wav"}, MatchStatus::matched(), "13"),
    };
    const auto candidates = SceneRoomTone::scanSceneCandidates(groups);
    ASSERT_EQ(candidates.size(), 2u);
    ASSERT_EQ(candidates.at("12").size(), 2u);
    EXPECT_EQ(candidates.at("12")[0].url, folder / "s12a.wav");  // longest first
    EXPECT_TRUE(candidates.at("13").empty());

    const auto out = folder / "export";
    const auto builds = SceneRoomTone::buildSceneRoomTones(groups, out);
    ASSERT_EQ(builds.size(), 2u);
    ASSERT_TRUE(builds[0].result);
    EXPECT_EQ(*builds[0].result, (AtmoResult{out / "12=Atmo.wav", "12", 6.75, "effects.atmosphere"}));
    EXPECT_EQ(builds[1].scene, "13");
    EXPECT_FALSE(builds[1].result);
    EXPECT_FALSE(builds[1].error.empty());
    EXPECT_FALSE(std::filesystem::exists(out / "13=Atmo.wav"));
}

TEST(SceneRoomToneTest, ABuiltRoomToneReplacesTheScenesEarlierWildTracks) {
    auto wild = [](const std::string& name) {
        return WildTrack(MediaAsset(Uuid::random(), "/x/" + name, AssetKind::audio));
    };
    std::vector<WildTrack> tracks = {wild("12=Atmo.wav"), wild("boom.wav"), wild("2=Atmo.wav"),
                                     wild("4-A=Atmo.wav")};
    // Scene 2 replaces its own file only: scene 12's room tone stays.
    SceneRoomTone::replaceRoomToneWildTrack(tracks, {"/out/2=Atmo.wav", "2", 60, "effects.atmosphere"});
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_EQ(tracks[0].audio().filename(), "12=Atmo.wav");
    EXPECT_EQ(tracks[1].audio().filename(), "boom.wav");
    EXPECT_EQ(tracks[3].audio().url(), "/out/2=Atmo.wav");
    EXPECT_EQ(tracks[3].displayName(), "2=Atmo");
    EXPECT_TRUE(tracks[3].isApproved);
    // Scene 4:A is written as 4-A=Atmo.wav and replaces that file.
    SceneRoomTone::replaceRoomToneWildTrack(tracks, {"/out/4-A=Atmo.wav", "4:A", 60, "effects.atmosphere"});
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_EQ(tracks[2].audio().url(), "/out/2=Atmo.wav");
    EXPECT_EQ(tracks[3].audio().url(), "/out/4-A=Atmo.wav");
    EXPECT_EQ(SceneRoomTone::fileSceneName("12/3\\b"), "12-3-b");
}

TEST(SceneRoomToneTest, TheRoomToneWildTrackCarriesTheWrittenFilesLengthRateAndChannels) {
    ScopedTempFolder folder;
    ASSERT_TRUE(testing::writeChannels(folder / "7=Atmo.wav", {recording({{2.5, -70}}, 4)}, 44100));
    std::vector<WildTrack> tracks;
    SceneRoomTone::replaceRoomToneWildTrack(tracks, {folder / "7=Atmo.wav", "7", 2.5, "effects.atmosphere"});
    ASSERT_EQ(tracks.size(), 1u);
    const MediaAsset& audio = tracks[0].audio();
    EXPECT_EQ(audio.channelCount, 1);
    EXPECT_EQ(audio.sampleRate, 44100.0);
    ASSERT_TRUE(audio.durationSeconds);
    EXPECT_NEAR(*audio.durationSeconds, 2.5 * 48000 / 44100, 1e-9);  // the file's own frames
}

}  // namespace
}  // namespace korvel
