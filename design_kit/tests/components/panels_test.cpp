// Floating panel, kit glass section, panel toggle button and the application's glass section.
#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include "design_kit/floating_panel.h"
#include "design_kit/glass_section.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"
#include "support/painted.h"
#include "support/window_clicks.h"

namespace design_kit {
namespace {

using testing::over;
using testing::renderOnBlack;

TEST(FloatingPanel, ShowsOnlyTheButtonsWhoseActionsAreGiven) {
    int closed = 0;
    FloatingPanel onlyClose("Inspector", "info.circle", {}, [&] { ++closed; });
    EXPECT_EQ(onlyClose.expandButton(), nullptr);
    ASSERT_NE(onlyClose.closeButton(), nullptr);
    EXPECT_EQ(onlyClose.closeButton()->accessibleName(), QString("Close"));
    EXPECT_EQ(Tooltip::of(onlyClose.closeButton())->text(), QString("Close"));
    onlyClose.show();
    EXPECT_TRUE(testing::clickThroughWindow(onlyClose.closeButton()));
    EXPECT_EQ(closed, 1);

    int expanded = 0;
    FloatingPanel both(
        "Inspector", "", [&] { ++expanded; }, [] {});
    both.show();
    EXPECT_TRUE(testing::clickThroughWindow(both.expandButton()));
    EXPECT_EQ(expanded, 1);
    EXPECT_EQ(Tooltip::of(both.expandButton())->text(), QString("Expand"));

    KitGlassSection section("Settings");
    EXPECT_EQ(section.expandButton(), nullptr);
    EXPECT_EQ(section.closeButton(), nullptr);
}

TEST(FloatingPanel, CardOfRadiusFourteenInTheCardFill) {
    FloatingPanel panel("Panel");
    panel.resize(200, 160);
    const QImage image = renderOnBlack(panel);
    const QColor black(Qt::black);
    const QColor fill = over(color::cardFill(), black);
    EXPECT_PIXEL(image, 100, 150, fill);  // empty card below the content
    EXPECT_PIXEL(image, 100, 0, over(QColor::fromRgbF(1, 1, 1, 0.06f), fill));
    EXPECT_PIXEL(image, 1, 1, black);  // outside the rounded corner
}

TEST(PanelToggleButton, AccentWhenActiveSecondaryWhenNotWithItsHelpAsTooltip) {
    PanelToggleButton button("waveform", false, "Show Waveform");
    EXPECT_EQ(button.symbolColor(), color::textSecondary());
    button.setActive(true);
    EXPECT_EQ(button.symbolColor(), color::accent());
    EXPECT_EQ(button.accessibleName(), QString("Show Waveform"));
    ASSERT_NE(Tooltip::of(&button), nullptr);
    EXPECT_EQ(Tooltip::of(&button)->edge(), Edge::bottom);
    EXPECT_EQ(Tooltip::of(&button)->shortcut(), std::nullopt);
}

TEST(GlassSection, TakesTheColumnWidthWithPaddingAndCard) {
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    auto* narrow = new GlassSection("gearshape", "Output");
    narrow->addContent(new QLabel("short"));
    auto* empty = new GlassSection("gearshape", "Empty");
    layout->addWidget(narrow);
    layout->addWidget(empty);
    column.resize(500, 400);
    column.show();
    EXPECT_EQ(narrow->width(), empty->width());
    EXPECT_EQ(narrow->width(),
              500 - layout->contentsMargins().left() - layout->contentsMargins().right());
    EXPECT_GE(empty->sizeHint().height(), 2 * GlassSection::padding + 13);
    const QImage image = renderOnBlack(*empty);
    const QColor fill = over(color::cardFill(), Qt::black);
    EXPECT_PIXEL(image, empty->width() - 5, empty->height() / 2, fill);
    EXPECT_EQ(empty->accessibleName(), QString("Empty"));
}

}  // namespace
}  // namespace design_kit

namespace design_kit {
namespace {

TEST(FloatingPanelColumn, FixedWidthPaddedOnItsOwnEdgeAndSlidingThere) {
    QWidget window;
    window.resize(800, 600);
    auto* trailing = new FloatingPanelColumn(300, HorizontalEdge::trailing, &window);
    auto* leading = new FloatingPanelColumn(240, HorizontalEdge::leading, &window);
    EXPECT_EQ(trailing->width(), 300);
    EXPECT_EQ(trailing->layout()->contentsMargins(), QMargins(0, 8, 8, 8));
    EXPECT_EQ(leading->layout()->contentsMargins(), QMargins(8, 8, 0, 8));
    window.show();
    trailing->slideIn(false);
    EXPECT_EQ(trailing->x(), 800 - 300);
    leading->slideIn(false);
    EXPECT_EQ(leading->x(), 0);
    trailing->slideOut(false);
    EXPECT_FALSE(trailing->isVisible());
}

}  // namespace
}  // namespace design_kit
