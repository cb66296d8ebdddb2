#include "core/navigation/sidebar_outline.h"

#include <gtest/gtest.h>

#include "export/export_fixtures.h"

namespace korvel {
namespace {

using GroupNaming::Source;

SyncGroup take(const std::string& camera, const std::string& scene, const std::string& takeNumber) {
    return exportGroup(camera + "_S" + scene + ".mov", scene, takeNumber);
}

std::vector<std::string> ids(const std::vector<SidebarNode>& nodes) {
    std::vector<std::string> out;
    for (const SidebarNode& node : nodes) out.push_back(node.id);
    return out;
}

TEST(SidebarOutline, TheExportsMulticamClipsStandWhereTheirFirstClipsStandWithTheirAnglesInOrder) {
    // Scene 2 from cameras B, none and A rolling together; scene 1 an hour later in between.
    const SyncGroup b = take("B001C001", "2", "1");
    SyncGroup single = take("A001C002", "1", "1");
    single.video.startTimecode = StartTimecode("11:00:00:00");
    const SyncGroup none = take("CLIP0001", "2", "1");
    const SyncGroup a = take("A001C003", "2", "1");
    const auto nodes = SidebarOutline::build({b, single, none, a}, Source::sceneTake, std::nullopt);

    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].id, b.id.toString());
    EXPECT_EQ(nodes[0].label, "2-1");
    EXPECT_EQ(nodes[0].group, nullptr);
    EXPECT_EQ(ids(nodes[0].children), (std::vector<std::string>{b.id.toString() + "__multicam", b.id.toString(),
                                                                none.id.toString(), a.id.toString()}));
    EXPECT_TRUE(nodes[0].children[0].isMulticam);
    EXPECT_EQ(nodes[0].children[1].label, "2-1 Cam B");
    EXPECT_EQ(nodes[0].children[3].label, "2-1 Cam A");
    EXPECT_EQ(nodes[1].id, single.id.toString());
    EXPECT_EQ(nodes[1].label, "1-1");
    EXPECT_TRUE(nodes[1].children.empty());
    EXPECT_TRUE(SidebarOutline::build({}, Source::sceneTake, std::nullopt).empty());
}

TEST(SidebarOutline, AClipExcludedFromMulticamOrFromTheExportIsNoAngle) {
    SyncGroup a = take("A001C001", "3", "2");
    SyncGroup b = take("B001C001", "3", "2");
    SyncGroup c = take("C001C001", "3", "2");
    SyncGroup d = take("D001C001", "3", "2");
    b.isExcludedFromMulticamFlag = true;
    c.isExcludedFromExport = true;

    const auto nodes = SidebarOutline::build({a, b, c, d}, Source::sceneTake, std::nullopt);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].id, a.id.toString());
    EXPECT_EQ(ids(nodes[0].children),
              (std::vector<std::string>{a.id.toString() + "__multicam", a.id.toString(), d.id.toString()}));
    EXPECT_EQ(nodes[1].id, b.id.toString());
    EXPECT_EQ(nodes[1].label, "3-2");
    EXPECT_EQ(nodes[2].id, c.id.toString());

    a.isExcludedFromMulticamFlag = true;
    const auto apart = SidebarOutline::build({a, b, c, d}, Source::sceneTake, std::nullopt);
    EXPECT_EQ(ids(apart), (std::vector<std::string>{a.id.toString(), b.id.toString(), c.id.toString(), d.id.toString()}));
}

}  // namespace
}  // namespace korvel
