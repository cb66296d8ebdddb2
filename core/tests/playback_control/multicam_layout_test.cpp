#include <gtest/gtest.h>

#include "core/playback/multicam_layout.h"

namespace korvel::multicam_layout_test {

using namespace korvel::playback;

TEST(MulticamLayout, GridAndTimelineHeightPerMemberCount) {
    struct Case {
        std::size_t members;
        int columns, rows;
        double timeline;
    };
    const Case cases[] = {{0, 1, 1, 180}, {1, 1, 1, 180}, {2, 1, 2, 220},
                          {3, 2, 2, 282}, {4, 2, 2, 344}, {5, 2, 3, 360}};
    for (const auto& c : cases) {
        const auto grid = multicamGrid(c.members, 1000, 600);
        EXPECT_EQ(grid.columns, c.columns) << c.members;
        EXPECT_EQ(grid.rows, c.rows) << c.members;
        EXPECT_DOUBLE_EQ(multicamTimelineHeight(c.members), c.timeline) << c.members;
    }
    // Three cameras: a 2 × 2 grid whose fourth slot stays empty; cells are 16:9 within a slot.
    const auto three = multicamGrid(3, 1000, 600);
    EXPECT_EQ(three.memberAt(1, 1), 3);
    EXPECT_DOUBLE_EQ(three.cellWidth, (1000 - 8 - 4) / 2.0);  // the slot's width binds here
    EXPECT_DOUBLE_EQ(three.cellHeight, three.cellWidth * 9 / 16);
    const auto tall = multicamGrid(3, 1000, 300);
    EXPECT_DOUBLE_EQ(tall.cellHeight, (300 - 8 - 4) / 2.0);  // and the height here
    EXPECT_DOUBLE_EQ(tall.cellWidth, tall.cellHeight * 16 / 9);
    const auto tiny = multicamGrid(4, 6, 6);
    EXPECT_EQ(tiny.cellWidth, 0);
    EXPECT_EQ(tiny.cellHeight, 0);
}

TEST(MulticamLayout, TimeAxis) {
    EXPECT_DOUBLE_EQ(ClusterTimelineAxis::audioClockSeconds(50, 200, 40), 10);
    EXPECT_DOUBLE_EQ(ClusterTimelineAxis::audioClockSeconds(-5, 200, 40), 0);
    EXPECT_DOUBLE_EQ(ClusterTimelineAxis::audioClockSeconds(500, 200, 40), 40);
    EXPECT_DOUBLE_EQ(ClusterTimelineAxis::audioClockSeconds(50, 200, 0), 0);
    EXPECT_DOUBLE_EQ(ClusterTimelineAxis::progress(12, 2, 40), 0.25);
    EXPECT_DOUBLE_EQ(ClusterTimelineAxis::progress(1, 2, 40), 0);
    EXPECT_DOUBLE_EQ(ClusterTimelineAxis::progress(1, 2, 0), 0);
}

}  // namespace korvel::multicam_layout_test
