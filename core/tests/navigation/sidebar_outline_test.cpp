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

TEST(SidebarOutline, ClustersByBaseNameInFirstSeenOrderWithMembersByCameraLetter) {
    // Scene 2 from cameras B, none and A; scene 1 alone in between.
    const SyncGroup b = take("B001C001", "2", "1");
    const SyncGroup single = take("A001C002", "1", "1");
    const SyncGroup none = take("CLIP0001", "2", "1");
    const SyncGroup a = take("A001C003", "2", "1");
    const auto nodes = SidebarOutline::build({b, single, none, a}, Source::sceneTake, std::nullopt);

    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].id, "2-1");
    EXPECT_EQ(nodes[0].group, nullptr);
    EXPECT_EQ(ids(nodes[0].children),
              (std::vector<std::string>{"2-1__multicam", a.id.toString(), b.id.toString(), none.id.toString()}));
    EXPECT_TRUE(nodes[0].children[0].isMulticam);
    EXPECT_EQ(nodes[0].children[1].label, "2-1 Cam A");
    EXPECT_EQ(nodes[1].id, single.id.toString());
    EXPECT_EQ(nodes[1].label, "1-1");
    EXPECT_TRUE(nodes[1].children.empty());
    EXPECT_TRUE(SidebarOutline::build({}, Source::sceneTake, std::nullopt).empty());
}

TEST(SidebarOutline, AClipExcludedFromMulticamStandsAloneUnderItsOwnName) {
    SyncGroup a = take("A001C001", "3", "2");
    SyncGroup b = take("B001C001", "3", "2");
    b.isExcludedFromMulticamFlag = true;
    SyncGroup c = take("C001C001", "3", "2");
    c.isExcludedFromExport = true;  // export exclusion plays no part

    const auto nodes = SidebarOutline::build({a, b, c}, Source::sceneTake, std::nullopt);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].id, "3-2");
    EXPECT_EQ(ids(nodes[0].children),
              (std::vector<std::string>{"3-2__multicam", a.id.toString(), c.id.toString()}));
    EXPECT_EQ(nodes[1].id, b.id.toString());
    EXPECT_EQ(nodes[1].label, "3-2");

    a.isExcludedFromMulticamFlag = true;
    const auto apart = SidebarOutline::build({a, b}, Source::sceneTake, std::nullopt);
    EXPECT_EQ(ids(apart), (std::vector<std::string>{a.id.toString(), b.id.toString()}));
}

}  // namespace
}  // namespace korvel
