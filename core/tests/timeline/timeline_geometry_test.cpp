// Zoom, lanes, the cluster axis, channel colours and the channel list of the detail timeline.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/timeline/timeline_zoom_state.h"
#include "core/timeline/track_colors.h"
#include "core/timeline/track_entries.h"
#include "core/utilities/cluster_timeline_axis.h"
#include "core/utilities/lane_layout.h"

namespace korvel::testing {
namespace timeline_geometry {

TEST(TimelineZoomStateTest, FitScaleAndZoomFit) {
    TimelineZoomState zoom;
    EXPECT_DOUBLE_EQ(zoom.fitPixelsPerSecond(), 80);  // 800 pt over the 10 s of rolls
    zoom.viewportWidth = 0;
    EXPECT_DOUBLE_EQ(zoom.fitPixelsPerSecond(), 60);
    zoom.viewportWidth = 800;

    const struct {
        double clip;
        double zoom;
    } fits[] = {{10, 2}, {0.1, 64}, {0, 1}, {1000, 1.01}};
    for (const auto& f : fits) {
        zoom.clipDuration = f.clip;
        zoom.scrollOffset = 37;
        zoom.zoomFit();
        EXPECT_DOUBLE_EQ(zoom.zoomScale, f.zoom) << f.clip;
        EXPECT_EQ(zoom.scrollOffset, 0);
    }
    // At the fitted zoom the clip alone spans the viewport.
    zoom.clipDuration = 10;
    zoom.zoomFit();
    EXPECT_NEAR(zoom.viewportX(10) - zoom.viewportX(0), 800, 1e-9);
}

TEST(TimelineZoomStateTest, ZoomKeepsTheInstantUnderThePointerOrThePlayhead) {
    TimelineZoomState zoom;
    zoom.clipDuration = 60;
    zoom.cursorViewportX = 300;
    const double underPointer = zoom.clipSeconds(300);
    zoom.applyZoom(TimelineZoomState::zoomInStep);
    EXPECT_NEAR(zoom.clipSeconds(300), underPointer, 1e-9);

    zoom.cursorViewportX.reset();
    zoom.playheadSeconds = 30;
    const double playheadX = zoom.viewportX(30);
    zoom.applyZoom(2);
    EXPECT_NEAR(zoom.viewportX(30), playheadX, 1e-9);

    // The scroll never passes either end of the content.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> factor(0.3, 3), x(-100, 900);
    for (int i = 0; i < 500; ++i) {
        if (i % 2) zoom.cursorViewportX = x(random); else zoom.cursorViewportX.reset();
        zoom.applyZoom(factor(random));
        ASSERT_GE(zoom.zoomScale, 1);
        ASSERT_LE(zoom.zoomScale, 64);
        ASSERT_GE(zoom.scrollOffset, 0);
        ASSERT_LE(zoom.scrollOffset, std::max(zoom.contentWidth() - zoom.viewportWidth, 0.0) + 1e-9);
    }
}

TEST(TimelineZoomStateTest, ZoomAtItsLimitsChangesNothing) {
    TimelineZoomState zoom;
    zoom.clipDuration = 60;
    zoom.scrollOffset = 0;
    zoom.applyZoom(0.8);
    EXPECT_EQ(zoom.zoomScale, 1);
    zoom.zoomScale = 64;
    zoom.scrollOffset = 123;
    zoom.applyZoom(1.25);
    EXPECT_EQ(zoom.zoomScale, 64);
    EXPECT_EQ(zoom.scrollOffset, 123);
}

TEST(TimelineZoomStateTest, BadgeReadsTheTruncatedPercentage) {
    TimelineZoomState zoom;
    zoom.clipDuration = 60;
    for (int i = 0; i < 3; ++i) zoom.applyZoom(TimelineZoomState::zoomInStep);
    EXPECT_EQ(TimelineZoomState::zoomBadgeText(zoom.zoomScale), "195%");
    EXPECT_EQ(TimelineZoomState::zoomBadgeText(1.25), "125%");
    EXPECT_EQ(TimelineZoomState::zoomBadgeText(2.5), "250%");
    EXPECT_FALSE(TimelineZoomState::zoomBadgeText(1.0005));
    EXPECT_FALSE(TimelineZoomState::zoomBadgeText(1));
}

TEST(MiniTimelineLayoutTest, Heights) {
    EXPECT_EQ(MiniTimelineLayout::height(2, false, false, 0), 192);
    EXPECT_EQ(MiniTimelineLayout::height(2, true, false, 0), 247);
    EXPECT_EQ(MiniTimelineLayout::height(0, true, false, 0), 182);
    EXPECT_EQ(MiniTimelineLayout::height(2, false, false, 3) - 192, 89);
    EXPECT_EQ(MiniTimelineLayout::height(2, false, true, 0) - 192, 19);
}

TEST(LaneLayoutTest, FirstFit) {
    using LaneLayout::Interval;
    EXPECT_EQ(LaneLayout::assignLanes({{0, 10}, {5, 15}, {10, 20}}), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(LaneLayout::assignLanes({{0, 5}, {0, 8}}), (std::vector<int>{0, 1}));
    EXPECT_EQ(LaneLayout::assignLanes({{10, 20}, {5, 15}, {0, 10}}), (std::vector<int>{0, 1, 0}));
    EXPECT_TRUE(LaneLayout::assignLanes({}).empty());
    EXPECT_EQ(Interval(5, 2), Interval(5, 5));
    EXPECT_EQ(LaneLayout::assignLanes({{0, 5}, {5, 2}}), (std::vector<int>{0, 0}));
}

TEST(LaneLayoutTest, NoTwoIntervalsOnALaneOverlap) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> start(0, 100), length(0, 30);
    for (int round = 0; round < 50; ++round) {
        std::vector<LaneLayout::Interval> intervals;
        for (int i = 0; i < 20; ++i) {
            const double s = std::round(start(random));
            intervals.emplace_back(s, s + std::round(length(random)));
        }
        const auto lanes = LaneLayout::assignLanes(intervals);
        for (std::size_t a = 0; a < intervals.size(); ++a) {
            for (std::size_t b = a + 1; b < intervals.size(); ++b) {
                if (lanes[a] != lanes[b]) continue;
                ASSERT_TRUE(intervals[a].end <= intervals[b].start ||
                            intervals[b].end <= intervals[a].start);
            }
        }
    }
}

TEST(ClusterTimelineAxisTest, MappingsHoldToTheirRanges) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    EXPECT_DOUBLE_EQ(ClusterTimelineAxis::audioClockSeconds(50, 100, 60), 30);
    EXPECT_DOUBLE_EQ(ClusterTimelineAxis::audioClockSeconds(150, 100, 60), 60);
    EXPECT_DOUBLE_EQ(ClusterTimelineAxis::audioClockSeconds(-5, 100, 60), 0);
    for (double bad : {0.0, inf, nan}) {
        EXPECT_EQ(ClusterTimelineAxis::audioClockSeconds(50, bad, 60), 0);
        EXPECT_EQ(ClusterTimelineAxis::audioClockSeconds(50, 100, bad), 0);
    }
    EXPECT_DOUBLE_EQ(ClusterTimelineAxis::progress(5, 2, 12), 0.25);
    EXPECT_EQ(ClusterTimelineAxis::progress(1, 2, 12), 0);
    EXPECT_EQ(ClusterTimelineAxis::progress(20, 2, 12), 1);
    EXPECT_EQ(ClusterTimelineAxis::progress(nan, 2, 12), 0);
}

TEST(TrackColorsTest, PaletteRepeatsFromChannelOne) {
    EXPECT_EQ(TrackColors::color(0), TrackColors::noChannel);
    EXPECT_EQ(TrackColors::color(1), TrackColors::palette[0]);
    EXPECT_EQ(TrackColors::color(9), TrackColors::palette[0]);
    EXPECT_EQ(TrackColors::color(8), TrackColors::palette[7]);
    EXPECT_EQ(TrackColors::color(8), (RgbColor{0.85, 0.4, 0.4}));
}

MediaAsset recording(const std::string& name, std::optional<int64_t> channels) {
    MediaAsset asset(Uuid::random(), "/media/" + name, AssetKind::audio);
    asset.channelCount = channels;
    return asset;
}

SyncGroup groupOf(const std::vector<MediaAsset>& recordings) {
    std::vector<AudioMatch> matches;
    for (const auto& r : recordings) matches.emplace_back(Uuid::random(), r, 0, 10);
    return SyncGroup(Uuid::random(), MediaAsset(Uuid::random(), "/media/A.mov", AssetKind::video),
                     matches, MatchStatus::matched());
}

TEST(TrackEntriesTest, ChannelsOverEveryRecording) {
    const auto entries = TrackEntries::of(groupOf({recording("a.wav", 2), recording("b.wav", 4)}));
    ASSERT_EQ(entries.size(), 6u);
    const char* roles[] = {"Mix", "Boom", "Mix", "Boom", "Lav 1", "Lav 2"};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].id, static_cast<int64_t>(i + 1));
        EXPECT_EQ(entries[i].role, roles[i]);
        EXPECT_EQ(entries[i].fileIdx, i < 2 ? 0 : 1);
    }
    EXPECT_EQ(entries[5].trackInFile, 4);
    EXPECT_EQ(entries[2].fileName, "b.wav");

    EXPECT_EQ(TrackEntries::of(groupOf({recording("m.wav", std::nullopt)})).size(), 1u);
    EXPECT_EQ(TrackEntries::of(groupOf({recording("m.wav", 1)})).front().role, "Mix");

    MediaAsset named = recording("n.wav", 2);
    named.ixmlData = IXMLData{};
    named.ixmlData->tracks = {{2, ""}, {2, "Boom 2"}, {1, "Plant"}};
    const auto namedEntries = TrackEntries::of(groupOf({named}));
    EXPECT_EQ(namedEntries[0].role, "Plant");
    EXPECT_EQ(namedEntries[1].role, "Boom");  // the first entry for channel 2 has no name
}

TEST(TrackEntriesTest, ActivationRulesAndCoverage) {
    SyncGroup group = groupOf({recording("a.wav", 3)});
    EXPECT_TRUE(TrackEntries::isActive(2, group, nullptr));

    SmartAudioResult result;
    result.bestTrackIndex = 2;
    EXPECT_FALSE(TrackEntries::isActive(1, group, &result));
    EXPECT_TRUE(TrackEntries::isActive(2, group, &result));

    BlockDecision first, second;
    first.startSeconds = 0, first.endSeconds = 4, first.activeTrack = 1;
    second.startSeconds = 4, second.endSeconds = 10, second.activeTrack = 3;
    result.blocks = {first, second};
    EXPECT_TRUE(TrackEntries::isActive(1, group, &result));
    EXPECT_FALSE(TrackEntries::isActive(2, group, &result));
    EXPECT_DOUBLE_EQ(TrackEntries::coverage(1, &result), 40);
    EXPECT_DOUBLE_EQ(TrackEntries::coverage(2, &result), 0);

    group.manualActiveTracks = {2};
    EXPECT_TRUE(TrackEntries::isActive(2, group, &result));
    EXPECT_FALSE(TrackEntries::isActive(1, group, &result));
}

}  // namespace timeline_geometry
}  // namespace korvel::testing

namespace korvel::testing {
namespace timeline_geometry {
TEST(OffspeedTextTest, SpeedIsTruncated) {
    EXPECT_EQ(OffspeedText::speedPercent(60, 23.976), 39);
    EXPECT_EQ(OffspeedText::speedPercent(120, 24), 20);
    EXPECT_EQ(OffspeedText::speedPercent(48, 24), 50);
    EXPECT_EQ(OffspeedText::speedPercent(12, 24), 200);
    EXPECT_FALSE(OffspeedText::speedPercent(0, 24));
    EXPECT_FALSE(OffspeedText::speedPercent(std::nan(""), 24));
    EXPECT_EQ(OffspeedText::rateLine(120, 24), "Shot at 120fps for project \u2014 plays at 20% speed");
}
}  // namespace timeline_geometry
}  // namespace korvel::testing
