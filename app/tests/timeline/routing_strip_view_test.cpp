// The Smart Audio routing strip: where the tiles lie, when they have room for a label, what
// they read and how they are filled, and the reset item of a manual override.
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "design_kit/tooltip.h"
#include "timeline/routing_strip_view.h"
#include "support/user_input.h"

namespace korvel::app {
namespace routing_strip_testing {

korvel::BlockDecision block(double start, double end, korvel::BlockKind kind, int64_t track,
                            std::string reason = "loudest lav") {
    korvel::BlockDecision b;
    b.startSeconds = start;
    b.endSeconds = end;
    b.kind = kind;
    b.activeTrack = track;
    b.reason = std::move(reason);
    b.peakDB = -12.34;
    b.gainMultiplier = 1.25;
    return b;
}

TEST(RoutingStripViewTest, ATileShowsItsLabelOnlyWhenWiderThan28Points) {
    // 100 s over 1000 pt: 10 pt a second, no pre-roll.
    RoutingStripView strip;
    strip.resize(1000, 16);
    strip.setBlocks({block(0, 2.8, korvel::BlockKind::boom, 1), block(10, 12.85, korvel::BlockKind::boom, 1),
                     block(20, 20.5, korvel::BlockKind::lav, 2, "manual override: editor")},
                    0, 100, {});
    const auto& tiles = strip.tiles();
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_DOUBLE_EQ(tiles[0].exactWidth(), 28);
    EXPECT_FALSE(tiles[0].showsLabel());
    EXPECT_NEAR(tiles[1].exactWidth(), 28.5, 1e-9);
    EXPECT_TRUE(tiles[1].showsLabel());
    EXPECT_EQ(tiles[1].x(), 100);
    // A manual override shows its hand at any width, never a label at 5 pt.
    EXPECT_TRUE(tiles[2].showsHand());
    EXPECT_FALSE(tiles[2].showsLabel());
}

TEST(RoutingStripViewTest, TilesFollowThePreRollAndTheAxis) {
    RoutingStripView strip;
    strip.resize(400, 16);
    strip.setBlocks({block(0, 10, korvel::BlockKind::mix, 1), block(5, 3, korvel::BlockKind::mix, 1)}, 5, 40, {});
    // 40 s over 400 pt: the block at clip 0 starts after the 5 s pre-roll.
    EXPECT_EQ(strip.tiles()[0].x(), 50);
    EXPECT_DOUBLE_EQ(strip.tiles()[0].exactWidth(), 100);
    // An end before the start gives a tile without width (it keeps its tooltip).
    EXPECT_DOUBLE_EQ(strip.tiles()[1].exactWidth(), 0);
    // Zoomed: the padded span is 1600 pt wide and scrolled 200 pt to the left.
    strip.setAxis(-200, 1600);
    EXPECT_EQ(strip.tiles()[0].x(), 0);
    EXPECT_DOUBLE_EQ(strip.tiles()[0].exactWidth(), 400);

    RoutingStripView empty;
    empty.resize(400, 16);
    empty.setBlocks({block(0, 10, korvel::BlockKind::mix, 1)}, 5, 0, {});
    EXPECT_TRUE(empty.tiles().empty());
}

TEST(RoutingStripViewTest, LabelsAndFills) {
    const TrackLabels labels{{2, QStringLiteral("Lav Anna")}, {3, QString()}};
    struct Case {
        korvel::BlockDecision block;
        QString label;
        double opacity;
    };
    const std::vector<Case> cases{
        {block(0, 1, korvel::BlockKind::lav, 0), QStringLiteral("—"), 0.55},
        {block(0, 1, korvel::BlockKind::lav, 2), QStringLiteral("Lav Anna"), 0.55},
        {block(0, 1, korvel::BlockKind::lav, 3), QStringLiteral("Lav 3"), 0.55},
        {block(0, 1, korvel::BlockKind::lav, 4), QStringLiteral("Lav 4"), 0.55},
        {block(0, 1, korvel::BlockKind::boom, 1), QStringLiteral("Boom"), 0.55},
        {block(0, 1, korvel::BlockKind::multiActiveWarn, 2), QStringLiteral("⚠ Multi"), 0.55},
        {block(0, 1, korvel::BlockKind::silence, 1), QStringLiteral("Room"), 0.08},
        {block(0, 1, korvel::BlockKind::silence, 1, "manual override (range)"), QStringLiteral("Room"), 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BlockTile::label(c.block, labels), c.label) << c.label.toStdString();
        EXPECT_DOUBLE_EQ(BlockTile::fillOpacity(c.block), c.opacity) << c.label.toStdString();
    }
}

TEST(RoutingStripViewTest, PaintsTheKindColourAndTheOverrideOutline) {
    RoutingStripView strip;
    strip.resize(200, 16);
    strip.setBlocks({block(0, 10, korvel::BlockKind::boom, 1), block(10, 20, korvel::BlockKind::lav, 2, "manual override")},
                    0, 20, {});
    const QImage image = strip.grab().toImage();
    // A 55 % boom blue over the strip's dark background, and a full lav green.
    const QColor boom = image.pixelColor(60, 12);
    EXPECT_GT(boom.blue(), boom.red() + 60);
    const QColor lav = image.pixelColor(150, 12);
    EXPECT_NEAR(lav.green(), 204, 3);
    EXPECT_NEAR(lav.red(), 102, 3);
    // The white outline on the override's bottom edge.
    EXPECT_GT(image.pixelColor(150, 15).red(), 200);
}

TEST(RoutingStripViewTest, OnlyAManualOverrideOffersItsReset) {
    std::vector<std::pair<double, double>> resets;
    RoutingStripView strip;
    strip.resize(200, 16);
    strip.setBlocks({block(1, 4, korvel::BlockKind::lav, 2), block(4, 8, korvel::BlockKind::lav, 2, "manual override")},
                    0, 20, {}, [&](double s, double e) { resets.emplace_back(s, e); });
    strip.show();
    // 10 pt a second: the algorithm's tile over 10–40, the override over 40–80.
    const QPoint onAlgorithm(25, 8), onOverride(60, 8);
    EXPECT_FALSE(testing::answerContextMenu(&strip, onAlgorithm, [](QMenu&) {}));
    QStringList items;
    ASSERT_TRUE(testing::answerContextMenu(&strip, onOverride, [&](QMenu& menu) {
        for (QAction* action : menu.actions()) items << action->text();
        EXPECT_TRUE(testing::chooseMenuItem(&menu, QStringLiteral("Reset to algorithm")));
    }));
    EXPECT_EQ(items, QStringList{QStringLiteral("Reset to algorithm")});
    EXPECT_EQ(resets, (std::vector<std::pair<double, double>>{{4, 8}}));

    strip.setBlocks({block(4, 8, korvel::BlockKind::lav, 2, "manual override")}, 0, 20, {});
    EXPECT_FALSE(testing::answerContextMenu(&strip, onOverride, [](QMenu&) {}));
    // A menu opened before the tiles were rebuilt resets nothing.
    strip.setBlocks({block(4, 8, korvel::BlockKind::lav, 2, "manual override")}, 0, 20, {},
                    [&](double s, double e) { resets.emplace_back(s, e); });
    ASSERT_TRUE(testing::answerContextMenu(&strip, onOverride, [&](QMenu& menu) {
        strip.setBlocks({block(4, 8, korvel::BlockKind::lav, 2, "manual override")}, 0, 20, {},
                        [&](double s, double e) { resets.emplace_back(s, e); });
        EXPECT_TRUE(testing::chooseMenuItem(&menu, QStringLiteral("Reset to algorithm")));
    }));
    EXPECT_EQ(resets.size(), 1u);
}

TEST(RoutingStripViewTest, TheTileAndItsLabelAreFoundByPosition) {
    // 10 pt a second: a labelled boom tile over 0–100, a 5 pt override at 100–105, a tile that
    // shares its first pixel with the one before it at 104.5–125.
    RoutingStripView strip;
    strip.resize(400, 16);
    strip.setBlocks({block(0, 10, korvel::BlockKind::boom, 1, "loud boom"),
                     block(10, 10.5, korvel::BlockKind::lav, 2, "manual override"),
                     block(10.45, 12.5, korvel::BlockKind::lav, 3, "lav three")},
                    0, 40, {});
    const QString detail = QStringLiteral("Boom\nloud boom\nPeak -12.3 dB · gain ×1.25");
    struct Case {
        QPoint point;
        std::optional<std::size_t> tile;
        QString tooltip;
    };
    const std::vector<Case> cases{
        {{6, 8}, 0, detail},           // over the label, which starts 4 pt in
        {{2, 8}, 0, QStringLiteral("loud boom")},
        {{90, 8}, 0, QStringLiteral("loud boom")},
        {{104, 8}, 2, QStringLiteral("lav three")},  // the later tile wins the shared pixel
        {{103, 8}, 1, QStringLiteral("manual override")},
        {{200, 8}, std::nullopt, QString()},
        {{50, 20}, std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(strip.tileAt(c.point), c.tile) << c.point.x();
        EXPECT_EQ(strip.tooltipAt(c.point), c.tooltip) << c.point.x();
    }

    // The pointer takes the tooltip of what it rests on, which stands under that part alone.
    const auto moveTo = [&](QPoint point) {
        QMouseEvent move(QEvent::MouseMove, point, strip.mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&strip, &move);
    };
    auto* tooltip = design_kit::Tooltip::of(strip.hoverTarget());
    ASSERT_NE(tooltip, nullptr);
    moveTo({6, 8});
    EXPECT_EQ(tooltip->text(), detail);
    EXPECT_TRUE(tooltip->isHovering());
    EXPECT_EQ(strip.hoverTarget()->geometry().left(), 4);
    EXPECT_LT(strip.hoverTarget()->geometry().right(), 60);
    moveTo({90, 8});
    EXPECT_EQ(tooltip->text(), QStringLiteral("loud boom"));
    EXPECT_EQ(strip.hoverTarget()->geometry(), QRect(0, 0, 100, 16));
    moveTo({200, 8});
    EXPECT_FALSE(tooltip->isHovering());

    // Scrolled so the boom tile starts off the strip: its label stays 4 pt into the tile.
    strip.setAxis(-50, 400);
    EXPECT_EQ(strip.tileAt({6, 8}), 0u);
    EXPECT_EQ(strip.tooltipAt({6, 8}), QStringLiteral("loud boom"));
    EXPECT_EQ(strip.tooltipAt({-46 + 6, 8}), QString());
}

}  // namespace routing_strip_testing
}  // namespace korvel::app
