#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/naming/batch_renamer.h"
#include "core/navigation/sidebar_outline.h"

namespace korvel::navigator_test {

using GroupNaming::Source;

// One camera clip of a case: its file name, the iXML scene and take of its recording (none:
// no recording), whether it is kept out of multicam or out of the export, and when it rolled
// (ten seconds from then).
struct Clip {
    std::string video;
    std::string scene;
    std::string take;
    bool excluded = false;
    bool excludedFromExport = false;
    std::string start = "10:00:00:00";
};

SyncGroup makeGroup(const Clip& clip) {
    MediaAsset video(Uuid::random(), "/camera/" + clip.video, AssetKind::video);
    video.frameRate = 24;
    video.durationSeconds = 10;
    video.startTimecode = StartTimecode(clip.start);
    std::vector<AudioMatch> matches;
    if (!clip.scene.empty()) {
        MediaAsset audio(Uuid::random(), "/sound/" + clip.scene + ".WAV", AssetKind::audio);
        IXMLData ixml;
        ixml.scene = clip.scene;
        ixml.take = clip.take;
        audio.ixmlData = ixml;
        matches.emplace_back(Uuid::random(), audio, 0.0, 10.0);
    }
    SyncGroup group(Uuid::random(), video, std::move(matches), MatchStatus::matched());
    if (clip.excluded) group.isExcludedFromMulticamFlag = true;
    group.isExcludedFromExport = clip.excludedFromExport;
    return group;
}

// The outline in a form a table can hold: "label#position" for a group node, "[title: member,
// member]" for a multicam clip; members and group nodes name their group by its input position.
std::string describe(const std::vector<SidebarNode>& nodes, const std::vector<SyncGroup>& groups) {
    auto position = [&](const SidebarNode& node) {
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if (node.group && node.group->id == groups[i].id && node.id == groups[i].id.toString())
                return std::to_string(i);
        }
        return std::string("?");
    };
    std::string text;
    for (const SidebarNode& node : nodes) {
        if (!text.empty()) text += "; ";
        if (node.children.empty()) {
            text += node.label + "#" + position(node);
            continue;
        }
        // A multicam node is told by its first angle's clip.
        EXPECT_GE(node.children.size(), 2u);
        if (node.children.size() >= 2) {
            EXPECT_EQ(node.id, node.children[1].id);
        }
        EXPECT_EQ(node.group, nullptr);
        const SidebarNode& multicam = node.children.front();
        EXPECT_TRUE(multicam.isMulticam);
        EXPECT_EQ(multicam.id, node.id + "__multicam");
        EXPECT_EQ(multicam.label, node.label);
        EXPECT_EQ(multicam.group, nullptr);
        text += "[" + node.label + ":";
        for (std::size_t i = 1; i < node.children.size(); ++i) {
            const SidebarNode& member = node.children[i];
            EXPECT_FALSE(member.isMulticam);
            EXPECT_TRUE(member.children.empty());
            text += (i == 1 ? " " : ", ") + member.label + "#" + position(member);
        }
        text += "]";
    }
    return text;
}

struct OutlineCase {
    const char* name;
    std::vector<Clip> clips;
    Source source;
    std::string expected;
    std::string pattern = "{scene}-{take}";
};

class SidebarOutlineTest : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(SidebarOutlineTest, BuildsClustersInInputOrder) {
    const OutlineCase& c = GetParam();
    std::vector<SyncGroup> groups;
    for (const Clip& clip : c.clips) groups.push_back(makeGroup(clip));
    EXPECT_EQ(describe(SidebarOutline::build(groups, c.source, c.pattern), groups), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SidebarOutlineTest,
    ::testing::Values(
        OutlineCase{"Empty", {}, Source::sceneTake, ""},
        OutlineCase{"SingleGroupStandsAlone", {{"A001C001.mov", "12A", "3"}}, Source::sceneTake,
                    "12A-3#0"},
        // Cameras that rolled together form a multicam clip, its angles in list order.
        OutlineCase{"CamerasThatRolledTogether",
                    {{"B001C001.mov", "12A", "3"}, {"A001C004.mov", "12A", "3"}},
                    Source::sceneTake, "[12A-3: 12A-3 Cam B#0, 12A-3 Cam A#1]"},
        // One take's name on cameras that rolled an hour apart joins nothing.
        OutlineCase{"OneNameRolledApart",
                    {{"A001C001.mov", "12A", "3"}, {"B001C001.mov", "12A", "3", false, false, "11:00:00:00"}},
                    Source::sceneTake, "12A-3 Cam A#0; 12A-3 Cam B#1"},
        OutlineCase{"MulticamStandsWhereItsFirstClipStands",
                    {{"A001C001.mov", "S2", "1"}, {"A001C002.mov", "S1", "1", false, false, "11:00:00:00"},
                     {"B001C001.mov", "S2", "1"}},
                    Source::sceneTake, "[S2-1: S2-1 Cam A#0, S2-1 Cam B#2]; S1-1#1"},
        OutlineCase{"ExcludedMemberStandsAlone",
                    {{"A001C001.mov", "4", "2", true}, {"B001C001.mov", "4", "2"}},
                    Source::sceneTake, "4-2#0; 4-2 Cam B#1"},
        OutlineCase{"ExcludedLeavesAMulticamOfTheRest",
                    {{"A001C001.mov", "4", "2"}, {"B001C001.mov", "4", "2", true},
                     {"C001C001.mov", "4", "2"}},
                    Source::sceneTake, "[4-2: 4-2 Cam A#0, 4-2 Cam C#2]; 4-2#1"},
        // A clip the export leaves out is no angle of a multicam clip.
        OutlineCase{"ExcludedFromExportIsNoAngle",
                    {{"A001C001.mov", "9", "1", false, true}, {"B001C001.mov", "9", "1"}},
                    Source::sceneTake, "9-1 Cam A#0; 9-1 Cam B#1"},
        // Named by video file, or by a pattern with the camera letter and a counter, the
        // cameras share no name and still form the multicam clip the export writes, called as
        // the document calls it.
        OutlineCase{"VideoSourceJoinsByTime",
                    {{"A001C001.mov", "9", "1"}, {"B001C001.mov", "9", "1"}}, Source::video,
                    "[A001C001 + B001C001: A001C001#0, B001C001#1]"},
        OutlineCase{"PatternWithTheCameraJoinsByTime",
                    {{"A001C001.mov", "12A", "1"}, {"B001C002.mov", "12A", "1"}}, Source::custom,
                    "[12A-1_A001 + 12A-1_B002: 12A-1_A001#0, 12A-1_B002#1]",
                    "{scene}-{take}_{camera}{counter:3}"},
        // Without a recording a clip is no angle: the silent clips stand alone.
        OutlineCase{"MosClipsStandAlone", {{"A001C001.mov", "", ""}, {"A001C001.mxf", "", ""}},
                    Source::sceneTake, "A001C001 Cam A#0; A001C001 Cam A (2)#1"}),
    [](const ::testing::TestParamInfo<OutlineCase>& info) { return info.param.name; });

TEST(SidebarOutlineNaming, ManualNameShowsOnMemberButNotOnKey) {
    std::vector<SyncGroup> groups{makeGroup({"A001C001.mov", "3", "1"}),
                                  makeGroup({"B001C001.mov", "3", "1"})};
    groups[1].manualClipName = "Hero";
    const auto nodes = SidebarOutline::build(groups, Source::sceneTake, std::nullopt);
    EXPECT_EQ(describe(nodes, groups), "[3-1: 3-1 Cam A#0, Hero Cam B#1]");
}

TEST(SidebarOutlineNaming, UnknownStoredSourceNamesBySceneAndTake) {
    EXPECT_EQ(NamingSettings::sourceFromSetting("Video"), Source::sceneTake);
    EXPECT_EQ(NamingSettings::sourceFromSetting(""), Source::sceneTake);
    EXPECT_EQ(NamingSettings::sourceFromSetting("video"), Source::video);
    EXPECT_EQ(NamingSettings::sourceFromSetting("custom"), Source::custom);
}

TEST(SidebarOutlineNaming, TheSeparatorNamesTheMulticamAsItsClips) {
    std::vector<SyncGroup> groups{makeGroup({"A001C001.mov", "12 A", "03"}),
                                  makeGroup({"B001C001.mov", "12 A", "03"})};
    NamingSettings naming;
    naming.separator = "_";
    EXPECT_EQ(describe(SidebarOutline::build(groups, naming), groups), "[12_A_3: 12_A_3 Cam A#0, 12_A_3 Cam B#1]");
    EXPECT_EQ(describe(SidebarOutline::build(groups, Source::sceneTake, std::nullopt), groups),
              "[12-A-3: 12-A-3 Cam A#0, 12-A-3 Cam B#1]");
}

}  // namespace korvel::navigator_test
