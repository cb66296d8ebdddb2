// Status components: pill badges, status dots, the divider, count badges and section headers.
#include "design_kit/status.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <gtest/gtest.h>

#include "design_kit/fonts.h"
#include "design_kit/tokens.h"
#include "support/drawn_text.h"
#include "support/painted.h"

namespace design_kit {
namespace {

using testing::over;
using testing::renderOnBlack;

// What `widget` draws as text, its runs joined in the order they are drawn (a count badge draws
// digit by digit).
QString drawnText(QWidget& widget) {
    QString text;
    for (const testing::DrawnText& run : testing::drawnTexts(&widget)) text += run.text;
    return text;
}

// Whether every text `widget` draws lies inside it, within half a point.
bool drawsWithin(QWidget& widget) {
    const QRectF inside = QRectF(widget.rect()).adjusted(-0.5, -0.5, 0.5, 0.5);
    const QList<testing::DrawnText> runs = testing::drawnTexts(&widget);
    return !runs.isEmpty() && std::all_of(runs.begin(), runs.end(), [&](const testing::DrawnText& run) {
        return inside.contains(run.where);
    });
}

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
        // Drawn in capitals, whole inside the capsule; read aloud as given.
        EXPECT_EQ(drawnText(badge), QString("OK"));
        EXPECT_TRUE(drawsWithin(badge));
        EXPECT_EQ(badge.accessibleName(), QString("ok"));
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

TEST(CountBadge, DrawsTheIntegerAndCountsOfEqualLengthAreEqualWidth) {
    const QColor tint = color::accent();
    for (const long long count : {0LL, -7LL, 42LL, 1234567LL}) {
        CountBadge badge(count, tint);
        badge.resize(badge.sizeHint());
        EXPECT_EQ(drawnText(badge), QString::number(count)) << count;
        EXPECT_TRUE(drawsWithin(badge)) << count;
    }
    EXPECT_EQ(CountBadge(111, tint).sizeHint().width(), CountBadge(888, tint).sizeHint().width());
    EXPECT_LT(CountBadge(8, tint).sizeHint().width(), CountBadge(88, tint).sizeHint().width());
}

// A shown badge given a new count draws it, and its window shows it: the badge is painted again
// even when the new count is as wide as the old one and nothing is laid out anew.
TEST(CountBadge, AShownBadgeDrawsItsNewCountInItsWindow) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* badge = new CountBadge(15, color::accent(), &window);
    row->addWidget(badge);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(drawnText(*badge), QString("15"));
    // What the window shows of the badge: its area of the window's picture on the screen.
    const auto shownBadge = [&] {
        QApplication::processEvents();
        const QPoint at = badge->mapTo(&window, QPoint(0, 0));
        return window.windowHandle()->screen()->grabWindow(window.winId(), at.x(), at.y(), badge->width(),
                                                           badge->height()).toImage();
    };
    const QImage before = shownBadge();
    ASSERT_FALSE(before.isNull());
    const QSize size = badge->size();

    badge->setCount(12);
    EXPECT_EQ(drawnText(*badge), QString("12"));
    EXPECT_EQ(badge->size(), size);
    EXPECT_EQ(badge->accessibleName(), QString("12"));  // a screen reader reads the new count
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownBadge() != before; }, 2000)) << "the window still shows 15";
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
