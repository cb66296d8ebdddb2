#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "core/navigation/sidebar_outline.h"
#include "core/services/export/fcpxml_exporter.h"
#include "core/services/export/project_frame_rate_resolver.h"
#include "core/utilities/aspect_ratio.h"
#include "core/utilities/group_naming.h"
#include "core/utilities/sync_clustering.h"
#include "export_fixtures.h"

namespace korvel {
namespace {

using GroupNaming::Source;
using ::testing::ElementsAre;

TEST(GroupNamingTest, FullClipNameCombinesNameCameraPickupAndOffspeed) {
    SyncGroup group = exportGroup("A001C003.mov", "12A", "003");
    group.isPickup = true;
    group.video.sensorFrameRate = 120;
    group.video.projectFrameRate = 24;
    EXPECT_EQ(GroupNaming::fcpClipName(group, Source::sceneTake, std::nullopt, 2, "-", true),
              "12A-3 Cam A PU 120fps");
    // Without siblings or an offspeed tag the suffixes go.
    EXPECT_EQ(GroupNaming::fcpClipName(group, Source::sceneTake, std::nullopt, 1, "-", false),
              "12A-3 PU");

    group.manualClipName = "  Take A\t";
    EXPECT_EQ(GroupNaming::fcpClipName(group, Source::video, std::nullopt, 2, "-", true),
              "Take A Cam A PU 120fps");
    group.manualClipName = " \t ";
    EXPECT_EQ(GroupNaming::prefillClipNameFieldValue(group, Source::video, std::nullopt, "-"),
              "A001C003");
}

TEST(GroupNamingTest, BaseNameBySource) {
    const SyncGroup noAudio = exportGroup("B002C010_230101.mov");
    EXPECT_EQ(GroupNaming::baseName(noAudio, Source::audio, std::nullopt, "-"), "B002C010_230101");
    EXPECT_EQ(GroupNaming::baseName(noAudio, Source::sceneTake, std::nullopt, "-"),
              "B002C010_230101");
    // A custom pattern that resolves to nothing falls back to the video stem.
    EXPECT_EQ(GroupNaming::baseName(noAudio, Source::custom, "{scene}{take}", "-"),
              "B002C010_230101");
    EXPECT_EQ(GroupNaming::baseName(noAudio, Source::custom, "{scene}_{take}", "-"),
              "B002C010_230101");

    const SyncGroup withAudio = exportGroup("A001C003.mov", "7", "02", "MIX_001.WAV");
    EXPECT_EQ(GroupNaming::baseName(withAudio, Source::audio, std::nullopt, "-"), "MIX_001");
    EXPECT_EQ(GroupNaming::baseName(withAudio, Source::custom, std::nullopt, "_"), "7_2");
    EXPECT_EQ(GroupNaming::baseName(withAudio, Source::custom, "", "_"), "7_2");
    EXPECT_EQ(GroupNaming::baseName(withAudio, Source::custom, "{scene}_{counter:3}", "-"),
              "7_001");
}

// A take its recorder split into parts is named by the audio as the take, not by its first
// part's number; two takes that merely follow one another keep the first take's own name.
TEST(GroupNamingTest, ASplitTakeIsNamedByTheAudioAsTheTake) {
    struct Case {
        std::vector<std::string> parts;
        bool split;
        std::string expected;
    };
    const Case cases[] = {
        {{"T01_1.WAV", "T01_2.WAV"}, true, "T01"},
        {{"T01.WAV", "T01 (2).WAV"}, true, "T01"},
        {{"T01_11.WAV", "T01_12.WAV", "T01_13.WAV"}, true, "T01"},
        {{"240315_T05_14-1-1.wav", "240315_T05_14-1-2.wav"}, true, "240315_T05_14-1"},
        {{"T01.WAV", "T02.WAV"}, true, "T01"},            // two takes, no part numbers
        {{"T01_1.WAV", "BOOM_2.WAV"}, true, "T01_1"},     // nothing shared
        {{"T01_A.WAV", "T01_B.WAV"}, true, "T01_A"},      // no part number
        {{"T01_1.WAV", "T01_2.WAV"}, false, "T01_1"},     // two recorders, not parts
    };
    for (const Case& c : cases) {
        SyncGroup group = exportGroup("A001C003.mov", std::nullopt, std::nullopt, c.parts.front());
        for (size_t i = 1; i < c.parts.size(); ++i) {
            AudioMatch part = group.audioMatches.front();
            part.audio = MediaAsset(Uuid::random(), "/sound/" + c.parts[i], AssetKind::audio);
            group.audioMatches.push_back(part);
        }
        const auto count = static_cast<int64_t>(c.parts.size());
        group.matchStatus = c.split ? MatchStatus::splitRecording(count) : MatchStatus::matched();
        EXPECT_EQ(GroupNaming::baseName(group, Source::audio, std::nullopt, "-"), c.expected)
            << c.parts.front();
    }
}

TEST(GroupNamingTest, SceneTakeNames) {
    struct Case {
        std::optional<std::string> scene, take;
        std::string separator;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"12 A", "03", "-", "12-A-3"},  {"12__A.", std::nullopt, "-", "12-A"},
        {"   ", "1", "-", std::nullopt}, {"-12-", std::nullopt, "-", "12"},
        {"12", "0", "-", "12-0"},        {std::nullopt, "4", "-", std::nullopt},
        {" 12 ", " 3A ", "_", "12_3A"},
    };
    for (const Case& c : cases) {
        SyncGroup group = exportGroup("A001C001.mov", c.scene, c.take);
        EXPECT_EQ(GroupNaming::sceneTakeName(group, c.separator), c.expected)
            << c.scene.value_or("<none>");
    }
}

TEST(GroupNamingTest, PatternTokens) {
    SyncGroup group = exportGroup("B002C010_230101.mov", "12", "003", "MIX_001.wav", "A001");
    group.video.startTimecode = StartTimecode("01:00:00;12");
    EXPECT_EQ(GroupNaming::resolve("{camera}-{video}", group, 1), "B-B002C010_230101");
    EXPECT_EQ(GroupNaming::resolve("{tc}", group, 1), "01-00-00;12");
    EXPECT_EQ(GroupNaming::resolve("{tape}/{audio}/{take}", group, 1), "A001/MIX_001/3");
    EXPECT_EQ(GroupNaming::resolve("{scene}-{reel}", group, 1), "12-{reel}");
    EXPECT_EQ(GroupNaming::resolve("{scene}_{counter:3}", group, 7), "12_007");
    EXPECT_EQ(GroupNaming::resolve("--{scene}---{take}__", group, 1), "12--3");

    const SyncGroup plain = exportGroup("C0001.MP4");
    EXPECT_EQ(GroupNaming::resolve("{camera}-{video}", plain, 1), "C0001");
    EXPECT_EQ(GroupNaming::resolve("{scene}_{take}", plain, 1), "");
}

TEST(GroupNamingTest, CountersScenesAndTakes) {
    EXPECT_EQ(GroupNaming::resolveCounter("{counter:2}{counter:2}", 5), "0505");
    EXPECT_EQ(GroupNaming::resolveCounter("{counter}", 12), "12");
    EXPECT_EQ(GroupNaming::resolveCounter("{counter:2}", 123), "123");

    EXPECT_EQ(GroupNaming::resolveEventName("{eventName} {scene:3}", "7", "Day 1"), "Day 1 007");
    EXPECT_EQ(GroupNaming::resolveEventName("{eventName} {scene:3}", "", "Day 1"), "Day 1");
    EXPECT_EQ(GroupNaming::resolveEventName("{eventName} {scene:3}", "12A", "Day 1"),
              "Day 1 12A");
    EXPECT_EQ(GroupNaming::resolveEventName("{scene:3} / {scene:3}", "7", "E"), "007 / 007");
    EXPECT_EQ(GroupNaming::resolveEventName("{scene:2}-{scene:4}", "7", "E"), "07-0007");

    EXPECT_EQ(GroupNaming::padSceneIfNumeric("1234", 3), "1234");
    EXPECT_EQ(GroupNaming::padSceneIfNumeric("7", 0), "7");
    EXPECT_EQ(GroupNaming::stripTakePaddingIfNumeric("000"), "0");
    EXPECT_EQ(GroupNaming::stripTakePaddingIfNumeric(" 3"), " 3");
    EXPECT_EQ(GroupNaming::stripTakePaddingIfNumeric("99999999999999999999"),
              "99999999999999999999");
}

TEST(GroupNamingTest, CameraLetterAndOffspeedTag) {
    EXPECT_EQ(GroupNaming::cameraLetter("A079C012.mov"), "A");
    EXPECT_EQ(GroupNaming::cameraLetter("a079c012.mov"), std::nullopt);
    EXPECT_EQ(GroupNaming::cameraLetter("C0001.MP4"), std::nullopt);

    struct Case {
        std::optional<double> sensor, project;
        std::optional<std::string> tag;
    };
    const Case cases[] = {{25, 24, std::nullopt},     {30, 24, "30fps"},
                          {120, std::nullopt, std::nullopt}, {59.94, 24, "59.9fps"},
                          {119.88, 23.976, "120fps"}, {std::nullopt, 24, std::nullopt}};
    for (const Case& c : cases) {
        SyncGroup group = exportGroup("A001C001.mov");
        group.video.sensorFrameRate = c.sensor;
        group.video.projectFrameRate = c.project;
        EXPECT_EQ(GroupNaming::offspeedTag(group), c.tag);
    }
}

TEST(GroupNamingTest, TokenCatalogueOrder) {
    const auto& catalogue = GroupNaming::tokenCatalogue();
    ASSERT_EQ(catalogue.size(), 10u);
    EXPECT_EQ(catalogue.front().token, "{scene}");
    EXPECT_EQ(catalogue.back().token, "{tc}");
    EXPECT_EQ(catalogue[7].category, GroupNaming::TokenInfo::Category::date);
}

TEST(SyncClusteringTest, CamerasOfOneTakeAreSiblings) {
    const SyncGroup a = exportGroup("A001C003.mov", "12", "3");
    const SyncGroup b = exportGroup("B001C003.mov", "12", "3");
    const SyncGroup lone = exportGroup("A001C004.mov", "13", "1");
    SyncGroup excluded = exportGroup("C001C003.mov", "12", "3");
    excluded.isExcludedFromMulticamFlag = true;
    const std::vector<SyncGroup> all{a, b, lone, excluded};

    EXPECT_EQ(SyncClustering::siblings(a, all, Source::sceneTake, std::nullopt).size(), 2u);
    EXPECT_EQ(SyncClustering::siblings(excluded, all, Source::sceneTake, std::nullopt).size(), 1u);
    EXPECT_EQ(SyncClustering::siblings(a, {b}, Source::sceneTake, std::nullopt).size(), 1u);
    EXPECT_EQ(SyncClustering::siblings(a, all, Source::video, std::nullopt).size(), 1u);

    const auto clusters = SyncClustering::clusters(all, Source::sceneTake, std::nullopt);
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(clusters[0].key, "12-3");
    EXPECT_THAT(clusters[0].memberIDs, ElementsAre(a.id, b.id));
    EXPECT_TRUE(SyncClustering::clusters({a, lone}, Source::sceneTake, std::nullopt).empty());
}

TEST(SyncClusteringTest, ClustersSortInFileBrowserOrder) {
    std::vector<SyncGroup> groups;
    for (const char* scene : {"10", "2", "1B"})
        for (const char* camera : {"A", "B"})
            groups.push_back(exportGroup(std::string(camera) + "001C001.mov", scene, "1"));
    const auto clusters = SyncClustering::clusters(groups, Source::sceneTake, std::nullopt);
    ASSERT_EQ(clusters.size(), 3u);
    EXPECT_EQ(clusters[0].key, "1B-1");
    EXPECT_EQ(clusters[1].key, "2-1");
    EXPECT_EQ(clusters[2].key, "10-1");
}

// Clips join a camera cluster only when their names say they are one shot; a custom pattern
// whose shot tokens are empty for them must not join them through what is left (the counter,
// the camera letter, a take without a scene, the pattern's own text).
TEST(SyncClusteringTest, CustomPatternsClusterOnlyClipsOfOneShot) {
    struct Clip {
        std::string label, video;
        std::optional<std::string> scene, take, audio, tape;
    };
    const std::vector<Clip> clips{
        {"a", "A001C001.mov", "12", "3", std::nullopt, std::nullopt},
        {"b", "B001C001.mov", "12", "03", std::nullopt, std::nullopt},
        {"c", "A001C002.mov", "12", "4", std::nullopt, std::nullopt},
        {"d", "A001C005.mov", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"e", "B001C005.mov", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"f", "A001C006.mov", std::nullopt, std::nullopt, "T006.WAV", std::nullopt},
        {"g", "B001C006.mov", std::nullopt, std::nullopt, "T006.WAV", std::nullopt},
        {"h", "A001C007.mov", " ", "2", std::nullopt, "R1"},
        {"i", "B001C008.mov", std::nullopt, "2", std::nullopt, "R1"},
        {"j", "C0001.MP4", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    std::vector<SyncGroup> groups;
    for (const Clip& clip : clips)
        groups.push_back(exportGroup(clip.video, clip.scene, clip.take, clip.audio, clip.tape));

    // The reference, from the clips' own fields: what the pattern names of a shot.
    enum class Shot { sceneAndTake, scene, recording, nothing };
    const auto trim = [](std::string text) {
        while (!text.empty() && text.front() == ' ') text.erase(text.begin());
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    };
    const auto referenceKey = [&](const Clip& clip, Shot shot) -> std::optional<std::string> {
        const std::string scene = trim(clip.scene.value_or(""));
        switch (shot) {
            case Shot::sceneAndTake:
                if (scene.empty()) return std::nullopt;
                return scene + "/" + std::to_string(std::stoi(clip.take.value_or("0")));
            case Shot::scene: return scene.empty() ? std::nullopt : std::optional(scene);
            case Shot::recording:
                if (!clip.scene && !clip.take && !clip.audio && !clip.tape) return std::nullopt;
                return clip.audio.value_or("T001.WAV");
            case Shot::nothing: return std::nullopt;
        }
        return std::nullopt;
    };
    const auto clusterLabels = [&](const std::vector<SyncCluster>& clusters) {
        std::set<std::set<std::string>> result;
        for (const SyncCluster& cluster : clusters) {
            std::set<std::string> labels;
            for (const Uuid& id : cluster.memberIDs)
                for (size_t i = 0; i < groups.size(); ++i)
                    if (groups[i].id == id) labels.insert(clips[i].label);
            result.insert(labels);
        }
        return result;
    };

    const struct {
        std::optional<std::string> pattern;
        Shot shot;
    } cases[] = {
        {"{scene}-{take}_{counter}", Shot::sceneAndTake},
        {"{scene}-{take}", Shot::sceneAndTake},
        {std::nullopt, Shot::sceneAndTake},
        {"", Shot::sceneAndTake},
        {"{counter:3}_{scene}_{take}", Shot::sceneAndTake},
        {"{scene}", Shot::scene},
        {"{scene}_{counter}", Shot::scene},
        {"{audio}", Shot::recording},
        {"{counter}", Shot::nothing},
        {"{take}_{counter}", Shot::nothing},
        {"{scene}-{take}_{camera}", Shot::nothing},
        {"{camera}", Shot::nothing},
        {"{tape}-{counter}", Shot::nothing},
        {"{reel}", Shot::nothing},
        {"Day 1 - {counter:2}", Shot::nothing},
        {"-_ _-", Shot::nothing},
        {"{video}", Shot::nothing},
    };
    for (const auto& [pattern, shot] : cases) {
        SCOPED_TRACE(pattern.value_or("(none)"));
        std::map<std::string, std::set<std::string>> byKey;
        for (const Clip& clip : clips)
            if (auto key = referenceKey(clip, shot)) byKey[*key].insert(clip.label);
        std::set<std::set<std::string>> expected;
        for (const auto& [key, labels] : byKey)
            if (labels.size() >= 2) expected.insert(labels);

        EXPECT_EQ(clusterLabels(SyncClustering::clusters(groups, Source::custom, pattern)), expected);
        // The navigator shows the multicam clips the export writes, whatever the pattern: every
        // clip with a recording here rolled at once.
        const auto outline = SidebarOutline::build(groups, Source::custom, pattern);
        const auto shown = std::count_if(outline.begin(), outline.end(),
                                         [](const SidebarNode& node) { return !node.group; });
        std::vector<SyncGroup> written;
        std::copy_if(groups.begin(), groups.end(), std::back_inserter(written),
                     [](const SyncGroup& group) { return !group.audioMatches.empty(); });
        EXPECT_EQ(static_cast<size_t>(shown), FCPXMLExporter::findMulticamGroups(written).size());
        // A lone clip has no camera suffix.
        for (size_t i = 0; i < groups.size(); ++i) {
            const auto siblings = SyncClustering::siblings(groups[i], groups, Source::custom, pattern);
            const bool clustered = std::any_of(expected.begin(), expected.end(), [&](const auto& labels) {
                return labels.count(clips[i].label) > 0;
            });
            EXPECT_EQ(siblings.size() >= 2, clustered) << clips[i].label;
        }
    }

    // The editor's case: without scene and take every clip was named "1 Cam A" and joined one
    // cluster; now each keeps its pattern name, numbered in export order, without a camera suffix.
    const ExportSettings settings = [] {
        ExportSettings value;
        value.clipNamingSource = Source::custom;
        value.customNamingPattern = "{scene}-{take}_{counter}";
        return value;
    }();
    const auto names = FCPXMLExporter::exportClipNames(groups, settings);
    EXPECT_EQ(names.at(groups[0].id), "12-3_1 Cam A");
    EXPECT_EQ(names.at(groups[1].id), "12-3_2 Cam B");
    EXPECT_EQ(names.at(groups[3].id), "4");
    EXPECT_EQ(names.at(groups[4].id), "5");
    EXPECT_EQ(names.at(groups[7].id), "2_8");
}

TEST(AspectRatioTest, HeightsFromWidths) {
    struct Case {
        int64_t width;
        std::string id;
        int64_t height;
    };
    const Case cases[] = {{1920, "16:9", 1080},   {1920, "1.85:1", 1038}, {1920, "2:1", 960},
                          {1920, "2.35:1", 818},  {1920, "2.39:1", 804},  {1920, "4:3", 1440},
                          {1920, "1:1", 1920},    {1920, "9:16", 3414},   {3840, "2.39:1", 1608},
                          {3840, "1.85:1", 2076}, {2048, "1.85:1", 1108}, {2048, "2:1", 1024},
                          {0, "16:9", 0},         {1920, "custom", 0},    {1920, "16:9 ", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(AspectRatioHelper::heightFromWidth(c.width, c.id), c.height)
            << c.width << " " << c.id;
    EXPECT_EQ(AspectRatioHelper::presetIdentifiers().front(), "16:9");
    EXPECT_EQ(AspectRatioHelper::presetIdentifiers().back(), "9:16");
}

TEST(ProjectFrameRateResolverTest, Cases) {
    const auto clips = [](std::vector<std::optional<double>> projectRates,
                          std::vector<std::optional<double>> fileRates = {}) {
        std::vector<SyncGroup> groups;
        for (size_t i = 0; i < projectRates.size(); ++i) {
            SyncGroup group = exportGroup("A001C00" + std::to_string(i) + ".mov");
            group.clipName = "clip" + std::to_string(i);
            group.video.projectFrameRate = projectRates[i];
            group.video.frameRate = i < fileRates.size() ? fileRates[i] : std::nullopt;
            groups.push_back(group);
        }
        return groups;
    };
    using R = ProjectFrameRateResolver::Resolution;
    EXPECT_EQ(ProjectFrameRateResolver::resolve({}, 0), (R{24, "fallback 24", {}}));
    EXPECT_EQ(ProjectFrameRateResolver::resolve(clips({23.976, 23.976, 23.976}), 25),
              (R{25, "user setting", {"clip0", "clip1", "clip2"}}));
    EXPECT_EQ(ProjectFrameRateResolver::resolve(clips({24, 24, 25, 25}), -1),
              (R{24, "detected (2 of 4 clips)", {"clip2", "clip3"}}));
    EXPECT_EQ(ProjectFrameRateResolver::resolve(clips({23.976, 24, 24}), 0),
              (R{23.976, "detected (3 of 3 clips)", {}}));
    EXPECT_EQ(ProjectFrameRateResolver::resolve(clips({24, std::nullopt, std::nullopt}), 0),
              (R{24, "detected (1 of 3 clips)", {}}));
    EXPECT_EQ(ProjectFrameRateResolver::resolve(
                  clips({std::nullopt, std::nullopt, std::nullopt}, {25, 25, 50}), 0),
              (R{25, "detected (2 of 3 clips)", {}}));

    auto excluded = clips({24, 30});
    excluded[1].isExcludedFromExport = true;
    excluded.push_back(clips({50})[0]);
    excluded[2].matchStatus = MatchStatus::ambiguous(2);
    EXPECT_EQ(ProjectFrameRateResolver::resolve(excluded, 0), (R{24, "detected (1 of 1 clips)", {}}));
}

TEST(ProjectFrameRateResolverTest, ModeNeverWinsWithAnUnusableRate) {
    EXPECT_EQ(ProjectFrameRateResolver::mode({}), std::nullopt);
    EXPECT_EQ(ProjectFrameRateResolver::mode({0, 24, 25, 25}), (std::pair<double, int64_t>{24, 2}));
    EXPECT_EQ(ProjectFrameRateResolver::mode({0, 0}), std::nullopt);
}

}  // namespace
}  // namespace korvel
