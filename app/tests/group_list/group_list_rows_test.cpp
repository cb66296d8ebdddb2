// The outline's rows refer to the controller's clips and wild tracks instead of keeping copies.
// Each row must reach exactly the record the outline of the same clips places there (the plain
// outline, built from copies, is the reference), and keep reaching it by identity when the
// controller's list is reordered, or nothing once it is gone.
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <vector>

#include "core/controllers/import_controller.h"
#include "core/navigation/sidebar_outline.h"
#include "group_list/group_list_pane.h"
#include "shell/content_view.h"
#include "support/app_fixture.h"

namespace korvel::app {
namespace {

class GroupListRowsTest : public testing::MainWindowFixture {
  protected:
    korvel::ImportController& controller() { return services_->controller(); }
    GroupListModel& model() { return *window_->contentView()->groupList()->model(); }

    // The sample day's clips and wild tracks, each copied `copies` times under new identities,
    // in a shuffled order: clusters of many members, clips that stand alone, many wild tracks.
    void makeLargeDay(int copies, std::mt19937& random) {
        testing::scanSampleDayInto(controller());
        std::vector<SyncGroup> groups;
        std::vector<WildTrack> tracks;
        for (int copy = 0; copy < copies; ++copy) {
            for (SyncGroup group : *controller().syncGroups) {
                group.id = Uuid::random();
                groups.push_back(std::move(group));
            }
            for (const WildTrack& track : *controller().wildTracks) {
                // A wild track is known by its recording's identity: each copy gets a new one.
                MediaAsset audio(Uuid::random(), track.audio().url(), AssetKind::audio);
                audio.durationSeconds = track.audio().durationSeconds;
                WildTrack copy(std::move(audio), track.customName);
                copy.isApproved = random() % 2 == 0;
                tracks.push_back(std::move(copy));
            }
        }
        std::shuffle(groups.begin(), groups.end(), random);
        controller().wildTracks.set(std::move(tracks));
        controller().syncGroups.set(std::move(groups));
        ASSERT_TRUE(testing::waitUntil([&] { return model().rowCount() > copies; }));
    }

    // The clips the plain outline lists, in row order.
    std::vector<Uuid> outlineClips() const {
        std::vector<Uuid> ids;
        const auto source = GroupNaming::Source::sceneTake;
        for (const SidebarNode& node :
             SidebarOutline::build(*services_->controller().syncGroups, source, std::string("{scene}-{take}"))) {
            if (node.children.empty() && node.group) ids.push_back(node.group->id);
            for (const SidebarNode& child : node.children)
                if (!child.isMulticam && child.group) ids.push_back(child.group->id);
        }
        return ids;
    }
};

TEST_F(GroupListRowsTest, RowsReachTheRecordsThePlainOutlinePlacesThere) {
    std::mt19937 random(2026);
    makeLargeDay(40, random);
    const std::vector<Uuid> expected = outlineClips();
    std::vector<Uuid> clipRows, trackRows;
    for (int row = 0; row < model().rowCount(); ++row) {
        const GroupListEntry& entry = model().entry(row);
        if (entry.group) {
            // The record itself, not an equal copy: the controller's own.
            const SyncGroup* group = entry.group.get();
            EXPECT_GE(group, controller().syncGroups->data());
            EXPECT_LT(group, controller().syncGroups->data() + controller().syncGroups->size());
            EXPECT_EQ(entry.detail, QString::fromStdString(group->video.filename()));
            clipRows.push_back(group->id);
        }
        if (entry.wildTrack) trackRows.push_back(entry.wildTrack->id());
        EXPECT_FALSE(entry.group && entry.wildTrack) << row;
    }
    EXPECT_EQ(clipRows, expected);
    std::vector<Uuid> tracks;
    for (const WildTrack& track : *controller().wildTracks) tracks.push_back(track.id());
    EXPECT_EQ(trackRows, tracks);

    // The list reordered and one clip and one wild track gone, before the rows are made again:
    // every row still reaches its own record, and the rows of the removed ones reach nothing.
    const std::vector<GroupListEntry> rows(model().rowCount() > 0 ? &model().entry(0) : nullptr,
                                           model().rowCount() > 0 ? &model().entry(0) + model().rowCount() : nullptr);
    std::vector<SyncGroup> groups = *controller().syncGroups;
    std::vector<WildTrack> remaining = *controller().wildTracks;
    const Uuid removedClip = groups.front().id, removedTrack = remaining.back().id();
    groups.erase(groups.begin());
    remaining.pop_back();
    std::shuffle(groups.begin(), groups.end(), random);
    window_->contentView()->selectTab(SidebarTab::settings);  // the pane no longer follows the list
    controller().syncGroups.set(std::move(groups));
    controller().wildTracks.set(std::move(remaining));
    // A row whose tag names `tagged` reaches the record with that identity, or nothing when it
    // was `removed`.
    const auto expectReaches = [](std::size_t row, const auto& ref, const Uuid& tagged, const Uuid& removed,
                                  const auto& idOf) {
        if (tagged == removed) {
            EXPECT_FALSE(ref) << row;
        } else if (ref) {
            EXPECT_EQ(idOf(*ref), tagged) << row;
        } else {
            ADD_FAILURE() << "row " << row << " reaches nothing";
        }
    };
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (!rows[row].tag) continue;
        if (const auto* clip = std::get_if<selection::Group>(&*rows[row].tag))
            expectReaches(row, rows[row].group, clip->id, removedClip, [](const SyncGroup& g) { return g.id; });
        if (const auto* track = std::get_if<selection::WildTrack>(&*rows[row].tag))
            expectReaches(row, rows[row].wildTrack, track->id, removedTrack, [](const WildTrack& t) { return t.id(); });
    }
}

}  // namespace
}  // namespace korvel::app
