// The frameless window set-up, elevation shadows on widgets and the glass backgrounds' borders.
#include <gtest/gtest.h>

#include <QGraphicsDropShadowEffect>

#include "design_kit/backgrounds.h"
#include "design_kit/painting.h"
#include "support/painted.h"

namespace design_kit {
namespace {

using testing::over;
using testing::renderOnBlack;

TEST(FramelessWindow, HasNoFrameAndKeepsItsMinimumSizeOnlyWhenGiven) {
    QWidget sized;
    configureFramelessWindow(&sized, QSize(1360, 720));
    EXPECT_TRUE(sized.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(sized.minimumSize(), QSize(1360, 720));
    sized.resize(800, 600);
    EXPECT_EQ(sized.size(), QSize(1360, 720));

    QWidget unsized;
    unsized.setMinimumSize(300, 200);
    configureFramelessWindow(&unsized);
    EXPECT_EQ(unsized.minimumSize(), QSize(300, 200));
}

TEST(Elevation, TheShadowEffectCarriesTheTabledValues) {
    QWidget card;
    applyElevation(&card, Elevation::panel);
    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(card.graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->color(), QColor::fromRgbF(0, 0, 0, 0.3f));
    EXPECT_EQ(effect->offset(), QPointF(0, 3));
    EXPECT_EQ(effect->blurRadius(), 20);
}

TEST(GlassFrame, TintCoversTheMaterialAndTheCompactBorderIsStronger) {
    // With the tint at full strength the fill is black and only the border shows.
    GlassFrame opaque(GlassFrame::Kind::regular, 14, 1.0);
    opaque.resize(100, 60);
    const QImage a = renderOnBlack(opaque);
    EXPECT_PIXEL(a, 50, 30, QColor(Qt::black));
    EXPECT_PIXEL(a, 50, 0, over(QColor::fromRgbF(1, 1, 1, 0.08f), Qt::black));

    GlassFrame compact(GlassFrame::Kind::compact, 14, 1.0);
    compact.resize(100, 60);
    EXPECT_PIXEL(renderOnBlack(compact), 50, 0, over(QColor::fromRgbF(1, 1, 1, 0.1f), Qt::black));

    // With no tint the material alone lifts the black a little.
    GlassFrame clear(GlassFrame::Kind::regular, 14, 0.0);
    clear.resize(100, 60);
    EXPECT_GT(renderOnBlack(clear).pixelColor(50, 30).blue(), 0);

    // Edge to edge has neither border nor rounding.
    GlassFrame edge(GlassFrame::Kind::edgeToEdge, 0, 1.0);
    edge.resize(100, 60);
    const QImage e = renderOnBlack(edge);
    EXPECT_PIXEL(e, 0, 0, QColor(Qt::black));
    EXPECT_PIXEL(e, 50, 0, QColor(Qt::black));
}

TEST(HudBackground, TheTintLiesOverTheMaterial) {
    HudBackground hud(QColor(0, 0, 255), 1.0);
    hud.resize(40, 40);
    EXPECT_PIXEL(renderOnBlack(hud), 20, 20, QColor(0, 0, 255));
}

}  // namespace
}  // namespace design_kit
