// The expanded channel rows: which channels are routing candidates, what the developer details
// show, the Alt-drag that forces a channel for a range, the hatch where another channel plays,
// and the best-channel strip over the block.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QToolButton>
#include <gtest/gtest.h>

#include "timeline/channel_row_views.h"
#include "design_kit/tooltip.h"
#include "timeline/mini_timeline_view.h"
#include "timeline/timeline_lane_content.h"
#include "support/user_input.h"

namespace korvel::app {
namespace channel_rows_testing {

korvel::BlockDecision routed(double start, double end, int64_t track, double gain = 1.0) {
    korvel::BlockDecision block;
    block.startSeconds = start;
    block.endSeconds = end;
    block.activeTrack = track;
    block.kind = korvel::BlockKind::lav;
    block.gainMultiplier = gain;
    return block;
}

korvel::SmartAudioResult threeTrackResult() {
    korvel::SmartAudioResult result;
    for (int64_t t = 1; t <= 3; ++t) {
        result.tracks.emplace_back(t);
        result.tracks.back().estimatedSNR = 23.8f;
    }
    result.bestTrackIndex = 2;
    result.windowedBestTracks = {{0, 4, 1}, {4, 6, 3}, {6, 10, 1}};
    return result;
}

MiniTimelineView::Content threeChannelContent() {
    MiniTimelineView::Content content;
    content.videoFileName = QStringLiteral("A001C007.mov");
    content.audioFileName = QStringLiteral("T007.WAV");
    content.channelCount = 3;
    content.audioDurationSeconds = 10;
    return content;
}

void mouse(QWidget* widget, QEvent::Type type, double x, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF at(x, 10);
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

TEST(ChannelRowsTest, ActiveChannelsFollowHandChoiceThenRoutingThenBestChannel) {
    struct Case {
        const char* name;
        bool withResult;
        bool withBlocks;
        std::set<int64_t> manual;
        std::vector<bool> active;
    };
    const std::vector<Case> cases{
        {"blocks route 1 and 3", true, true, {}, {true, false, true}},
        {"hand-chosen 2 wins over the blocks", true, true, {2}, {false, true, false}},
        {"no blocks: the best channel", true, false, {}, {false, true, false}},
        {"no result: every channel", false, false, {}, {true, true, true}},
    };
    for (const Case& c : cases) {
        korvel::TimelineZoomState zoom;
        zoom.clipDuration = 10;
        MiniTimelineView view(&zoom);
        view.resize(800, view.height());
        auto content = threeChannelContent();
        auto result = threeTrackResult();
        if (c.withBlocks) result.blocks = {routed(0, 5, 1), routed(5, 10, 3)};
        if (c.withResult) content.smartAudio = std::make_shared<const korvel::SmartAudioResult>(result);
        content.manualActiveTracks = c.manual;
        view.setContent(content);
        view.setExpanded(true);
        const auto rows = view.channelRows();
        ASSERT_EQ(rows.size(), 3u) << c.name;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]->isActive(), c.active[i]) << c.name << " T" << i + 1;
            EXPECT_EQ(design_kit::Tooltip::of(rows[i]->routingButton())->text(),
                      c.active[i] ? QStringLiteral("Remove from routing candidates")
                                  : QStringLiteral("Add to routing candidates"))
                << c.name;
            EXPECT_EQ(rows[i]->snrText(), c.withResult ? QStringLiteral("· SNR 23dB") : QString()) << c.name;
        }
    }
}

TEST(ChannelRowsTest, HeaderButtonsAskForTheirChannelAndDeveloperDetailsStayHiddenWithoutIt) {
    korvel::TimelineZoomState zoom;
    zoom.clipDuration = 10;
    MiniTimelineView view(&zoom);
    view.resize(800, view.height());
    auto content = threeChannelContent();
    auto result = threeTrackResult();
    result.blocks = {routed(0, 5, 1), routed(5, 10, 3)};
    content.smartAudio = std::make_shared<const korvel::SmartAudioResult>(result);
    content.soloTrack = 3;
    view.setContent(content);
    view.show();
    ASSERT_TRUE(testing::click(view.audioBlock()->disclosureButton()));
    std::vector<int64_t> toggled, soloed;
    QObject::connect(&view, &MiniTimelineView::trackActiveToggleRequested, [&](int64_t t) { toggled.push_back(t); });
    QObject::connect(&view, &MiniTimelineView::soloToggleRequested, [&](int64_t t) { soloed.push_back(t); });
    auto rows = view.channelRows();
    EXPECT_TRUE(testing::click(rows[1]->routingButton()));
    EXPECT_TRUE(testing::click(rows[2]->soloButton()));
    EXPECT_EQ(toggled, std::vector<int64_t>{2});
    EXPECT_EQ(soloed, std::vector<int64_t>{3});
    EXPECT_TRUE(rows[2]->isSoloed());
    EXPECT_EQ(testing::accessibleName(rows[2]->soloButton()), QStringLiteral("Stop solo monitoring"));
    EXPECT_EQ(testing::accessibleName(rows[0]->soloButton()), QStringLiteral("Solo this channel (listen alone)"));
    // Developer mode off: header and waveform only, no strip over the block.
    for (ExpandedTrackRow* row : rows) {
        EXPECT_TRUE(row->mask()->isHidden() && row->envelope()->isHidden() && row->dragOverlay()->isHidden() &&
                    row->strip()->isHidden());
    }
    EXPECT_TRUE(view.bestChannelStrip()->isHidden());
    content.developerMode = true;
    view.setContent(content);
    rows = view.channelRows();
    EXPECT_TRUE(rows[1]->mask()->isVisibleTo(&view));
    EXPECT_TRUE(rows[1]->envelope()->isVisibleTo(&view));
    EXPECT_TRUE(rows[1]->dragOverlay()->isVisibleTo(&view));
    EXPECT_TRUE(view.bestChannelStrip()->isVisibleTo(&view));
    // Channel 2 won no block: hatched over the whole recording, which lies in the 400 pt of the clip.
    const auto hatch = rows[1]->mask()->hatchRects();
    ASSERT_EQ(hatch.size(), 2u);
    EXPECT_NEAR(hatch[0].width() + hatch[1].width(), 400, 1);
    EXPECT_EQ(rows[1]->strip()->params().segments.size(), 0u);
    EXPECT_EQ(rows[0]->strip()->params().segments.size(), 2u);
}

TEST(ChannelRowsTest, BestChannelStripShowsTheChoiceAndItsMode) {
    struct Case {
        const char* name;
        QString mode;
        std::set<int64_t> manual;
        int tracks;
        bool developer;
        bool shown;
        QString label;
        std::optional<int64_t> perClip;
        std::size_t segments;
    };
    const std::vector<Case> cases{
        {"per window", QStringLiteral("perWindow"), {}, 3, true, true, QStringLiteral("PER WINDOW"), std::nullopt, 3},
        {"unknown mode text", QStringLiteral("weekly"), {}, 3, true, true, QStringLiteral("PER WINDOW"), std::nullopt, 3},
        {"per clip", QStringLiteral("perClip"), {}, 3, true, true, QStringLiteral("PER CLIP"), 2, 0},
        {"hand-chosen", QStringLiteral("perWindow"), {3, 2}, 3, true, true, QStringLiteral("MANUAL"), 2, 0},
        {"manual mode", QStringLiteral("manual"), {}, 3, true, true, QStringLiteral("MANUAL"), std::nullopt, 3},
        {"off", QStringLiteral("off"), {}, 3, true, false, {}, std::nullopt, 0},
        {"one track", QStringLiteral("perWindow"), {}, 1, true, false, {}, std::nullopt, 0},
        {"developer mode off", QStringLiteral("perWindow"), {}, 3, false, false, {}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        auto result = threeTrackResult();
        result.tracks.resize(static_cast<std::size_t>(c.tracks));
        ChannelLaneState state;
        state.result = std::make_shared<const korvel::SmartAudioResult>(result);
        state.bestChannelMode = c.mode;
        state.manualActiveTracks = c.manual;
        state.developerMode = c.developer;
        const auto strip = ChannelRows::bestChannelStrip(state, 10);
        ASSERT_EQ(strip.has_value(), c.shown) << c.name;
        if (!strip) continue;
        EXPECT_EQ(strip->modeLabel, c.label) << c.name;
        EXPECT_EQ(strip->perClipBestTrack, c.perClip) << c.name;
        EXPECT_EQ(strip->segments.size(), c.segments) << c.name;
    }
    ChannelLaneState mos;
    mos.result = std::make_shared<const korvel::SmartAudioResult>(threeTrackResult());
    mos.developerMode = true;
    mos.isMOS = true;
    EXPECT_FALSE(ChannelRows::bestChannelStrip(mos, 10));
    mos.isMOS = false;
    EXPECT_FALSE(ChannelRows::bestChannelStrip(mos, 0)) << "no duration, no strip";
}

TEST(ChannelRowsTest, BestChannelBlocksMapRecordingTimeWithoutClamping) {
    BestChannelOverlayView::Params params;
    params.audioDurationSeconds = 1;
    params.timelineDurationSeconds = 100;
    params.perClipBestTrack = 3;
    // A recording far shorter than the axis still gets 2 pt.
    EXPECT_EQ(BestChannelOverlayView::blocks(params, 100), (std::vector<BestChannelOverlayView::Block>{{0, 2, 3}}));
    params.segments = {{0, 0.001, 1}, {10, 30, 2}};
    params.manualOffsetSeconds = -20;
    const auto blocks = BestChannelOverlayView::blocks(params, 100);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_DOUBLE_EQ(blocks[0].x, -20);  // left of the view, not clamped
    EXPECT_DOUBLE_EQ(blocks[0].width, 1);
    EXPECT_EQ(blocks[1], (BestChannelOverlayView::Block{-10, 20, 2}));
    EXPECT_EQ(BestChannelOverlayView::boundaries(params, 100), std::vector<double>{-10});
    params.timelineDurationSeconds = 0;
    EXPECT_TRUE(BestChannelOverlayView::blocks(params, 100).empty());
    // Placed on a zoom axis, second t lands at originX + t × pps.
    BestChannelOverlayView::Params onAxis = params;
    onAxis.manualOffsetSeconds = 0;
    onAxis = onAxis.onAxis(RecordingAxis{120, 40}, 500);
    EXPECT_DOUBLE_EQ(BestChannelOverlayView::blocks(onAxis, 500)[1].x, 120 + 10 * 40);
}

TEST(ChannelRowsTest, MaskHatchesWhereAnotherChannelPlays) {
    const std::vector<korvel::BlockDecision> blocks{routed(0, 2, 1), routed(2, 5, 2), routed(5, 10, 1)};
    const auto axis = RecordingAxis::spanning(200, 10);
    const QSizeF size(200, 40);
    struct Case {
        int64_t track;
        std::set<int64_t> manual;
        std::vector<QRectF> expected;
    };
    const std::vector<Case> cases{
        {1, {}, {QRectF(40, 0, 60, 40)}},
        {2, {}, {QRectF(0, 0, 40, 40), QRectF(100, 0, 100, 40)}},
        {2, {2}, {}},                         // hand-chosen: never hatched
        {1, {2}, {QRectF(0, 0, 200, 40)}},  // not hand-chosen: hatched whole
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChannelActiveSegmentMask::hatchRects(blocks, c.track, 10, c.manual, axis, size), c.expected)
            << "track " << c.track;
    }
    EXPECT_TRUE(ChannelActiveSegmentMask::hatchRects({}, 1, 10, {}, axis, size).empty());
    EXPECT_TRUE(ChannelActiveSegmentMask::hatchRects(blocks, 3, 0, {}, axis, size).empty());
}

TEST(ChannelRowsTest, AltDragCommitsARangeInSecondsOfTheRecording) {
    struct Step {
        QEvent::Type type;
        double x;
        bool alt;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::pair<double, double>> commits;
    };
    const auto press = QEvent::MouseButtonPress, move = QEvent::MouseMove, release = QEvent::MouseButtonRelease;
    const std::vector<Case> cases{
        {"plain drag", {{press, 50, false}, {move, 150, false}, {release, 150, false}}, {}},
        {"Alt pressed half-way marks from the press", {{press, 50, false}, {move, 100, false}, {move, 150, true}, {release, 150, true}}, {{5, 15}}},
        {"released Alt drops the mark", {{press, 50, true}, {move, 150, true}, {move, 160, false}, {release, 160, false}}, {}},
        {"past both ends clamps", {{press, -30, true}, {move, 300, true}, {release, 300, true}}, {{0, 20}}},
        {"shorter than 0.1 s", {{press, 50, true}, {move, 56, true}, {move, 50.5, true}, {release, 50.5, true}}, {}},
        {"a click is no drag", {{press, 50, true}, {move, 53, true}, {release, 53, true}}, {}},
    };
    for (const Case& c : cases) {
        ChannelRowDragOverlay overlay;
        overlay.resize(200, 40);
        std::vector<std::pair<double, double>> commits;
        overlay.setRange(20, Qt::green, [&](double s, double e) { commits.emplace_back(s, e); });
        for (const Step& step : c.steps) mouse(&overlay, step.type, step.x, step.alt ? Qt::AltModifier : Qt::NoModifier);
        ASSERT_EQ(commits.size(), c.commits.size()) << c.name;
        for (std::size_t i = 0; i < commits.size(); ++i) {
            EXPECT_NEAR(commits[i].first, c.commits[i].first, 1e-9) << c.name;
            EXPECT_NEAR(commits[i].second, c.commits[i].second, 1e-9) << c.name;
        }
        EXPECT_FALSE(overlay.markedRange()) << c.name << ": the marker is gone after the drag";
    }
}

TEST(ChannelRowsTest, RangeDrawnOnARowReachesTheTimelineForItsChannel) {
    korvel::TimelineZoomState zoom;
    zoom.clipDuration = 10;  // 40 pt a second; the recording starts at the clip's start (x 200)
    MiniTimelineView view(&zoom);
    view.resize(800, view.height());
    auto content = threeChannelContent();
    content.developerMode = true;
    view.setContent(content);
    view.setExpanded(true);
    std::vector<std::tuple<double, double, int64_t>> asked;
    QObject::connect(&view, &MiniTimelineView::rangeOverrideRequested,
                     [&](double s, double e, int64_t t) { asked.emplace_back(s, e, t); });
    ChannelRowDragOverlay* overlay = view.channelRows()[2]->dragOverlay();
    const double x0 = 200 + 2 * 40 - overlay->mapTo(&view, QPoint(0, 0)).x();
    mouse(overlay, QEvent::MouseButtonPress, x0, Qt::AltModifier);
    mouse(overlay, QEvent::MouseMove, x0 + 120, Qt::AltModifier);
    mouse(overlay, QEvent::MouseButtonRelease, x0 + 120, Qt::AltModifier);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NEAR(std::get<0>(asked[0]), 2, 1e-9);
    EXPECT_NEAR(std::get<1>(asked[0]), 5, 1e-9);
    EXPECT_EQ(std::get<2>(asked[0]), 3);
}

TEST(ChannelRowsTest, TheRowsFrameFollowsItsStateAndSize) {
    korvel::TimelineZoomState zoom;
    zoom.clipDuration = 10;
    ExpandedTrackRow row;
    row.resize(300, 60);
    const korvel::TrackEntry entry{2, 0, 2, {}, korvel::TrackEntries::defaultRole(2)};
    ChannelLaneState state;
    row.setRow(entry, state, 10, nullptr, &zoom);
    const QImage active = row.grab().toImage();
    // Another channel chosen by hand: the frame fades, drawn afresh, not the one painted before.
    state.manualActiveTracks = {1};
    row.setRow(entry, state, 10, nullptr, &zoom);
    ASSERT_FALSE(row.isActive());
    const QImage inactive = row.grab().toImage();
    EXPECT_NE(active.pixelColor(0, 30), inactive.pixelColor(0, 30));
    EXPECT_EQ(inactive.pixelColor(0, 30), inactive.pixelColor(299, 30));
    // Wider: the right edge of the frame moves with the row.
    row.resize(400, 60);
    const QImage wider = row.grab().toImage();
    EXPECT_EQ(wider.pixelColor(399, 30), inactive.pixelColor(299, 30));
    EXPECT_NE(wider.pixelColor(299, 30), inactive.pixelColor(299, 30));
}

TEST(ChannelRowsTest, RoutingTilesStandOverTheRecordingAtItsOffset) {
    korvel::TimelineZoomState zoom;
    zoom.clipDuration = 10;  // 40 pt a second after a 5 s pre-roll
    MiniTimelineView view(&zoom);
    view.resize(800, view.height());
    auto content = threeChannelContent();
    content.audioOffsetSeconds = 3;
    content.developerMode = true;
    content.blocks = {routed(0, 2, 1), routed(2, 10, 2)};
    view.setContent(content);
    const auto& tiles = view.routingStrip()->tiles();
    ASSERT_EQ(tiles.size(), 2u);
    // Recording second 0 plays at clip time 3: x 320, where the audio block starts.
    EXPECT_EQ(tiles[0].x(), view.audioBlock()->x());
    EXPECT_EQ(tiles[1].x(), 320 + 80);
    EXPECT_DOUBLE_EQ(tiles[1].exactWidth(), 320);
}

TEST(ChannelRowsTest, ResetFromTheRoutingStripFindsTheOverrideWithinAHundredthOfASecond) {
    korvel::SyncGroup group(korvel::Uuid::random(),
                            korvel::MediaAsset(korvel::Uuid::random(), "/cam/A.mov", korvel::AssetKind::video), {},
                            korvel::MatchStatus::matched());
    korvel::BlockOverride first;
    first.id = korvel::Uuid::random();
    first.startSeconds = 2;
    first.endSeconds = 4;
    korvel::BlockOverride second = first;
    second.id = korvel::Uuid::random();
    second.startSeconds = 6;
    second.endSeconds = 9;
    group.manualBlockOverrides = {first, second};
    struct Case {
        double start, end;
        std::optional<korvel::Uuid> expected;
    };
    const std::vector<Case> cases{
        {2.005, 3.995, first.id}, {6, 9, second.id}, {2.02, 4, std::nullopt}, {2, 4.02, std::nullopt}, {4, 6, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(overrideMatching(group, c.start, c.end), c.expected) << c.start << "–" << c.end;
}

}  // namespace channel_rows_testing
}  // namespace korvel::app
