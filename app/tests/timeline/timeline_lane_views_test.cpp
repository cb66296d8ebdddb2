// The small views of the timeline's audio area: level meters, alternate lanes, the volume
// envelope and the block-size badge.
#include <QMenu>
#include <gtest/gtest.h>
#include <limits>

#include "timeline/mini_timeline_view.h"
#include "timeline/timeline_overlays.h"
#include "timeline/timeline_lane_views.h"
#include "support/user_input.h"

namespace korvel::app {
namespace lane_views_testing {

TEST(TimelineLaneViewsTest, MeterTextZonesAndColumns) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<float, const char*>> texts{{-60.f, "-60"}, {-60.01f, "—"}, {-0.4f, "-0"}, {0.f, "0"},
                                                           {0.2f, "0"},   {-12.6f, "-13"}, {nan, "—"},   {inf, "—"}};
    for (const auto& [value, text] : texts) EXPECT_EQ(AudioMetersView::formatDB(value), QString::fromUtf8(text)) << value;
    using Zone = AudioMetersView::Zone;
    const std::vector<std::pair<float, Zone>> zones{{-3.f, Zone::hot}, {-2.f, Zone::hot}, {-12.f, Zone::warning},
                                                    {-12.01f, Zone::quiet}, {-100.f, Zone::quiet}};
    for (const auto& [value, zone] : zones) EXPECT_EQ(AudioMetersView::zone(value), zone) << value;

    korvel::playback::AudioLevels none;
    EXPECT_EQ(AudioMetersView::columnCount(none), 1);
    EXPECT_EQ(none.channelName(0), "CH1");
    EXPECT_EQ(AudioMetersView::columnLevel(none, 0).peakDB, -100.f);
    korvel::playback::AudioLevels stereo;
    stereo.channelCount = 2;
    stereo.channels.resize(3);
    EXPECT_EQ(AudioMetersView::columnCount(stereo), 2);
}

TEST(TimelineLaneViewsTest, AlternateRecordingsTakeTheFewestLanes) {
    EXPECT_EQ(AltAudioLaneBlock::badgeLabel(true, 1), QStringLiteral("Part 2"));
    EXPECT_EQ(AltAudioLaneBlock::badgeLabel(false, 1), QStringLiteral("Alt 1"));
    EXPECT_EQ(AltAudioLaneBlock::badgeLabel(false, 0), QStringLiteral("Alt 0"));

    korvel::TimelineZoomState zoom;
    zoom.clipDuration = 30;  // 40 s padded over 800 pt: 20 pt a second
    MiniTimelineView view(&zoom);
    view.resize(800, view.height());
    MiniTimelineView::Content content;
    content.audioFileName = QStringLiteral("T001.WAV");
    content.channelCount = 2;
    content.audioDurationSeconds = 30;
    content.alternates = {{QStringLiteral("T002.WAV"), 0, 10}, {QStringLiteral("T003.WAV"), 5, 10},
                          {QStringLiteral("T004.WAV"), 10, 10}};
    view.setContent(content);
    EXPECT_EQ(MiniTimelineView::alternateLanes(content.alternates), (std::vector<int>{0, 1, 0}));
    // Two lanes: 26 + 4 + 26 pt and the gap above them.
    EXPECT_EQ(view.height(), 192 + 59);
    auto blocks = view.alternateBlocks();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0]->badge(), QStringLiteral("Alt 1"));
    EXPECT_EQ(blocks[2]->badge(), QStringLiteral("Alt 3"));
    const int lanesTop = 192 - 6 + 3;
    EXPECT_EQ(blocks[0]->geometry(), QRect(100, lanesTop, 200, 26));
    EXPECT_EQ(blocks[1]->geometry(), QRect(200, lanesTop + 30, 200, 26));
    EXPECT_EQ(blocks[2]->geometry(), QRect(300, lanesTop, 200, 26));

    // A split recording reads Part n; an unknown length gives 24 pt, a very short one 2 pt.
    content.splitRecording = true;
    content.alternates = {{QStringLiteral("T002.WAV"), 0, std::nullopt}, {QStringLiteral("T003.WAV"), 4, 0.01}};
    view.setContent(content);
    blocks = view.alternateBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1]->badge(), QStringLiteral("Part 3"));
    EXPECT_EQ(blocks[0]->width(), 24);
    EXPECT_EQ(blocks[1]->width(), 2);
    EXPECT_EQ(view.height(), 192 + 29);
    // A locked clip's block carries the lock hatch over its header and body.
    EXPECT_TRUE(view.audioLockHatch()->isHidden());
    content.locked = true;
    view.setContent(content);
    EXPECT_FALSE(view.audioLockHatch()->isHidden());
    EXPECT_EQ(view.audioLockHatch()->geometry(), view.audioBlock()->geometry());
    // A clip without sound has no audio lanes at all.
    content.audioFileName.reset();
    view.setContent(content);
    EXPECT_TRUE(view.alternateBlocks().empty());
}

TEST(TimelineLaneViewsTest, EnvelopeStepsThroughTheChannelsGain) {
    const std::vector<std::pair<double, double>> heights{{-30, 42}, {-60, 42}, {0, 12}, {12, 0}, {20, 0}, {-14, 26}};
    for (const auto& [gain, y] : heights) EXPECT_NEAR(VolumeEnvelopeView::yFor(gain, 42), y, 1e-9) << gain;
    korvel::BlockDecision a;
    a.startSeconds = 0;
    a.endSeconds = 5;
    a.activeTrack = 1;
    a.gainMultiplier = 1.0;
    korvel::BlockDecision b = a;
    b.startSeconds = 5;
    b.endSeconds = 10;
    b.gainMultiplier = 4.0;
    korvel::BlockDecision c = a;
    c.startSeconds = 10;
    c.endSeconds = 12;
    c.activeTrack = 2;
    const auto points = VolumeEnvelopeView::envelopePoints({a, b, c}, 1, RecordingAxis::spanning(120, 12), 42);
    const std::vector<QPointF> expected{{0, 12}, {50, 12}, {50, 0}, {100, 0}, {100, 42}, {120, 42}};
    EXPECT_EQ(points, expected);
    // Without a duration every corner collapses onto the left edge.
    for (const QPointF& p : VolumeEnvelopeView::envelopePoints({a, b}, 1, RecordingAxis::spanning(120, 0), 42)) {
        EXPECT_EQ(p.x(), 0);
    }
}

TEST(TimelineLaneViewsTest, BadgeNamesTheBlockSizeAndReportsEveryChoice) {
    using Mode = korvel::BlockMode;
    using Material = korvel::MaterialCharacter;
    struct Case {
        Mode mode;
        std::optional<Material> detected;
        const char* text;
    };
    const std::vector<Case> cases{
        {Mode::standard, Material::fastDialog, "Standard · 2s blocks"},
        {Mode::fine, std::nullopt, "Fine · 1s blocks"},
        {Mode::coarse, std::nullopt, "Coarse · 4s blocks"},
        {Mode::adaptive, std::nullopt, "Auto"},
        {Mode::adaptive, Material::interview, "Interview / Talking Head · 4s blocks"},
        {Mode::adaptive, Material::actionAtmo, "Action / Atmo-heavy · 2s blocks"},
    };
    for (const Case& c : cases) EXPECT_EQ(DetectionBadge::badgeText(c.detected, c.mode), QString::fromUtf8(c.text));
    EXPECT_EQ(DetectionBadge::menuLabel(Mode::adaptive, Material::fastDialog),
              QStringLiteral("Auto (currently: Fast Dialog / Comedy)"));

    DetectionBadge badge;
    badge.setState(std::nullopt, Mode::standard);
    badge.resize(badge.sizeHint());
    badge.show();
    std::vector<Mode> chosen;
    QObject::connect(&badge, &DetectionBadge::modeChosen, [&](Mode m) { chosen.push_back(m); });
    const auto items = badge.menu()->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Auto"));
    EXPECT_TRUE(items[2]->isChecked());
    // The mode already in force is still reported.
    EXPECT_TRUE(testing::chooseFromMenuButton(&badge, QStringLiteral("Standard — 2 s · drama")));
    EXPECT_TRUE(testing::chooseFromMenuButton(&badge, QStringLiteral("Coarse — 4 s · interview")));
    EXPECT_EQ(chosen, (std::vector<Mode>{Mode::standard, Mode::coarse}));
}

}  // namespace lane_views_testing
}  // namespace korvel::app
