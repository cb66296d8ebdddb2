// Status components: pill badges, status dots, the divider, count badges and section headers.
#include "design_kit/status.h"

#include <gtest/gtest.h>

#include "design_kit/fonts.h"
#include "design_kit/tokens.h"
#include "support/painted.h"

namespace design_kit {
namespace {

using testing::over;
using testing::renderOnBlack;

const QColor green = QColor::fromRgbF(0.19f, 0.82f, 0.35f);
const QColor black(Qt::black);

TEST(PillBadge, SoftIsAFaintCapsuleWithTintedTextSolidIsFullWithWhite) {
    struct Case {
        PillBadgeStyle style;
        double fillOpacity;
        QColor text;
    };
    for (const Case& c : {Case{PillBadgeStyle::soft, 0.18, green},
                          Case{PillBadgeStyle::solid, 1.0, QColor(Qt::white)}}) {
        PillBadge badge("ok", green, c.style);
        badge.resize(badge.sizeHint());
        EXPECT_EQ(badge.text(), QString("ok"));
        EXPECT_EQ(badge.shownText(), QString("OK"));
        EXPECT_EQ(badge.textColor(), c.text);
        const QImage image = renderOnBlack(badge);
        QColor fill = green;
        fill.setAlphaF(static_cast<float>(c.fillOpacity));
        // Left of the text, inside the capsule's round end; the corner lies outside it.
        EXPECT_PIXEL(image, 4, badge.height() / 2, over(fill, black));
        EXPECT_PIXEL(image, 0, 0, black);
    }
}

TEST(StatusDot, OnlyTheGlowingDotCastsAHalo) {
    StatusDot plain(green, 8, false);
    StatusDot glowing(green, 8, true);
    const QPoint centre(plain.width() / 2, plain.height() / 2);
    const QImage a = renderOnBlack(plain);
    const QImage b = renderOnBlack(glowing);
    EXPECT_PIXEL(a, centre.x(), centre.y(), green);
    EXPECT_PIXEL(b, centre.x(), centre.y(), green);
    // Two points beyond the dot's edge: black without glow, tinted with it.
    const QPoint halo(centre.x() + 6, centre.y());
    EXPECT_PIXEL(a, halo.x(), halo.y(), black);
    const QColor lit = b.pixelColor(halo);
    EXPECT_GT(lit.green(), 20);
    EXPECT_LT(lit.green(), green.green() / 2 + 2);  // at most half the colour
}

TEST(Divider, IsOnePointHighAndInsetTwelveFromEachSide) {
    QWidget container;
    container.resize(200, 1);
    Divider divider(&container);
    divider.setGeometry(0, 0, 200, 1);
    EXPECT_EQ(divider.sizeHint().height() <= 1 || divider.maximumHeight() == 1, true);
    const QImage image = renderOnBlack(divider);
    const QColor line = over(QColor::fromRgbF(1, 1, 1, 0.08f), black);
    EXPECT_PIXEL(image, 11, 0, black);
    EXPECT_PIXEL(image, 12, 0, line);
    EXPECT_PIXEL(image, 187, 0, line);
    EXPECT_PIXEL(image, 188, 0, black);
}

TEST(CountBadge, ShowsTheIntegerAndCountsOfEqualLengthAreEqualWidth) {
    const QColor tint = color::accent();
    EXPECT_EQ(CountBadge(0, tint).text(), QString("0"));
    EXPECT_EQ(CountBadge(-7, tint).text(), QString("-7"));
    EXPECT_EQ(CountBadge(111, tint).sizeHint().width(), CountBadge(888, tint).sizeHint().width());
    EXPECT_LT(CountBadge(8, tint).sizeHint().width(), CountBadge(88, tint).sizeHint().width());
    CountBadge badge(5, tint);
    badge.setCount(12);
    EXPECT_EQ(badge.accessibleName(), QString("12"));
}

TEST(SectionHeader, IsThirteenPointMediumInTheSecondaryColour) {
    SectionHeader header("Audio");
    EXPECT_EQ(header.text(), QString("Audio"));
    EXPECT_EQ(header.font().pixelSize(), 13);
    EXPECT_EQ(header.font().weight(), QFont::Medium);
    EXPECT_EQ(header.palette().color(QPalette::WindowText), color::textSecondary());
    QLabel other("Any");
    applySectionHeaderStyle(&other);
    EXPECT_EQ(other.font(), header.font());
}

}  // namespace
}  // namespace design_kit
