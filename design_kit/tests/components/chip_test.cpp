// Chips: the fill, border and text colour of every style in each state, as painted, and what
// a click does.
#include "design_kit/chip.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "design_kit/tokens.h"
#include "support/painted.h"

namespace design_kit {
namespace {

using testing::over;
using testing::renderOnBlack;

const QColor clear(Qt::transparent);
const QColor white(Qt::white);
QColor alpha(const QColor& c, double a) {
    QColor r = c;
    r.setAlphaF(static_cast<float>(a));
    return r;
}

struct ChipCase {
    const char* name;
    ChipStyle style;
    bool selected;
    bool disabled;
    QColor fill, stroke, foreground;
};

// The design's tables, written out with their literal values.
std::vector<ChipCase> chipCases() {
    const QColor tint = QColor::fromRgbF(0.0f, 0.549f, 0.847f);  // the accent, the default tint
    const QColor green = QColor::fromRgbF(0.2f, 0.8f, 0.3f);
    const QColor chipFill = alpha(white, 0.06);
    const QColor secondary = alpha(white, 0.7);
    const QColor tertiary = alpha(white, 0.5);
    return {
        {"standard", ChipStyle::standard(), false, false, chipFill, clear, secondary},
        {"standard selected", ChipStyle::standard(), true, false, alpha(tint, 0.2),
         alpha(tint, 0.5), tint},
        {"plain", ChipStyle::plain(), false, false, clear, alpha(tint, 0.3), secondary},
        {"plain selected", ChipStyle::plain(), true, false, clear, alpha(tint, 0.5), tint},
        {"tabBare", ChipStyle::tabBare(), false, false, clear, clear, secondary},
        {"tabBare selected", ChipStyle::tabBare(), true, false, clear, clear, white},
        {"colored", ChipStyle::colored(green), false, false, chipFill, alpha(green, 0.3), green},
        {"colored selected", ChipStyle::colored(green), true, false, alpha(green, 0.9), clear,
         white},
        // Disabling greys only the text; fill and border follow the selection.
        {"standard selected disabled", ChipStyle::standard(), true, true, alpha(tint, 0.2),
         alpha(tint, 0.5), tertiary},
        {"colored disabled", ChipStyle::colored(green), false, true, chipFill, alpha(green, 0.3),
         tertiary},
    };
}

TEST(Chip, EveryStyleAndStatePaintsTheTabledFillAndBorder) {
    for (const ChipCase& c : chipCases()) {
        SCOPED_TRACE(c.name);
        Chip chip("Label", "", c.selected, {}, c.style, ChipSize::compact, c.disabled);
        chip.resize(chip.sizeHint());
        const QImage image = renderOnBlack(chip);
        const QColor black(Qt::black);
        // Inside the left padding: the fill alone; on the top edge: the border over the fill.
        EXPECT_PIXEL(image, 4, chip.height() / 2, over(c.fill, black));
        EXPECT_PIXEL(image, chip.width() / 2, 0, over(c.stroke, over(c.fill, black)));
        EXPECT_EQ(chip.colors().foreground.rgba(), c.foreground.rgba());
        EXPECT_EQ(chip.isEnabled(), !c.disabled);
    }
}

TEST(Chip, PaddingFollowsTheSizeAndTheCornerStaysEight) {
    Chip compact("Same", "", false, {}, ChipStyle::standard(), ChipSize::compact);
    Chip comfortable("Same", "", false, {}, ChipStyle::standard(), ChipSize::comfortable);
    EXPECT_EQ(comfortable.sizeHint() - compact.sizeHint(), QSize(4, 4));
    EXPECT_EQ(chipPadding(ChipSize::compact), QMargins(8, 4, 8, 4));
    EXPECT_EQ(chipPadding(ChipSize::comfortable), QMargins(10, 6, 10, 6));
    // The rounded corner of radius 8 leaves the very corner pixel unpainted in both sizes.
    for (Chip* chip : {&compact, &comfortable}) {
        chip->resize(chip->sizeHint());
        EXPECT_PIXEL(renderOnBlack(*chip), 0, 0, QColor(Qt::black));
    }
}

TEST(Chip, AnIconAddsItsWidthAndTheFourPointGap) {
    Chip bare("Same");
    Chip withIcon("Same", "checkmark");
    EXPECT_EQ(withIcon.sizeHint().width() - bare.sizeHint().width(), 12 + 4);
}

TEST(Chip, SelectedLabelIsDemiBoldAndWhiteOnTabBare) {
    Chip chip("Tab", "", false, {}, ChipStyle::tabBare());
    const int plainWidth = chip.sizeHint().width();
    chip.setSelected(true);
    EXPECT_GT(chip.sizeHint().width(), plainWidth);  // the demi-bold face is wider
    EXPECT_EQ(chip.colors().foreground, QColor(Qt::white));
}

TEST(Chip, ClicksCallTheActionUnlessDisabledAndOnlyInsideTheRoundedShape) {
    Chip enabled("Go");
    enabled.resize(enabled.sizeHint());
    QSignalSpy clicks(&enabled, &QAbstractButton::clicked);
    QTest::mouseClick(&enabled, Qt::LeftButton, {}, enabled.rect().center());
    EXPECT_EQ(clicks.count(), 1);
    QTest::mouseClick(&enabled, Qt::LeftButton, {}, QPoint(1, 1));  // the cut-off corner
    EXPECT_EQ(clicks.count(), 1);

    Chip disabled("Go", "", false, {}, ChipStyle::standard(), ChipSize::compact, true);
    disabled.resize(disabled.sizeHint());
    QSignalSpy none(&disabled, &QAbstractButton::clicked);
    QTest::mouseClick(&disabled, Qt::LeftButton, {}, disabled.rect().center());
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(disabled.accessibleName(), QString("Go"));
}

TEST(Chip, ColoredStylesAreEqualWhenTheirColoursAre) {
    EXPECT_EQ(ChipStyle::colored(Qt::red), ChipStyle::colored(Qt::red));
    EXPECT_NE(ChipStyle::colored(Qt::red), ChipStyle::colored(Qt::blue));
    EXPECT_NE(ChipStyle::plain(), ChipStyle::standard());
}

TEST(Chip, ChromeAloneWearsTheSameLook) {
    auto* content = new QWidget;
    content->setFixedSize(40, 10);
    ChipChrome chrome(content, true, {}, ChipStyle::standard(), ChipSize::comfortable);
    chrome.resize(chrome.sizeHint());
    EXPECT_EQ(chrome.sizeHint(), QSize(60, 22));
    const ChipColors colors = chipColors(ChipStyle::standard(), true, color::accent());
    const QImage image = renderOnBlack(chrome);
    EXPECT_PIXEL(image, 4, 11, over(colors.fill, Qt::black));
}

}  // namespace
}  // namespace design_kit
